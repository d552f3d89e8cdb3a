// The terminal: one buffered reader of standard input that serves both line
// answers and single keys, and buffered standard output that is flushed
// before every read, before every raw byte write and at stop, so that a pipe
// sees the bytes in program order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Reads one line (without its line feed); nullopt at end of input.
std::optional<std::string> read_line();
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
// Output collected since use_memory (or since the last take), then cleared.
std::string take_output();
// Back to the real standard input and output.
void use_real();

}  // namespace support::terminal
