/*
 * Draws error bars from a pair of columns: curve K gives the points and curve K + 1 gives either
 * the other ends of the bars or increments on both sides of each point. `errorbar` checks that
 * both columns exist, then reads the end-kind codes into the shared `errorbar_carry`, which lasts
 * from one call to the next. It then converts both ends of each bar to inches through
 * `curve_scale`. Each bar is drawn as an end, the shaft, then the other end, with the pen clamped
 * to the frame. `arrowhead` draws the arrow ends.
 */
#include "graph/error_bars.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graph/frame_geometry.hpp"
#include "plot/coded_messages.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "support/messages.hpp"

namespace graph {

// Lasts across calls: a code word naming no end kind, or a bar whose direction cannot be told,
// takes what an earlier call left here.
ErrorbarCarry errorbar_carry;

namespace {

constexpr float cap_half = 0.02f;
constexpr float arrow_size = 0.06f;
constexpr float degrees_per_radian = 180.0f / std::numbers::pi_v<float>;

// The end kind a code byte names (hundreds already taken off), or the one
// in force when it names none.
BarEnd end_kind(int code, BarEnd in_force) {
  // Example: a low byte of 102 is 2 here once the hundred is taken off, so the end is an arrow; 5
  // keeps the kind in force.
  switch (code) {
    case 0: return BarEnd::cap;
    case 1: return BarEnd::none;
    case 2: return BarEnd::arrow;
    default: return in_force;
  }
}

int without_hundred(std::int32_t word) {
  const int low = word & 255;
  // Example: 102 gives 2 and 2 gives 2, so only the caller's check of `>= 100` tells the
  // increments form apart.
  return low >= 100 ? low - 100 : low;
}

bool outside(float x, float y, const CurveFrame& f) {
  return x > f.xlen + f.xorig || x < f.xorig || y > f.ylen + f.yorig || y < f.yorig;
}

void move_to(float x, float y, const CurveFrame& f) {
  plot::plot(clamp_x(x, f), clamp_y(y, f), plot::pen::move);
}

void draw_to(float x, float y, const CurveFrame& f) {
  plot::plot(clamp_x(x, f), clamp_y(y, f), plot::pen::draw);
}

// One end of a bar at (x, y): the cap across it from -c to +c, or an arrow
// head pointing along `angle`.
void bar_end(float x, float y, float cx, float cy, float angle, BarEnd kind, const CurveFrame& f) {
  move_to(x - cx, y - cy, f);
  // The move happens first, so the pen stands at the clamped cap start even when nothing more of
  // this end is drawn.
  if (outside(x - cx, y - cy, f) && outside(x + cx, y + cy, f)) return;
  if (kind == BarEnd::cap) draw_to(x + cx, y + cy, f);
  if (kind == BarEnd::arrow) arrowhead(x, y, angle, arrow_size);
}

}  // namespace

void errorbar(std::span<const float> x, std::span<const float> y, int nn,
              std::span<const std::int32_t> npts, int inc, const CurveFrame& frame,
              std::span<const std::int32_t> ish) {
  const auto column = static_cast<std::size_t>(std::max(nn, 0));
  // Column K + 1 starts at offset nn, so each array must hold two whole columns.
  if (npts.size() < 2 || ish.size() < 2 || nn < 2 || x.size() < 2 * column ||
      y.size() < 2 * column) {
    support::error(-1, "Error bars need a column of extents after their curve: none drawn");
    return;
  }
  ErrorbarCarry& carry = errorbar_carry;
  // Only the first code word selects increments; the second gives just its end kind.
  const bool increments = (ish[0] & 255) >= 100;
  // The carried end kinds are updated before the point counts are checked, so a pair with no
  // points still changes them for later calls.
  carry.first_end = end_kind(without_hundred(ish[0]), carry.first_end);
  carry.second_end = end_kind(without_hundred(ish[1]), carry.second_end);
  if (npts[0] < 1 || npts[1] < 1) {
    plot::prtmsg(plot::msg_plot_2a, 15);
    return;
  }

  const CurveScale scale = curve_scale(x, y, nn, frame);
  // Only rows both columns hold, before the scale rows.
  const int rows = std::min({npts[0], npts[1], nn - 2});
  const int step = std::clamp(inc, 1, std::max(rows, 1));  // no row number overflows
  for (int i = 1; i <= rows; i += step) {
    const auto at = static_cast<std::size_t>(i - 1);
    const float px = x[at];
    const float py = y[at];
    const float qx = x[at + column];
    const float qy = y[at + column];
    if (!drawable(px) || !drawable(py) || !drawable(qx) || !drawable(qy)) continue;
    // In the increments form, zero in both directions has no extent, so no bar is drawn.
    if (increments && qx == 0.0f && qy == 0.0f) continue;  // no extent: no bar

    float cx = 0.0f;
    float cy = 0.0f;
    BarDirection& direction = carry.direction;
    // A vertical bar gets its cap across x (cx), and a horizontal bar gets it across y (cy); an
    // undecided bar keeps both offsets at 0.
    const auto set = [&](BarDirection d) {
      direction = d;
      (d == BarDirection::vertical ? cx : cy) = cap_half;
    };
    // With absolute ends, a shared x makes the bar vertical and a shared y makes it horizontal; if
    // neither is shared, the last carried direction stays.
    if (!increments) {
      if (px == qx)
        set(BarDirection::vertical);
      else if (py == qy)
        set(BarDirection::horizontal);
    } else {
      if (qx == 0.0f && qy != 0.0f)
        set(BarDirection::vertical);
      else if (qy == 0.0f && qx != 0.0f)
        set(BarDirection::horizontal);
      // This second test can overwrite the first; with qx = 0 and qy = 3 the bar is vertical
      // either way.
      if (px == qx && qy != 0.0f)
        set(BarDirection::vertical);
      else if (py == qy && qx != 0.0f)
        set(BarDirection::horizontal);
    }
    const bool across_x = increments && direction == BarDirection::horizontal;
    const bool across_y = increments && direction == BarDirection::vertical;

    // The two ends in data units.
    const float x1 = across_x ? px + qx : px;
    const float y1 = across_y ? py + qy : py;
    // Example, increments and horizontal: px 5 and qx 2 give x1 = 7 and x2 = 3, both at y = py.
    float x2 = across_x ? x1 - (qx + qx) : qx;
    float y2 = across_y ? y1 - (qy + qy) : qy;
    if (across_x)
      y2 = py;
    else if (across_y)
      x2 = px;

    const float ix1 = to_inches_x(x1, scale, frame);
    const float iy1 = to_inches_y(y1, scale, frame);
    const float ix2 = to_inches_x(x2, scale, frame);
    const float iy2 = to_inches_y(y2, scale, frame);
    if (!std::isfinite(ix1) || !std::isfinite(iy1) || !std::isfinite(ix2) || !std::isfinite(iy2))
      continue;
    const float rise = iy1 - iy2;
    // The angle points from the second end to the first, in degrees; the second end uses the
    // reverse direction.
    const float a1 = rise == 0.0f ? 0.0f : std::atan2(rise, ix1 - ix2) * degrees_per_radian;
    const float a2 = a1 + 180.0f;

    bar_end(ix1, iy1, cx, cy, a1, carry.first_end, frame);
    move_to(ix1, iy1, frame);
    // The shaft is skipped only when both ends lie outside the frame; otherwise it is drawn with
    // its ends clamped onto the frame edge.
    if (!(outside(ix1, iy1, frame) && outside(ix2, iy2, frame))) draw_to(ix2, iy2, frame);
    bar_end(ix2, iy2, cx, cy, a2, carry.second_end, frame);
  }
}

void arrowhead(float x, float y, float angle, float size) {
  constexpr float radians = std::numbers::pi_v<float> / 180.0f;
  const float up = (angle + 30.0f) * radians;
  const float down = (angle - 30.0f) * radians;
  // Each stroke starts `size` inches back from the tip, along the angle turned 30 degrees one way,
  // then the other.
  plot::plot(x - size * std::cos(up), y - size * std::sin(up), plot::pen::move);
  plot::plot(x, y, plot::pen::draw);
  plot::plot(x - size * std::cos(down), y - size * std::sin(down), plot::pen::draw);
}

}  // namespace graph
