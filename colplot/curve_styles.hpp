// The styles, colours, axis inversion and labels of the curves, from the
// setup file indexed by xyplot_setup or from the simple defaults.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace colplot {

// The per-curve words handed to the graph driver.
struct CurveStyles {
  std::vector<std::int32_t> style;   // line style + 256 x pen width
  std::vector<std::int32_t> mode;    // line type
  std::vector<std::int32_t> symbol;  // symbol + 65536 x symbol height
  std::vector<std::int32_t> color;   // 24-bit RGB
  std::array<bool, 2> invert{false, false};
  std::string xlabel, ylabel, title;  // 50 characters each
};

// Simple defaults.
inline constexpr std::int32_t default_line_type = -1;
inline constexpr std::int32_t default_symbol = 3;
inline constexpr std::int32_t default_color = 16711680;  // red

// When 0 < n < entries.size(), entry c takes the value of entry
// ((c - 1) mod n) + 1: the first n values repeat.
void repeat_cyclically(std::span<std::int32_t> entries, int n) noexcept;

// low + factor x high as 32-bit words: the sum wraps, as the driver's word
// has always been formed (no signed overflow).
std::int32_t packed_word(std::int32_t low, std::int32_t high, std::uint32_t factor) noexcept;

// The styles of `ncurves` curves.  With a setup file (xyplot__setup words[0]
// not 0) its value lines are read again from unit `lu`; a value line that is
// not an integer in columns 1-9 stops the program with a message naming the
// file, the line and the text.  The labels are also stored into
// xyplot__setup_char where they take their defaults.
CurveStyles curve_styles(int ncurves, int lu);

}  // namespace colplot
