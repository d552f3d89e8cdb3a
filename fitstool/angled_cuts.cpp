#include "fitstool/angled_cuts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>

#include "display/cursor_and_graphics.hpp"
#include "display/state.hpp"
#include "fits/index.hpp"
#include "fitstool/cut_curves.hpp"
#include "fitstool/line_plots.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"

namespace fitstool {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// One half of a cut: its end is centre + sign * t * direction.
struct Half {
  float cx, cy;
  float c, s;  // direction, already multiplied by the sign of the half
  bool back;   // the start end: centre - t * direction

  // The end at half-length t, computed as the shortening loop computes it.
  bool end_in_map(float t, const MapExtent& map) const noexcept {
    const float x = back ? cx - c * t : cx + c * t;
    const float y = back ? cy - s * t : cy + s * t;
    return in_map(x, y, map);
  }
};

// The half-lengths t for which the end p + a t of one axis lies in 1..n+1:
// an interval around 0 (the centre lies in the map).
struct Bounds {
  double low = -infinity;
  double high = infinity;
};

void limit(Bounds& b, double p, double a, double n) {
  if (a == 0.0) return;
  const double to_low_edge = (1.0 - p) / a;       // p + a t = 1
  const double to_high_edge = (n + 1.0 - p) / a;  // p + a t = n + 1
  b.low = std::max(b.low, std::min(to_low_edge, to_high_edge));
  b.high = std::min(b.high, std::max(to_low_edge, to_high_edge));
}

float shortened(const Half& h, float half_length, const MapExtent& map) {
  if (h.end_in_map(half_length, map)) return half_length;
  // Where the end leaves the map, in exact arithmetic.
  const double sign = h.back ? -1.0 : 1.0;
  Bounds b;
  limit(b, h.cx, sign * h.c, map.columns);
  limit(b, h.cy, sign * h.s, map.rows);

  // t runs half_length, half_length - 1, ...; the first t in the map
  // follows from the upper bound.  Start a few pixels before it, and
  // further back while the 32-bit end there is still in the map.
  const double hb = half_length;
  const double whole = std::floor(hb);
  double k = std::clamp(std::floor(hb - b.high) - 2.0, 0.0, whole);
  for (double step = 2.0; k > 0.0 && h.end_in_map(static_cast<float>(hb - k), map); step *= 2.0) {
    k = std::max(0.0, k - step);
  }
  // Then one pixel at a time, as the loop does: exact subtraction while
  // t >= 1, the loop's own 32-bit rounding below.
  double t = hb - k;
  constexpr int max_steps = 1 << 20;
  for (int i = 0; i < max_steps; ++i) {
    const auto tf = static_cast<float>(t);
    if (h.end_in_map(tf, map)) return tf;
    if (tf < b.low - 2.0) break;  // past the map: no whole number of pixels fits
    t = t >= 1.0 ? t - 1.0 : static_cast<double>(tf - 1.0F);
  }
  return 0.0F;
}

}  // namespace

Direction direction_of(float degrees) noexcept {
  double r = std::fmod(static_cast<double>(degrees), 360.0);
  if (r < 0.0) r += 360.0;
  if (r == 0.0) return {1.0F, 0.0F};
  if (r == 90.0) return {0.0F, 1.0F};
  if (r == 180.0) return {-1.0F, 0.0F};
  if (r == 270.0) return {0.0F, -1.0F};
  const double rad = r * (std::numbers::pi / 180.0);
  return {static_cast<float>(std::cos(rad)), static_cast<float>(std::sin(rad))};
}

bool in_map(float x, float y, const MapExtent& map) noexcept {
  return x >= 1.0F && x < static_cast<float>(map.columns + std::int64_t{1}) && y >= 1.0F &&
         y < static_cast<float>(map.rows + std::int64_t{1});
}

float longest_half(const MapExtent& map) noexcept {
  return static_cast<float>(map.columns) + static_cast<float>(map.rows) + 2.0F;
}

CutEnds cut_ends(float cx, float cy, float length, Direction d, const MapExtent& map) noexcept {
  CutEnds e;
  float half = 0.5F * length;
  // Whole pixels off a half far longer than the map: what shortening one
  // pixel at a time does first, without the 32-bit values of the ends
  // losing the centre (at 1E30 every end would read as the centre).
  // From 2^23 on a 32-bit half is a whole number: the limit itself is.
  if (const float limit = longest_half(map); half > limit) {
    half = half >= 8388608.0F
               ? limit
               : static_cast<float>(static_cast<double>(half) -
                                    std::floor(static_cast<double>(half) - limit));
  }
  e.back = shortened(Half{cx, cy, d.cos, d.sin, true}, half, map);
  e.forward = shortened(Half{cx, cy, d.cos, d.sin, false}, half, map);
  e.x1 = cx - d.cos * e.back;
  e.y1 = cy - d.sin * e.back;
  e.x2 = cx + d.cos * e.forward;
  e.y2 = cy + d.sin * e.forward;
  return e;
}

CutWindow cut_window(float x1, float y1, float x2, float y2, const MapExtent& map) noexcept {
  CutWindow w;
  w.last_column = std::min(support::saturate_cast<std::int32_t>(std::max(x1, x2)), map.columns);
  w.first_column = std::max(support::saturate_cast<std::int32_t>(std::min(x1, x2)), 1);
  w.last_row = std::min(support::saturate_cast<std::int32_t>(std::max(y1, y2)), map.rows);
  w.first_row = std::max(support::saturate_cast<std::int32_t>(std::min(y1, y2)), 1);
  return w;
}

