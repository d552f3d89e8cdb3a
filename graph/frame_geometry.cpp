#include "graph/frame_geometry.hpp"

#include <cmath>

#include "support/value_lists.hpp"

namespace graph {

namespace {

// Data per inch; a step whose axis spans more than the 32-bit range (a
// scale near the float limit) is multiplied out in double.
float per_inch(float step, float intervals, float length) {
  const float d = step * intervals / length;
  if (std::isfinite(d) || !std::isfinite(step)) return d;
  return static_cast<float>(static_cast<double>(step) * intervals / length);
}

}  // namespace

CurveScale curve_scale(std::span<const float> x, std::span<const float> y, int nn,
                       const CurveFrame& frame) {
  const auto first = static_cast<std::size_t>(nn) - 2;
  const auto step = static_cast<std::size_t>(nn) - 1;
  return {x[first], per_inch(x[step], frame.xintv, frame.xlen), y[first],
          per_inch(y[step], frame.yintv, frame.ylen)};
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

namespace {

// Inches along an axis from the distance to its first value.  A distance
// beyond the 32-bit range (values near the float limit on either side of
// the first value) is worked out in double: the inches themselves are small.
template <typename Offset>
float along(float value, float first, float per_inch, float length, float intervals, float lead_in,
            bool inverted, float origin, Offset&& offset_inches) {
  const float offset = value - first;
  if (std::isfinite(offset) || !std::isfinite(value) || !std::isfinite(first))
    return offset_inches(offset);
  const double inches = (static_cast<double>(value) - first) / per_inch;
  const double lead = static_cast<double>(lead_in) * length / intervals;
  return static_cast<float>(inverted ? length - inches + origin - lead : inches + origin + lead);
}

}  // namespace

float to_inches_x(float value, const CurveScale& s, const CurveFrame& f) {
  return along(value, s.fx, s.dxi, f.xlen, f.xintv, f.xlead, f.invert_x, f.xorig,
               [&](float offset) { return offset_inches_x(offset, s, f); });
}

float to_inches_y(float value, const CurveScale& s, const CurveFrame& f) {
  return along(value, s.fy, s.dyi, f.ylen, f.yintv, f.ylead, f.invert_y, f.yorig,
               [&](float offset) { return offset_inches_y(offset, s, f); });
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
