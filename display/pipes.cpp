// The named pipes to the image display (see pipes.hpp).
#include "display/pipes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The fixed line of a failure, then the system's error text of `error`.
void report(const std::string& line, int error) {
  std::fputs(line.c_str(), stderr);
  std::fputs("\n", stderr);
  errno = error;
  std::perror("");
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

// Opens `path` non-blocking into `into`, then (when `blocking_after`) clears
// the status flags so that later reads or writes block.
bool open_end(Descriptor& into, const std::string& path, int flags, bool blocking_after) {
  const int fd = open_retrying(path, flags | O_NONBLOCK);
  if (fd < 0) {
    report("(si_open_namedpipe_) can't open " + path, errno);
    return false;
  }
  into.reset(fd);
  if (blocking_after) ::fcntl(fd, F_SETFL, 0);
  return true;
}

}  // namespace

std::int32_t si_open_namedpipe() {
  // A repeated opening replaces the previous pair: close it first, so that
  // no descriptor is lost and the display sees one writer at a time.
  si_close_namedpipe();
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
  if (!open_end(si_datain, pair->command, O_RDONLY, false)) return -1;
  if (!open_end(si_dataout, pair->command, O_WRONLY, true)) return -1;
  si_datain.reset();
  if (!open_end(si_datain, pair->reply, O_RDONLY, true)) return -1;
  return 0;
}

std::int32_t si_write(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    std::size_t chunk = bytes.size() - written;
    if (write_cap != 0) chunk = std::min(chunk, write_cap);
    const ssize_t k = si_dataout.get() < 0 ? (errno = EBADF, -1)
                                           : ::write(si_dataout.get(), bytes.data() + written, chunk);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      report("(si_write_) can't write", k == 0 ? EIO : errno);
      return -1;
    }
    written += static_cast<std::size_t>(k);
  }
  return 0;
}

std::int32_t si_read(std::span<char> buffer, std::int32_t& count) {
  count = 0;
  if (buffer.empty()) return -1;
  const std::size_t room = std::min(buffer.size(), reply_capacity);
  ssize_t k;
  do {
    k = si_datain.get() < 0 ? (errno = EBADF, -1) : ::read(si_datain.get(), buffer.data(), room);
  } while (k < 0 && errno == EINTR);
  if (k <= 0) {
    report("(si_read) can't read", k == 0 ? 0 : errno);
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
}  // namespace testing

}  // namespace display
