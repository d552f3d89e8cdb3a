#include "graph/frame_geometry.hpp"

#include <cmath>

#include "support/value_lists.hpp"

namespace graph {

CurveScale curve_scale(std::span<const float> x, std::span<const float> y, int nn,
                       const CurveFrame& frame) {
  const auto first = static_cast<std::size_t>(nn) - 2;
  const auto step = static_cast<std::size_t>(nn) - 1;
  return {x[first], x[step] * frame.xintv / frame.xlen, y[first],
          y[step] * frame.yintv / frame.ylen};
}

bool places_points(const CurveScale& s) {
  return std::isfinite(s.fx) && std::isfinite(s.fy) && std::isfinite(s.dxi) &&
         std::isfinite(s.dyi) && s.dxi != 0.0f && s.dyi != 0.0f;
}

float offset_inches_x(float offset, const CurveScale& s, const CurveFrame& f) {
  const float lead = f.xlead * f.xlen / f.xintv;
  if (f.invert_x) return f.xlen - offset / s.dxi + f.xorig - lead;
  return offset / s.dxi + f.xorig + lead;
}

float offset_inches_y(float offset, const CurveScale& s, const CurveFrame& f) {
  const float lead = f.ylead * f.ylen / f.yintv;
  if (f.invert_y) return f.ylen - offset / s.dyi + f.yorig - lead;
  return offset / s.dyi + f.yorig + lead;
}

float to_inches_x(float value, const CurveScale& s, const CurveFrame& f) {
  return offset_inches_x(value - s.fx, s, f);
}

float to_inches_y(float value, const CurveScale& s, const CurveFrame& f) {
  return offset_inches_y(value - s.fy, s, f);
}

float clamp_x(float x, const CurveFrame& f) {
  if (x > f.xorig + f.xlen) x = f.xorig + f.xlen;
  if (x < f.xorig) x = f.xorig;
  return x;
}

float clamp_y(float y, const CurveFrame& f) {
  if (y > f.yorig + f.ylen) y = f.yorig + f.ylen;
  if (y < f.yorig) y = f.yorig;
  return y;
}

bool inside_frame(float x, float y, const CurveFrame& f) {
  constexpr float slack = 0.003f;
  return x >= f.xorig - slack && x <= f.xorig + f.xlen + slack && y >= f.yorig - slack &&
         y <= f.yorig + f.ylen + slack;
}

bool drawable(float v) { return v != support::end_marker && std::isfinite(v); }

}  // namespace graph
