/*
 * Works out where an axis label is drawn and at what size. `measure_label` fits the text into its
 * fixed buffer, while `descent` and `reach_across` measure text and boxes against an axis.
 * `heading` gives the axis direction. `place_label` builds a box at trial size k, tests it with
 * `onto_page`, and shrinks k to keep the label near the axis ends and on the page.
 */
#include "graph/axis_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/numbers.hpp"
#include "support/text_utilities.hpp"

namespace graph::axis_layout {

// Both counts come from `support::alpha` run twice over the same blank-padded buffer; `nout` and
// `nrem` are only scratch shared by the two calls.
Label measure_label(std::string_view text) {
  Label label;
  label.chars.fill(' ');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), label_chars), label.chars.begin());
  int nout = 0;
  int nrem = 0;
  support::alpha(label.chars, 1, label_chars, label.end, nout, nrem, 1);
  support::alpha(label.chars, 1, label_chars, label.printed, nout, nrem, 3);
  return label;
}

// Only the corners with negative run or rise can lie further left or lower than (x, y). For
// example x = -1.2, ax = 0.5, ux = -0.1 gives left -1.3 and dx 0.35. The move never goes left or
// down.
Move onto_page(const TextBox& b) {
  const float left = b.x + std::min(0.0f, b.ax) + std::min(0.0f, b.ux);
  const float bottom = b.y + std::min(0.0f, b.ay) + std::min(0.0f, b.uy);
  return {std::max(0.0f, page_left - left), std::max(0.0f, page_bottom - bottom)};
}

// A descender returns at once, so it wins over an earlier comma. Tab and form feed count as
// descenders too.
float descent(std::string_view text) {
  float depth = 0.0f;
  for (const char c : text) {
    if (std::string_view("gjpqy\t\f").find(c) != std::string_view::npos) return 0.42f;
    if (c == ',' || c == ';') depth = 0.14f;
  }
  return depth;
}

// Projects each corner onto the axis normal; `side` flips the sign so the larger value is always
// further out.
float reach_across(const TextBox& b, float x0, float y0, const Heading& h, float side) {
  const auto across = [&](float x, float y) { return side * ((y - y0) * h.cos - (x - x0) * h.sin); };
  return std::max({across(b.x, b.y), across(b.x + b.ax, b.y + b.ay), across(b.x + b.ux, b.y + b.uy),
                   across(b.x + b.ax + b.ux, b.y + b.ay + b.uy)});
}

PlacedLabel place_label(float x0, float y0, float length, const Heading& h, float across,
                        float half, float extent, float rise, float depth, float reach) {
  // At size k the label's baseline keeps its place relative to the values'
  // reach, scaled by k: smaller, it comes closer to them.
  const auto box = [&](float k) {
    const float bl = 0.5f * length - half * k;
    const float base = reach + (across - reach) * k - depth * k;
    const float up = (rise + depth) * k;
    return TextBox{x0 + bl * h.cos - base * h.sin, y0 + base * h.cos + bl * h.sin,
                   extent * k * h.cos,             extent * k * h.sin,
                   -up * h.sin,                    up * h.cos};
  };
  const auto along_of = [&](const Move& m) { return m.dx * h.cos + m.dy * h.sin; };
  const auto across_of = [&](const Move& m) { return m.dy * h.cos - m.dx * h.sin; };
  float k = 1.0f;
  // A zero or negative half-length skips shrinking along the axis.
  if (half > 0.0f) {
    // from its start before the near end to its end past the far one
    const float room = 0.5f * std::fabs(length) + label_overhang;
    // With length 4, room is 2.02; half 2.5 gives k = 0.808.
    if (half > room) k = room / half;
    if (extent - half > room) k = std::min(k, room / (extent - half));
    const float along = along_of(onto_page(box(k)));
    // Whatever still pokes off the page along the axis is taken off the left half, then k is
    // floored at a quarter.
    if (along > 0.0f) k = k - along / half;
    k = std::max(0.25f, k);
  }
  if (across_of(onto_page(box(k))) != 0.0f) {
    // The largest size (to a tenth) that stays on the page across the axis.
    float fits = 0.1f;
    float off = k;
    // Bisects 24 times between 0.1 and k. If even 0.1 is off the page, k stays 0.1 and the final
    // move shifts the label inward.
    if (across_of(onto_page(box(fits))) == 0.0f) {
      for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (fits + off);
        (across_of(onto_page(box(mid))) == 0.0f ? fits : off) = mid;
      }
    }
    k = fits;
  }
  const Move move = onto_page(box(k));
  // Unlike the box, whose bottom edge includes the descent, this is the baseline, which is where
  // the text is drawn from.
  const float base = reach + (across - reach) * k;
  const float bl = 0.5f * length - half * k;
  return {x0 + bl * h.cos - base * h.sin + move.dx, y0 + base * h.cos + bl * h.sin + move.dy, k};
}

Heading heading(float degrees) {
  if (std::isfinite(degrees) && std::fmod(degrees, 90.0f) == 0.0f) {
    static constexpr Heading quarter[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // `fmod` keeps the sign, so -90 gives turn -1, and `(turn + 4) % 4` makes it index 3, that is
    // (-1, 0).
    const int turn = support::saturate_cast<int>(std::fmod(degrees / 90.0f, 4.0f));
    return quarter[(turn + 4) % 4];
  }
  const float radians = degrees * (std::numbers::pi_v<float> / 180.0f);
  return {std::sin(radians), std::cos(radians)};
}

}  // namespace graph::axis_layout
