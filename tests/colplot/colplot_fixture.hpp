// A dialogue session for the column plot program's routines: the support
// test session (own working folder, typed input from memory, stops that
// throw) with the program's shared records back at program start.
#pragma once

#include "colplot/file_dialogue.hpp"
#include "colplot/setup_file.hpp"
#include "tests/support/test_session.hpp"

namespace colplot_test {

class ColplotSession : public support_testing::DialogueSession {
 protected:
  void SetUp() override {
    DialogueSession::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    DialogueSession::TearDown();
  }

  // Runs `fn`, which must stop the program; returns the stop status.
  template <class Fn>
  int stop_status(Fn&& fn) {
    try {
      fn();
    } catch (const support::StopRequested& stop) {
      return stop.status;
    }
    return -1;
  }

 private:
  static void reset() {
    colplot::cfile = "";
    colplot::oldfile = 0;
    colplot::grinprompt = 0;
    colplot::xyplot__setup = {};
    colplot::xyplot__setup_char = {};
    colplot::setup_file_name.clear();
  }
};

}  // namespace colplot_test
