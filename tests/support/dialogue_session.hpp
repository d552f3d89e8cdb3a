// A test session of the dialogue: a fresh working folder (so that "fort.7"
// and "fort.49" are the test's own), typed input served from memory, the
// terminal output collected, and stops that throw instead of exiting.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/key_buffer.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace dialogue_testing {

class DialogueSession : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "dialogue-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    support::set_stop_throws(true);
    support::strkey("");  // no preset answers
    support::terminal::use_memory("");
  }

  void TearDown() override {
    support::close_all_units();
    support::terminal::use_real();
    support::set_stop_throws(false);
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

  // What the user types from now on.
  void type(std::string input) { support::terminal::use_memory(std::move(input)); }

  // Terminal output since the last call.
  std::string screen() { return support::terminal::take_output(); }

  // The bytes of a file the session wrote; closes every unit first, so call
  // it once the dialogue is over.
  std::string file(const std::string& name) {
    support::close_all_units();
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return "<missing " + name + ">";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::filesystem::path dir_;

 private:
  std::filesystem::path home_;
};

}  // namespace dialogue_testing
