#include "graph/axis_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/numbers.hpp"
#include "support/text_utilities.hpp"

namespace graph::axis_layout {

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

Move onto_page(const TextBox& b) {
  const float left = b.x + std::min(0.0f, b.ax) + std::min(0.0f, b.ux);
  const float bottom = b.y + std::min(0.0f, b.ay) + std::min(0.0f, b.uy);
  return {std::max(0.0f, page_left - left), std::max(0.0f, page_bottom - bottom)};
}

PlacedLabel place_label(float x0, float y0, float length, const Heading& h, float across,
                        float half, float rise) {
  const auto box = [&](float k) {
    const float bl = 0.5f * length - half * k;
    return TextBox{x0 + bl * h.cos - across * h.sin, y0 + across * h.cos + bl * h.sin,
                   2.0f * half * k * h.cos,          2.0f * half * k * h.sin,
                   -rise * k * h.sin,                rise * k * h.cos};
  };
  float k = 1.0f;
  Move move = onto_page(box(k));
  const float along = move.dx * h.cos + move.dy * h.sin;
  if (along > 0.0f && half > 0.0f) {
    k = std::max(0.25f, 1.0f - along / half);
    move = onto_page(box(k));
  }
  const TextBox placed = box(k);
  return {placed.x + move.dx, placed.y + move.dy, k};
}

Heading heading(float degrees) {
  if (std::isfinite(degrees) && std::fmod(degrees, 90.0f) == 0.0f) {
    static constexpr Heading quarter[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const int turn = support::saturate_cast<int>(std::fmod(degrees / 90.0f, 4.0f));
    return quarter[(turn + 4) % 4];
  }
  const float radians = degrees * (std::numbers::pi_v<float> / 180.0f);
  return {std::sin(radians), std::cos(radians)};
}

}  // namespace graph::axis_layout
