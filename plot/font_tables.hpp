// The stroke data of the two fonts (Latin and Greek) and of the fourteen
// marker symbols.  Generated once into font_tables.cpp; see fonts.hpp for
// the readers.
#pragma once

#include <array>
#include <cstdint>

namespace plot::font_tables {

inline constexpr int first_char = 32;   // the space
inline constexpr int last_char = 126;   // the tilde
inline constexpr int char_count = last_char - first_char + 1;
inline constexpr int marker_count = 14;
inline constexpr int max_strokes = 17;

// One glyph: `count` stroke bytes in drawing order.  A stroke byte holds x in
// bits 3-5, the magnitude of y in bits 0-2, the sign of y in bit 6 (set:
// negative) and the pen in bit 7 (set: draw, clear: move).
struct Glyph {
  std::uint8_t count;
  std::array<std::uint8_t, max_strokes> strokes;
};

// Indexed by character code - first_char.
extern const std::array<Glyph, char_count> latin;
extern const std::array<Glyph, char_count> greek;
// Indexed by marker number.
extern const std::array<Glyph, marker_count> markers;

}  // namespace plot::font_tables
