// The display tests' fixture: a dialogue session in a folder that is also
// HOME, holding the pipe pair $HOME/.imt1i and $HOME/.imt1o of a fake
// display (fake_display.hpp), with every display record at program start.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/cursor_and_graphics.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "display/testing.hpp"
#include "tests/display/fake_display.hpp"
#include "tests/display/packet_stream.hpp"
#include "tests/support/test_session.hpp"

namespace display_testing {

// Sets an environment variable for the test and puts it back afterwards.
class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
  ~EnvironmentVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
  void unset() { ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class DisplayLink : public support_testing::DialogueSession {
 protected:
  void SetUp() override {
    DialogueSession::SetUp();
    std::signal(SIGPIPE, SIG_IGN);  // as every program starts
    home_.set(dir_.string());
    indev_.unset();
    outdev_.unset();
    display::reset_for_tests();
    display_ = std::make_unique<FakeDisplay>(dir_);
  }

  void TearDown() override {
    display_.reset();
    display::testing::set_write_cap(0);
    DialogueSession::TearDown();
  }

  std::string path(const std::string& name) const { return display_->path(name); }
  void listen() { display_->listen(); }
  void start_reading() { display_->start_reading(); }
  // A display that has the pipes open and reads them.
  void open_display() {
    listen();
    ASSERT_EQ(display::si_open_namedpipe(), 0);
    start_reading();
  }
  void reply(const std::string& text) { display_->reply(text); }
  void hang_up() { display_->hang_up(); }
  std::vector<Packet> packets() { return display_->packets(); }
  std::string received() { return display_->received(); }

 private:
  EnvironmentVariable home_{"HOME"}, indev_{"INDEV"}, outdev_{"OUTDEV"};
  std::unique_ptr<FakeDisplay> display_;
};

}  // namespace display_testing
