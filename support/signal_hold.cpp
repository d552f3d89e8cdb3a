// Holding the signals that ask a program to end.
#include "support/signal_hold.hpp"

#include <ctime>
#include <string>

#include "support/messages.hpp"

namespace support {
namespace {

// Blocks the ending signals for as long as a SignalHold lives and puts the previous mask back when
// it is destroyed. arrived looks at the pending set, take_arrived consumes one pending signal so
// it is never delivered, and end_if_signal_arrived turns a taken signal into a fatal message that
// names it and the file's fate.
sigset_t held_set() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : ending_signals) sigaddset(&set, s);
  return set;
}

}  // namespace

SignalHold::SignalHold() noexcept {
  const sigset_t set = held_set();
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalHold::~SignalHold() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

int SignalHold::arrived() noexcept {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return 0;
  for (const int s : ending_signals) {
    if (sigismember(&pending, s) == 1) return s;
  }
  return 0;
}

int SignalHold::take_arrived() noexcept {
  const int s = arrived();
  if (s == 0) return 0;
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, s);
  // A zero timeout makes sigtimedwait return at once instead of waiting. Any failure of that call
  // makes take_arrived return 0, as if nothing had arrived.
  const timespec now{0, 0};
  const int taken = ::sigtimedwait(&one, nullptr, &now);
  return taken > 0 ? taken : 0;
}

const char* held_signal_name(int signal) noexcept {
  switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
  }
}

void end_if_signal_arrived(std::string_view fate) {
  const int signal = SignalHold::take_arrived();
  if (signal == 0) return;
  fatal("Interrupted by " + std::string(held_signal_name(signal)) + ": " + std::string(fate));
}

}  // namespace support
