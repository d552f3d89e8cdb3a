// The named pipes to the image display (see pipes.hpp).
#include "display/pipes.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/messages.hpp"
#include "support/terminal.hpp"

namespace display {
namespace {

// A descriptor owned by this module: closed on reset and at program end.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const noexcept { return fd_; }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

Descriptor si_datain;   // the reply pipe (read side)
Descriptor si_dataout;  // the command pipe (write side)
std::size_t write_cap = 0;

// How long a write waits for the display to make room in the command pipe.
constexpr std::chrono::milliseconds default_wait_limit{60000};
std::chrono::milliseconds wait_limit = default_wait_limit;

// Why the last write failed; a link whose write failed stays failed (its
// later writes fail at once and say nothing) until the pipes are opened
// again, so a display that has gone gives one message, not one a packet.
enum class WriteFailure { none, closed, no_room };
WriteFailure write_failure = WriteFailure::none;

// The fixed line of a failure, then the system's error text of `error`.
void report(const std::string& line, int error) {
  std::fputs(line.c_str(), stderr);
  std::fputs("\n", stderr);
  errno = error;
  std::perror("");
}

// The fixed line of a failure and a line of its own in place of the
// system's error text.
void report_text(const std::string& line, const std::string& text) {
  std::fputs((line + "\n" + text + "\n").c_str(), stderr);
}

std::string seconds_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Waits until `fd` is ready for `events`, at most `limit` (negative: no
// limit).  What the user was told is on the terminal before the wait.
// True when ready (or the pipe's other end has gone: the next call says).
bool wait_for(int fd, short events, std::chrono::milliseconds limit) {
  support::terminal::flush();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int timeout = -1;
    if (limit.count() >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30));
    }
    // A signal noted for the reads (an interactive page's) ends the wait
    // and the program, as a wait for a typed key would.
    pollfd p{fd, events, 0};
    const int n = support::terminal::wait_ready(&p, 1, timeout);
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // the call after it reports
  }
}

bool is_fifo(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

const char* nonempty_env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

struct PipePair {
  std::string reply;
  std::string command;
};

std::optional<PipePair> choose_pair(const std::string& home) {
  const auto both_fifos = [](const PipePair& p) { return is_fifo(p.reply) && is_fifo(p.command); };
  const char* indev = nonempty_env("INDEV");
  const char* outdev = nonempty_env("OUTDEV");
  if (indev && outdev) {
    PipePair p{indev, outdev};
    if (both_fifos(p)) return p;
  }
  PipePair in_home{home + "/.imt1i", home + "/.imt1o"};
  if (both_fifos(in_home)) return in_home;
  PipePair system{"/usr/dev/imt1i", "/usr/dev/imt1o"};
  if (both_fifos(system)) return system;
  return std::nullopt;
}

int open_retrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens `path` non-blocking into `into`.  The descriptors stay non-blocking:
// every wait on the display is a poll, so that a display that never reads
// cannot hold a program for ever.
bool open_end(Descriptor& into, const std::string& path, int flags) {
  const int fd = open_retrying(path, flags | O_NONBLOCK);
  if (fd < 0) {
    report("(si_open_namedpipe_) can't open " + path, errno);
    return false;
  }
  into.reset(fd);
  return true;
}

}  // namespace

std::int32_t si_open_namedpipe() {
  // A repeated opening replaces the previous pair: close it first, so that
  // no descriptor is lost and the display sees one writer at a time.
  si_close_namedpipe();
  write_failure = WriteFailure::none;
  const char* home = nonempty_env("HOME");
  if (!home) {
    report("(si_open_namedpipe_) can't find HOME", errno);
    return -1;
  }
  const std::optional<PipePair> pair = choose_pair(home);
  if (!pair) {
    report("(si_open_namedpipe_) can't open named pipes", errno);
    return -1;
  }
  // A reader of our own on the command pipe lets the non-blocking opening
  // for writing succeed when the display has not opened its end yet.
  if (!open_end(si_datain, pair->command, O_RDONLY)) return -1;
  if (!open_end(si_dataout, pair->command, O_WRONLY)) return -1;
  si_datain.reset();
  if (!open_end(si_datain, pair->reply, O_RDONLY)) return -1;
  return 0;
}

std::int32_t si_write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  if (write_failure != WriteFailure::none) return -1;
  std::size_t written = 0;
  while (written < bytes.size()) {
    std::size_t chunk = bytes.size() - written;
    if (write_cap != 0) chunk = std::min(chunk, write_cap);
    const ssize_t k = si_dataout.get() < 0 ? (errno = EBADF, -1)
                                           : ::write(si_dataout.get(), bytes.data() + written, chunk);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The pipe is full: the display has not read yet.
      if (wait_for(si_dataout.get(), POLLOUT, wait_limit)) continue;
      write_failure = WriteFailure::no_room;
      report_text("(si_write_) can't write",
                  "The display read nothing for " + seconds_text(wait_limit));
      return -1;
    }
    if (k <= 0) {
      write_failure = WriteFailure::closed;
      report("(si_write_) can't write", k == 0 ? EIO : errno);
      return -1;
    }
    written += static_cast<std::size_t>(k);
  }
  return 0;
}

void si_send(std::span<const std::uint8_t> bytes) {
  // A link that never opened was reported when it was opened.
  if (si_dataout.get() < 0) support::fatal("No image display is linked: nothing can be shown");
  if (si_write(bytes) == 0) return;
  if (write_failure == WriteFailure::no_room) {
    support::fatal("The image display read nothing for " + seconds_text(wait_limit) +
                   ": the link to it is given up");
  }
  support::fatal("The image display closed the link");
}

std::int32_t si_read(std::span<char> buffer, std::int32_t& count) {
  count = 0;
  if (buffer.empty()) return -1;
  const std::size_t room = std::min(buffer.size(), reply_capacity);
  ssize_t k;
  for (;;) {
    k = si_datain.get() < 0 ? (errno = EBADF, -1) : ::read(si_datain.get(), buffer.data(), room);
    if (k < 0 && errno == EINTR) continue;
    // Nothing yet: wait as long as the user takes to press a key.
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_for(si_datain.get(), POLLIN, std::chrono::milliseconds(-1));
      continue;
    }
    break;
  }
  if (k <= 0) {
    // End of file: no writer is left on the reply pipe.
    if (k == 0) {
      report_text("(si_read) can't read", "The display closed the link");
    } else {
      report("(si_read) can't read", errno);
    }
    buffer[0] = '\0';
    return -1;
  }
  count = static_cast<std::int32_t>(k);
  return 0;
}

void si_close_namedpipe() {
  si_datain.reset();
  si_dataout.reset();
}

PipeDescriptors pipe_descriptors() noexcept { return {si_datain.get(), si_dataout.get()}; }

namespace testing {
void set_write_cap(std::size_t bytes) noexcept { write_cap = bytes; }
void set_wait_limit(std::chrono::milliseconds limit) noexcept {
  wait_limit = limit.count() > 0 ? limit : default_wait_limit;
}
}  // namespace testing

}  // namespace display