namespace {

std::string limit_text(std::int32_t n) {
  return "at least 1 and below " + std::to_string(n + std::int64_t{1});
}

void ask_centre(LinePlotScratch& s, const MapExtent& map) {
  const auto centre = support::ask_until(
      [] {
        support::message("Enter the column and row for the center of the plot:");
        std::array<float, 2> typed{0.0F, 0.0F};
        support::usrinp(std::span<float>(typed), 0, "CENTER=", "(fractional values allowed)");
        return typed;
      },
      [&](const std::array<float, 2>& c) { return in_map(c[0], c[1], map); },
      "The center must lie in the map: column " + limit_text(map.columns) + ", row " +
          limit_text(map.rows));
  s.centre_x = centre[0];
  s.centre_y = centre[1];
}

void ask_parameters(LinePlotScratch& s) {
  const auto answer = support::ask_until(
      [] {
        std::array<float, 2> typed{0.0F, 0.0F};
        support::usrinp(std::span<float>(typed), 0, "PARAMETERS=",
                        "Enter the angle (degrees) and the length of the plot (pixels):");
        return typed;
      },
      [](const std::array<float, 2>& a) {
        return std::isfinite(a[0]) && std::isfinite(a[1]) && a[1] >= 0.0F;
      },
      "Enter an angle and a length of 0 or more");
  s.angle = answer[0];
  s.length = answer[1];
}

}  // namespace

namespace {

// Return on the display's cursor: the key that picks a centre.
constexpr std::int32_t return_key = 13;

// Reads the display's cursor until Return is pressed on a display map that
// shows this file; the centre of the pixel under it becomes the centre.
// Returns the display map, or 0 when the display gives no reply.
std::int32_t pick_centre(LinePlotScratch& s, const MapExtent& map) {
  for (;;) {
    support::message("Be sure SAOimage has focus, position the cursor, and then press <CR>");
    display::CursorRead cursor;
    display::sao_curn(cursor, 1);
    if (cursor.key == display::end_key) {
      support::error(-1, "SAOimage gave no cursor reply: the cut is abandoned");
      return 0;
    }
    if (cursor.ended) return 0;  // the display ended the cursor input, and said so
    if (cursor.key != return_key) {
      support::bell();
      support::message("You must press the <CR>!");
      continue;
    }
    const float cx = static_cast<float>(support::saturate_cast<std::int32_t>(cursor.px)) + 0.5F;
    const float cy = static_cast<float>(support::saturate_cast<std::int32_t>(cursor.py)) + 0.5F;
    const bool this_file =
        display::is_display_map(cursor.map) &&
        display::ch_tvfacts.names[static_cast<std::size_t>(cursor.map - 1)] ==
            fits::dfile.name.view();
    if (!this_file || !in_map(cx, cy, map)) {
      support::message("Try again");
      continue;
    }
    s.centre_x = cx;
    s.centre_y = cy;
    support::message("The coordinates in the map are:  X = " + support::format_f(cx, 7, 1) +
                     ", Y = " + support::format_f(cy, 7, 1));
    return cursor.map;
  }
}

// The cut through the centre: angle and length asked, the ends shortened
// into the map, the cut drawn on display map `display_map` (0: not drawn),
// the window sampled into column 1 of Y.
bool cut_through_centre(LinePlotScratch& s, const MapExtent& map, std::int32_t display_map) {
  s.xlabel = "Pixel";
  ask_parameters(s);

  const Direction d = direction_of(s.angle);
  const CutEnds e = cut_ends(s.centre_x, s.centre_y, s.length, d, map);
  float length = e.back + e.forward;
  float x2 = e.x2;
  float y2 = e.y2;
  // INT(length) + 1 samples: no more than a curve holds.
  constexpr auto longest = static_cast<float>(max_cut_samples - 1);
  if (length > longest) {
    length = longest;
    x2 = e.x1 + d.cos * length;
    y2 = e.y1 + d.sin * length;
    support::message("The cut is cut short to " + std::to_string(max_cut_samples) + " samples");
  }
  if (display_map != 0) {
    display::sao_draw(1, 768, 204, s.centre_x, s.centre_y, display_map, e.back, 0.0F, s.angle, {},
                      0);
  }
  s.window = cut_window(e.x1, e.y1, x2, y2, map);
  s.window_size = s.window.columns() * s.window.rows() + 1;

  WorkArray<float> area(s.window_size);
  s.samples.assign(static_cast<std::size_t>(curve_ndim), 0.0F);
  float x1 = e.x1;
  float y1 = e.y1;
  const int status = linepl1_fits(area.span(), s.window.first_column, x1,
                                  static_cast<std::int32_t>(s.window.columns()), s.window.first_row,
                                  y1, static_cast<std::int32_t>(s.window.rows()), s.angle, length,
                                  s.samples, s.maps[0], s.planes[0]);
  s.length = length;
  if (status != 0) return false;
  s.range = {1, support::saturate_cast<std::int32_t>(length)};
  return s.range[1] >= 1;
}

}  // namespace

bool typed_angled_cut(LinePlotScratch& s, const MapExtent& map) {
  ask_centre(s, map);
  return cut_through_centre(s, map, 0);
}

bool cursor_angled_cut(LinePlotScratch& s, const MapExtent& map) {
  const std::int32_t display_map = pick_centre(s, map);
  return display_map != 0 && cut_through_centre(s, map, display_map);
}

}  // namespace fitstool
