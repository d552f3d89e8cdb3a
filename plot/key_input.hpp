// Cursor and keyboard input for the graph driver's command loop: one key
// without echo and without waiting for Return (`keyboard`), a key with the
// cursor position in inches from the device being served (`where`), the
// graphic-input crosshair of a Tektronix terminal (`crosshair`), and the two
// terminal primitives beneath them (`sys_keyset`, `sys_keyin`).
//
// Keys and line answers come from the one shared reader of standard input
// (support::terminal), so typed-ahead answers are never lost between them.
//
// Raw mode is set only when standard input is a terminal whose attributes
// could be read, and is undone on every way out: the normal return, an
// exception, stop_program and the signals SIGINT, SIGQUIT, SIGTERM and
// SIGHUP.
#pragma once

#include <cstdint>

namespace plot {

// The key returned when no key can come any more: end of input while a key
// or a crosshair report is awaited, or a device that cannot deliver keys.
// It is no character code; callers treat it as "q" (end the loop).
inline constexpr std::int32_t end_key = -1;

// Raw mode on (flag != 0: no canonical input, no echo, one byte at a time)
// or the saved attributes back (flag == 0).  Nothing happens when standard
// input is not a terminal.
void sys_keyset(std::int32_t flag);
// The next byte of standard input (0..255), or -1 at end of input.
void sys_keyin(std::int32_t& key);

// While one lives (the graph driver's cursor loop), SIGINT, SIGQUIT,
// SIGTERM and SIGHUP first give the terminal back: a terminal in graphics leaves them
// (an Xterm returns to its text window) and raw mode is undone; then the
// signal takes its course.  Outside, only raw key reads do so.
class SignalsRestoreTheTerminal {
 public:
  SignalsRestoreTheTerminal();
  ~SignalsRestoreTheTerminal();
  SignalsRestoreTheTerminal(const SignalsRestoreTheTerminal&) = delete;
  SignalsRestoreTheTerminal& operator=(const SignalsRestoreTheTerminal&) = delete;
};

// One key typed on the terminal; end_key at end of input.
void keyboard(std::int32_t& key);

// Shows the crosshair (ESC SUB) and reads the report: the key, then HiX,
// LoX, HiY, LoY; the position in terminal units.  At end of input key is
// end_key and the position (0, 0).
void crosshair(std::int32_t& ix, std::int32_t& iy, std::int32_t& key);

// Key and cursor position (inches) from the device being served
// (plot_chan.code): the back-end of its family reads it (Backend::
// read_cursor); device 3 reads a key typed as a line; devices 8 and -8
// report the last position read from the image display.  Devices that
// cannot deliver a key give end_key and leave x and y as they were; the
// plot record file gives key 0.
void where(float& x, float& y, std::int32_t& key);

// For the image display's back-end: the display cursor at (column, row)
// with zoom `scale` as inches (95 display units an inch at scale 1), kept
// as the position devices 8 and -8 report.  A scale of 0 (no image) leaves
// x, y and the kept position as they were.
void display_cursor_inches(std::int32_t column, std::int32_t row, float scale, float& x,
                           float& y);

// True while raw mode is on (tests).
bool raw_mode_active() noexcept;

// Tests: the kept state of `where` back to program start.
void reset_key_input_for_tests();

}  // namespace plot
