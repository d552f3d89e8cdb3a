// The Tektronix-family terminal driver: one pen command becomes the bytes
// of the terminal kind in plot_chan.code, each written by itself to the
// standard output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace plot {

// Named global record `plot_teksave`: the last beam position.
struct TekSave {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
extern TekSave plot_teksave;

// One pen command at (ix, iy) terminal units (0..1023 by 0..779).
void tek(std::int32_t ix, std::int32_t iy, std::int32_t ipen);

// The four address bytes HiY LoY HiX LoX of a point.
std::array<unsigned char, 4> tek_address(std::int32_t x, std::int32_t y) noexcept;

// One raw byte to the terminal (the byte sink: support's unbuffered raw
// byte write, replaceable in tests).
void tek_byte(unsigned char b);

// The bytes with which pen 4 leaves graphics on the current device (the
// text window again on an Xterm), without its pauses; empty when the device
// is no terminal of the driver.  What a signal handler writes to give the
// terminal back.
std::string leave_graphics_bytes();
// Tests: replace the byte sink (nullptr: the terminal again).
void set_tek_byte_sink(std::function<void(unsigned char)> sink);

// Tests: driver flags, palettes and beam position back to program start.
void reset_tek_for_tests();

}  // namespace plot
