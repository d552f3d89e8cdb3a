// What the end-to-end suites send to and read from a Tektronix-family
// terminal: crosshair reports as the terminal sends them, and the lines the
// terminal draws from a program's output, decoded by tek2plot (plotutils).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace e2e_terminal {

inline const char* const tek2plot_path = "/usr/bin/tek2plot";

// A crosshair report at terminal point (ix, iy): the key, HiX, LoX, HiY,
// LoY, of which only the low five bits count.  An Xterm sends each address
// byte as 0x20 | bits; other terminals send LoX as 0x40 | bits and LoY as
// 0x60 | bits.
inline std::string crosshair_report(char key, int ix, int iy, bool xterm_form = true) {
  const char lo_x = static_cast<char>((xterm_form ? 0x20 : 0x40) | (ix & 31));
  const char lo_y = static_cast<char>((xterm_form ? 0x20 : 0x60) | (iy & 31));
  return {key, static_cast<char>(0x20 | (ix >> 5)), lo_x, static_cast<char>(0x20 | (iy >> 5)),
          lo_y};
}

// A line the terminal draws, in terminal units.
struct Segment {
  int x1, y1, x2, y2;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// What tek2plot draws from `stream`: its portable metafile has "$ x y" for
// a move and ") x y" for a draw in a 4096 space whose 3120 Tektronix rows
// are centred (488 below); "e" erases the screen (counted in `erases`).
// Pen 18 writes a blank line (" \n") in graphics mode, which tek2plot
// would read as addresses: those lines are dropped first.
inline std::vector<Segment> terminal_segments(const std::string& stream, int* erases = nullptr) {
  std::string bytes;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream.compare(i, 2, " \n") == 0) {
      ++i;
      continue;
    }
    bytes += stream[i];
  }
  e2e::RunOptions o;
  o.program = tek2plot_path;
  o.files = {{"tek.out", bytes}};
  o.args = {"-T", "meta", "-O", "tek.out"};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  std::vector<Segment> out;
  int cx = 0, cy = 0;
  if (erases != nullptr) *erases = 0;
  std::istringstream lines(r.out);
  for (std::string l; std::getline(lines, l);) {
    if (l == "e" && erases != nullptr) ++*erases;
    std::istringstream in(l);
    std::string op;
    int x = 0, y = 0;
    in >> op;
    if ((op != "$" && op != ")") || !(in >> x >> y)) continue;
    x /= 4;
    y = (y - 488) / 4;
    if (op == ")") out.push_back({cx, cy, x, y});
    cx = x;
    cy = y;
  }
  return out;
}

}  // namespace e2e_terminal
