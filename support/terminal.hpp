// The terminal: one buffered reader of standard input that serves both line
// answers and single keys, and buffered standard output that is flushed
// before every read, before every raw byte write and at stop, so that a pipe
// sees the bytes in program order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

namespace support::terminal {

// Text to standard output (buffered).
void write(std::string_view bytes);
// Text and a line feed.
void write_line(std::string_view line);
// Flushes the buffered text, then writes one byte with its own write.
void write_raw_byte(unsigned char byte);
// Writes the buffered text to standard output.  Write failures (a closed
// pipe) are ignored: there is nowhere left to report them.
void flush() noexcept;

// The characters of a line that a reader keeps unless it asks for fewer.
inline constexpr std::size_t line_keep = 4096;

// Reads one line (without its line feed); nullopt at end of input.  Only
// its first `keep` characters are kept: the rest of the line is read and
// dropped as it comes, so that a line without end (a binary file sent to
// standard input) never takes more memory than that.  `cut`, when given,
// tells whether the line had more characters than were kept.
std::optional<std::string> read_line(std::size_t keep = line_keep, bool* cut = nullptr);
// Reads one byte; -1 at end of input.
int read_byte();
// True when standard input is a terminal.
bool input_is_tty();
// How many lines and single bytes have been read so far (end of input not
// counted).
std::uint64_t reads() noexcept;

// Tests: serve input from `input` and collect output in memory instead of
// the real standard input and output.
void use_memory(std::string input);
// Where the reader takes its bytes when not from memory: read(2) on
// standard input unless a test puts another source in place.  A source
// answers as read(2) does: the count of bytes placed in `buffer` (at most
// `size`), 0 at end of input, or -1 with errno set (EINTR is retried; so is
// EAGAIN, after waiting for standard input when it is the real one).
using ByteSource = std::function<ssize_t(char* buffer, std::size_t size)>;
// Tests: take input from `source` (empty: standard input again) and
// collect the output in memory.
void use_byte_source(ByteSource source);
// Output collected since use_memory (or since the last take), then cleared.
std::string take_output();
// Back to the real standard input and output.
void use_real();

// --- reads that a signal ends ----------------------------------------------

// A signal handler that must not end the program on the spot (files are to
// be finished first) notes its signal here; async-signal-safe.  From then
// on every wait for standard input (and every `wait_ready`) ends the
// program instead: " FATAL ERROR:  Interrupted by SIGxxx" and status 1, the
// stop's clean-ups finishing what is open.  A wait under way when the
// signal comes ends too: the check and the wait are one step.
void note_interruption(int signal) noexcept;
// The noted signal, or 0.
int interruption() noexcept;
// Ends the program as above when a signal has been noted; returns otherwise.
void end_if_interrupted();
// poll(2) on `fds` for at most `timeout_ms` (negative: no limit), ending the
// program as above when a signal has been noted before or during the wait.
// Returns what poll returns (never -1 with EINTR).
int wait_ready(pollfd* fds, nfds_t count, int timeout_ms);

// --- the terminal's attributes and raw mode -------------------------------

// What raw mode needs of the system: whether a descriptor is a terminal,
// and reading and setting its attributes (true on success).  The system's
// calls unless a test puts another in place.  Every call may come from a
// signal handler: an implementation does only async-signal-safe work.
class TtyControl {
 public:
  virtual bool is_tty(int fd) noexcept = 0;
  virtual bool get_attributes(int fd, termios& attributes) noexcept = 0;
  virtual bool set_attributes(int fd, int when, const termios& attributes) noexcept = 0;

 protected:
  // Never deleted through this type: the system's control is a plain
  // global with nothing to destroy at exit (raw mode may be restored then).
  ~TtyControl() = default;
};
// Tests: `control` in place of the system's (nullptr: the system's again).
// With one in place, input_is_tty asks it also while input comes from
// memory or a byte source.
void use_tty_control(TtyControl* control) noexcept;

// Raw mode of standard input: no line editing and no echo, each byte
// delivered as it is typed.  Sets it when input is a terminal whose
// attributes could be read, keeping them; true when raw mode is on.  While
// it is on, a stop clean-up restores the kept attributes, so every way out
// of the program leaves the terminal as it found it.
bool enter_raw_mode();
// The kept attributes back (when raw mode is on).
void leave_raw_mode() noexcept;
bool raw_mode_on() noexcept;
// As leave_raw_mode, from a signal handler (async-signal-safe).
void leave_raw_mode_in_signal() noexcept;

}  // namespace support::terminal
