// The terminal: standard input read through one buffer that serves both
// whole lines and single bytes, standard output collected in one buffer that
// is written out before every read and every raw byte.
#include "support/terminal.hpp"

#include "support/messages.hpp"
#include "support/signal_hold.hpp"
#include "support/start_state.hpp"
#include "support/stop.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>
#include <utility>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace support::terminal {
namespace {

constexpr std::size_t read_chunk = 4096;
constexpr std::size_t flush_threshold = 1 << 16;

struct State {
  bool memory = false;       // input from `in` alone, output collected
  ByteSource source;         // input from here (output collected) when set
  std::string out;           // pending standard output
  std::string in;            // bytes read but not yet consumed
  std::size_t in_pos = 0;    // first unconsumed byte of `in`
  bool at_end = false;       // end of input seen: every later read ends too
  std::string memory_output; // collected output in memory mode
  std::uint64_t reads = 0;    // lines and bytes served
};

State& state() {
  static State s;
  return s;
}

void write_all(int fd, const char* p, std::size_t n) noexcept {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe or a full disk: nowhere left to report it
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

// Makes at least one more unconsumed input byte available; false at end of
// input.  Never spins: a read that returns nothing is the end.
bool fill() {
  State& s = state();
  if (s.in_pos < s.in.size()) return true;
  if (s.at_end || (s.memory && !s.source)) {
    s.at_end = true;
    return false;
  }
  s.in.clear();
  s.in_pos = 0;
  char buf[read_chunk];
  for (;;) {
    end_if_interrupted();
    if (!s.source) {
      // The wait itself, so that a noted signal ends it (the read after it
      // finds its bytes, or the end, at once; standard input may also have
      // been left non-blocking).
      pollfd p{0, POLLIN, 0};
      const int ready = wait_ready(&p, 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {  // the program is ending for a signal
        s.at_end = true;
        return false;
      }
    }
    const ssize_t k = s.source ? s.source(buf, sizeof buf) : ::read(0, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (k <= 0) {
      s.at_end = true;
      return false;
    }
    s.in.assign(buf, static_cast<std::size_t>(k));
    return true;
  }
}

// On a real terminal every line is shown at once, as the old run-time
// library did, so that a message is seen even while the program then waits
// on something else (a display pipe, a long computation).
bool line_buffered() {
  static const bool tty = ::isatty(1) == 1;
  return tty;
}

// --- the terminal's attributes --------------------------------------------

class SystemTty final : public TtyControl {
 public:
  bool is_tty(int fd) noexcept override { return ::isatty(fd) == 1; }
  bool get_attributes(int fd, termios& attributes) noexcept override {
    return ::tcgetattr(fd, &attributes) == 0;
  }
  bool set_attributes(int fd, int when, const termios& attributes) noexcept override {
    return ::tcsetattr(fd, when, &attributes) == 0;
  }
};

SystemTty system_tty;
TtyControl* tty_override = nullptr;

TtyControl& tty() noexcept { return tty_override != nullptr ? *tty_override : system_tty; }

// Raw mode: the attributes read before it was set.  A signal handler may
// restore them, so they are in place before raw_on is set.
struct RawState {
  termios saved{};
  volatile std::sig_atomic_t raw_on = 0;
  int cleanup = 0;  // the stop clean-up's handle, 0 when none
};

RawState raw_state;

// The signal noted by a handler that leaves the ending to the reads, and
// whether the end it asks for has begun.
volatile std::sig_atomic_t noted_signal = 0;
bool ending_for_signal = false;

}  // namespace

void write(std::string_view bytes) {
  State& s = state();
  s.out.append(bytes);
  if (!s.memory && s.out.size() >= flush_threshold) flush();
}

void write_line(std::string_view line) {
  State& s = state();
  s.out.append(line);
  s.out.push_back('\n');
  if (!s.memory && (s.out.size() >= flush_threshold || line_buffered())) flush();
}

void write_raw_byte(unsigned char byte) {
  flush();
  State& s = state();
  if (s.memory) {
    s.memory_output.push_back(static_cast<char>(byte));
    return;
  }
  const char c = static_cast<char>(byte);
  write_all(1, &c, 1);
}

void flush() noexcept {
  State& s = state();
  if (s.out.empty()) return;
  if (s.memory) {
    s.memory_output.append(s.out);
  } else {
    write_all(1, s.out.data(), s.out.size());
  }
  s.out.clear();
}

std::optional<std::string> read_line(std::size_t keep, bool* cut) {
  flush();
  State& s = state();
  std::string line;
  std::size_t length = 0;  // characters of the line, kept or not
  char last = '\0';        // its last character
  bool ended = false;      // its line feed was read
  while (fill()) {
    const std::size_t nl = s.in.find('\n', s.in_pos);
    const std::size_t stop = nl == std::string::npos ? s.in.size() : nl;
    const std::size_t count = stop - s.in_pos;
    if (count > 0) {
      line.append(s.in, s.in_pos, std::min(count, keep - line.size()));
      length += count;
      last = s.in[stop - 1];
    }
    s.in_pos = nl == std::string::npos ? stop : nl + 1;
    if (nl != std::string::npos) {
      ended = true;
      break;
    }
  }
  // End of input: a last line without its line feed still counts.
  if (!ended && length == 0) return std::nullopt;
  // A carriage return before the line's end is not part of it.
  if (last == '\r') {
    --length;
    if (line.size() > length) line.pop_back();
  }
  if (cut != nullptr) *cut = length > line.size();
  ++s.reads;
  return line;
}

int read_byte() {
  flush();
  if (!fill()) return -1;
  State& s = state();
  ++s.reads;
  return static_cast<unsigned char>(s.in[s.in_pos++]);
}

bool input_is_tty() {
  if (state().memory && tty_override == nullptr) return false;
  return tty().is_tty(0);
}

std::uint64_t reads() noexcept { return state().reads; }

void use_memory(std::string input) {
  State& s = state();
  flush();
  s.memory = true;
  s.source = nullptr;
  s.in = std::move(input);
  s.in_pos = 0;
  s.at_end = false;
  s.out.clear();
  s.memory_output.clear();
}

void use_byte_source(ByteSource source) {
  if (!source) {
    use_real();
    return;
  }
  use_memory("");
  state().source = std::move(source);
}

std::string take_output() {
  State& s = state();
  flush();
  std::string r = std::move(s.memory_output);
  s.memory_output.clear();
  return r;
}

void use_real() {
  State& s = state();
  flush();
  s.memory = false;
  s.source = nullptr;
  s.in.clear();
  s.in_pos = 0;
  s.at_end = false;
  s.memory_output.clear();
}

void use_tty_control(TtyControl* control) noexcept {
  // Raw mode set through another control is not this one's to restore.
  raw_state.raw_on = 0;
  tty_override = control;
}

bool enter_raw_mode() {
  RawState& r = raw_state;
  if (r.raw_on != 0) return true;  // the kept attributes stay the original ones
  if (!input_is_tty()) return false;
  termios t{};
  if (!tty().get_attributes(0, t)) return false;  // never apply what was not read
  r.saved = t;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (r.cleanup == 0) r.cleanup = register_cleanup([] { leave_raw_mode(); });
  if (!tty().set_attributes(0, TCSADRAIN, t)) {
    leave_raw_mode();  // nothing was applied: only the clean-up goes
    return false;
  }
  r.raw_on = 1;
  return true;
}

void leave_raw_mode() noexcept {
  RawState& r = raw_state;
  if (r.raw_on != 0) {
    (void)tty().set_attributes(0, TCSADRAIN, r.saved);
    r.raw_on = 0;
  }
  if (r.cleanup != 0) {
    unregister_cleanup(r.cleanup);
    r.cleanup = 0;
  }
}

void leave_raw_mode_in_signal() noexcept {
  RawState& r = raw_state;
  if (r.raw_on != 0) {
    (void)tty().set_attributes(0, TCSANOW, r.saved);
    r.raw_on = 0;
  }
}

bool raw_mode_on() noexcept { return raw_state.raw_on != 0; }

void note_interruption(int signal) noexcept {
  if (noted_signal == 0) noted_signal = signal;
}

int interruption() noexcept { return noted_signal; }

void end_if_interrupted() {
  const int signal = noted_signal;
  if (signal == 0 || ending_for_signal) return;
  ending_for_signal = true;
  fatal(std::string("Interrupted by ") + held_signal_name(signal));
}

int wait_ready(pollfd* fds, nfds_t count, int timeout_ms) {
  // Every signal is held from the check to the wait, and let in only inside
  // it: one that comes in between interrupts the wait instead of being
  // missed by it.  Once a signal is noted nothing is waited for (the stop's
  // clean-ups among others).
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  int n = 0;
  int error = 0;
  if (noted_signal == 0) {
    const timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
    n = ::ppoll(fds, count, timeout_ms < 0 ? nullptr : &limit, &before);
    error = errno;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  end_if_interrupted();
  errno = error;
  return n;
}

}  // namespace support::terminal

namespace support {

void start_state::reset_terminal() {
  terminal::leave_raw_mode();
  terminal::noted_signal = 0;
  terminal::ending_for_signal = false;
  terminal::raw_state = terminal::RawState{};
  terminal::tty_override = nullptr;
  terminal::use_real();
  terminal::state() = terminal::State{};
}

}  // namespace support
