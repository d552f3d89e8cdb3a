// The terminal: standard input read through one buffer that serves both
// whole lines and single bytes, standard output collected in one buffer that
// is written out before every read and every raw byte.
#include "support/terminal.hpp"

#include <cerrno>
#include <cstddef>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace support::terminal {
namespace {

constexpr std::size_t read_chunk = 4096;
constexpr std::size_t flush_threshold = 1 << 16;

struct State {
  bool memory = false;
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
  if (s.at_end || s.memory) {
    s.at_end = true;
    return false;
  }
  s.in.clear();
  s.in_pos = 0;
  char buf[read_chunk];
  for (;;) {
    const ssize_t k = ::read(0, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard input was left non-blocking: wait for it instead.
      pollfd p{0, POLLIN, 0};
      if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
    }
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

std::optional<std::string> read_line() {
  flush();
  State& s = state();
  std::string line;
  bool any = false;
  for (;;) {
    if (!fill()) break;
    any = true;
    const std::size_t nl = s.in.find('\n', s.in_pos);
    if (nl == std::string::npos) {
      line.append(s.in, s.in_pos, std::string::npos);
      s.in_pos = s.in.size();
      continue;
    }
    line.append(s.in, s.in_pos, nl - s.in_pos);
    s.in_pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++s.reads;
    return line;
  }
  // End of input: a last line without its line feed still counts.
  if (!any || line.empty()) return std::nullopt;
  if (line.back() == '\r') line.pop_back();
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
  if (state().memory) return false;
  return ::isatty(0) == 1;
}

std::uint64_t reads() noexcept { return state().reads; }

void use_memory(std::string input) {
  State& s = state();
  flush();
  s.memory = true;
  s.in = std::move(input);
  s.in_pos = 0;
  s.at_end = false;
  s.out.clear();
  s.memory_output.clear();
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
  s.in.clear();
  s.in_pos = 0;
  s.at_end = false;
  s.memory_output.clear();
}

}  // namespace support::terminal
