// What the linear and the antilog axis share: the label as the plot text
// it is drawn from, the axis direction, and the sides of the option words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace graph::axis_layout {

inline constexpr int label_chars = 50;

// The first 50 characters of a label, blank-padded; `end` is the position
// (from 1) of its last character that is neither NUL nor blank, `printed`
// that count less the text control characters up to it.
struct Label {
  std::array<char, label_chars> chars{};
  int end = 1;
  int printed = 1;
};
Label measure_label(std::string_view text);

// sin and cos of an angle in degrees; exact for whole quarter turns.
struct Heading {
  float sin = 0.0f;
  float cos = 1.0f;
};
Heading heading(float degrees);

// +1 for an option word 0 or more, else -1.
inline float side(std::int16_t word) noexcept { return word >= 0 ? 1.0f : -1.0f; }

// Colours of the axis parts.
inline constexpr std::int32_t value_colour = 0xFFD700;  // gold
inline constexpr std::int32_t label_colour = 0x00FF00;  // green
inline constexpr std::int32_t line_colour = 0x0000FF;   // blue

inline constexpr float label_height = 0.15f;
inline constexpr float gap = 0.08f;

// The left and bottom edges of the page every device shows, in inches from
// the plot origin (which sits 1.0 inch right of and 0.6 inch above the
// device origin), with a little to spare.
inline constexpr float page_left = -1.0f + 0.05f;
inline constexpr float page_bottom = -0.6f + 0.05f;

// A text's box on the page: it starts at (x, y), runs along (ax, ay) and
// rises by (ux, uy).  The move (dx, dy) that brings it within the left and
// bottom page edges (0, 0 when it is within them).
struct TextBox {
  float x, y, ax, ay, ux, uy;
};
struct Move {
  float dx = 0.0f;
  float dy = 0.0f;
};
Move onto_page(const TextBox& box);

// How far a label may pass either end of its axis: the corner beyond the
// end holds the other axis's values.
inline constexpr float label_overhang = 0.02f;
// How far a text of the stroke font reaches below its baseline, per unit
// of height: 0.42 with a descender (g j p q y, or anything of the Greek
// font), 0.14 with a comma or a semicolon, else 0.
float descent(std::string_view text);

// The reach of a text's box across an axis at (x0, y0) with heading h:
// the greatest of side x (the distance of a corner across the axis,
// positive on its left).
float reach_across(const TextBox& box, float x0, float y0, const Heading& h, float side);

// Where an axis label (with its factor) is drawn, and the size k (1 as laid
// out) it is drawn at.  Laid out centred along the axis of `length` from
// (x0, y0) at heading h, its baseline `across` inches across it, `half`
// inches long each side of the centre (as laid out; drawn, it runs
// `extent` inches from its start), rising by `rise` and reaching `depth`
// below its baseline at its full size; `reach` is how
// far across the axis (same sign rule) the values and ticks between the
// axis and the label reach.  A label that would pass the ends of its axis
// by more than the overhang, or leave the page along the axis, is made
// smaller, still centred (down to a quarter).  One pushed off the page
// across the axis (by wide tick values) is made smaller towards the values
// until it fits (down to a tenth; beyond that it moves inward).
struct PlacedLabel {
  float x = 0.0f;
  float y = 0.0f;
  float k = 1.0f;
};
PlacedLabel place_label(float x0, float y0, float length, const Heading& h, float across,
                        float half, float extent, float rise, float depth, float reach);

// The length of a text of `printed` characters of height 1 as the stroke
// font draws it: a cell a character, the last one's blank right column
// left out.
inline float drawn_length(int printed) {
  return printed > 0 ? 0.84f * static_cast<float>(printed) - 0.28f : 0.0f;
}

}  // namespace graph::axis_layout
