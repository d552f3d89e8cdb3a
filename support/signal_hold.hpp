// Holding the signals that ask a program to end (Ctrl-C's SIGINT, Ctrl-\'s
// SIGQUIT, SIGTERM, SIGHUP) while a file is being changed in place.
//
// While a SignalHold lives these signals are blocked: one that arrives
// waits.  Its owner looks at the points where the file is whole
// (`arrived`), takes the signal (`take_arrived`) and ends the program
// itself, saying what became of the file.  A signal that nobody took is
// delivered as usual when the last hold ends.  Holds nest.
#pragma once

#include <signal.h>

#include <array>
#include <string_view>

namespace support {

// The signals that ask a program to end, from the terminal (Ctrl-C, Ctrl-\),
// another program (SIGTERM) or a lost terminal (SIGHUP).  Every hold takes
// all of them, and so does every handler that tidies up (a working copy
// removed, the terminal given back) before the program ends by one.
inline constexpr std::array<int, 4> ending_signals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

class SignalHold {
 public:
  SignalHold() noexcept;
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

  // The held signal waiting to be delivered (the lowest number when there
  // are several), or 0.  It stays pending.
  static int arrived() noexcept;
  // As `arrived`, and the signal is taken: it will not be delivered.
  static int take_arrived() noexcept;

 private:
  sigset_t old_{};
};

// The name of a held signal for messages: "SIGINT", "SIGQUIT", "SIGTERM",
// "SIGHUP".
const char* held_signal_name(int signal) noexcept;

// Where a file is whole: when a held signal has arrived, takes it and ends
// the program (status 1) with " FATAL ERROR:  Interrupted by SIGxxx: "
// followed by `fate`, what became of the file.  Returns when none arrived.
void end_if_signal_arrived(std::string_view fate);

}  // namespace support
