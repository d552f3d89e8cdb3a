// A terminal in memory for raw-mode tests: put in place of the system's
// for its lifetime, it answers "is a terminal" and keeps the attributes
// set, so a test sees whether raw mode is on and whether it was restored.
#pragma once

#include <termios.h>

#include "support/terminal.hpp"

namespace support_testing {

class FakeTty final : public support::terminal::TtyControl {
 public:
  FakeTty() {
    attributes.c_lflag = ICANON | ECHO | ISIG;
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 5;
    support::terminal::use_tty_control(this);
  }
  ~FakeTty() { support::terminal::use_tty_control(nullptr); }
  FakeTty(const FakeTty&) = delete;
  FakeTty& operator=(const FakeTty&) = delete;

  bool is_tty(int fd) noexcept override { return fd == 0 && tty; }
  bool get_attributes(int, termios& out) noexcept override {
    ++gets;
    if (fail_get) return false;
    out = attributes;
    return true;
  }
  bool set_attributes(int, int, const termios& in) noexcept override {
    ++sets;
    if (fail_set) return false;
    attributes = in;
    return true;
  }

  // Line editing and echo off, and each read waiting for one byte however
  // long it takes: what raw mode sets.
  bool raw() const {
    return (attributes.c_lflag & (ICANON | ECHO)) == 0 && attributes.c_cc[VMIN] == 1 &&
           attributes.c_cc[VTIME] == 0;
  }
  // The attributes as they were before any raw mode.
  bool as_found() const {
    return attributes.c_lflag == (ICANON | ECHO | ISIG) && attributes.c_cc[VMIN] == 0 &&
           attributes.c_cc[VTIME] == 5;
  }

  termios attributes{};
  bool tty = true;
  bool fail_get = false;
  bool fail_set = false;
  int gets = 0;
  int sets = 0;
};

}  // namespace support_testing
