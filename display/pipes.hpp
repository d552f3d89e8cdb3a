// The two named pipes to the image display: the command pipe every packet is
// written to and the reply pipe the cursor reply is read from.  These
// routines are the only code that touches them.  Failures are told on the
// standard error stream (a fixed line, then the system's error text) and
// returned as -1; nothing goes to the dialogue log.
//
// A display that is not running never hangs a program: opening never waits
// for the other side, a write that nobody reads fails at once (SIGPIPE is
// ignored by every program), and a read of a reply pipe whose writer has
// gone sees end of file.  Nor does a display that holds the pipes open but
// reads nothing: a write waits for room at most the wait limit (60 s).
// Standard output is flushed before every wait on the display.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace display {

// The most one reply read delivers.
inline constexpr std::size_t reply_capacity = 16384;

// Chooses the pipe pair (INDEV/OUTDEV, then $HOME/.imt1i and $HOME/.imt1o,
// then /usr/dev/imt1i and /usr/dev/imt1o; a pair is taken only when both
// are FIFOs) and opens it, closing a pair opened before.  0 or -1.
std::int32_t si_open_namedpipe();

// Writes all of `bytes` to the command pipe, going on after partial writes;
// 0, or -1 after "(si_write_) can't write".  Nothing to write gives 0.  A
// write that failed (the display closed the pipe, or read nothing within
// the wait limit) fails every later write of the link at once and without
// a word, until the pipes are opened again.
std::int32_t si_write(std::span<const std::uint8_t> bytes);

// si_write for the senders of packets: a link that is not open or whose
// write fails ends the program (status 1) with one message, so a display
// that has gone stops a load at once.
void si_send(std::span<const std::uint8_t> bytes);

// One read of at most reply_capacity bytes from the reply pipe into
// `buffer`, waiting for the display's reply however long it takes;
// `count` receives the bytes read.  0 when at least one byte arrived;
// otherwise -1, count 0 and a NUL in the first byte ("(si_read) can't
// read" and, at end of file, "The display closed the link").
std::int32_t si_read(std::span<char> buffer, std::int32_t& count);

// Closes both pipes (each descriptor that is open).
void si_close_namedpipe();

// The descriptors, -1 while closed (for tests and diagnostics).
struct PipeDescriptors {
  int reply = -1;    // si_datain: the reply pipe, read side
  int command = -1;  // si_dataout: the command pipe, write side
};
PipeDescriptors pipe_descriptors() noexcept;

namespace testing {
// Caps every write system call of si_write at `bytes` (0: no cap), so that
// tests see the partial-write path.
void set_write_cap(std::size_t bytes) noexcept;
// How long a write waits for room in the command pipe (0: back to 60 s).
void set_wait_limit(std::chrono::milliseconds limit) noexcept;
}  // namespace testing

}  // namespace display
