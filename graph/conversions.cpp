// Cursor positions to data values and data values to pen positions.

#include "graph/conversions.hpp"

#include <cstddef>

namespace graph {

// With L 5, N 10, D 1, V0 0, F 0 and origin 1: position 2 gives 2, or 8 when inverted, because (5
// + 1) - 2 = 4.
float cursor_to_data(float position, float origin, const AxisScale& scale, bool inverted) {
  const float D = scale.step;
  const float from_start = inverted ? (scale.length + origin) - position : position - origin;
  return (from_start * D * scale.intervals) / scale.length + scale.first - scale.lead_in * D;
}

// The inverse of `cursor_to_data` without the origin: the result is measured from the axis start.
float data_to_page(float value, const AxisScale& scale, bool inverted) {
  const float D = scale.step;
  const float p =
      (((value - scale.first) + scale.lead_in * D) * scale.length / D) / scale.intervals;
  return inverted ? scale.length - p : p;
}

namespace {

float origin_of(Axis a) { return a == x_axis ? origin_x : origin_y; }

// The scales live in the shared `xyplot_facts`, indexed by axis, so they must be set for the
// current page before any conversion.
const AxisScale& scale_of(Axis a) { return xyplot_facts.scale[static_cast<std::size_t>(a)]; }

}  // namespace

float cursor_to_data(float position, Axis a, const Call& call) {
  return cursor_to_data(position, origin_of(a), scale_of(a), call.inverted(a));
}

float data_to_page(float value, Axis a, const Call& call) {
  return data_to_page(value, scale_of(a), call.inverted(a));
}

}  // namespace graph
