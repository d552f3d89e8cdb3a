// Ctrl-C, SIGTERM and SIGHUP wait while a file is being written, replaced
// or given up: they are delivered when the hold ends, once the file is
// complete or put back.
#pragma once

#include <csignal>

namespace fitstool {

class SignalHold {
 public:
  SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalHold() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace fitstool
