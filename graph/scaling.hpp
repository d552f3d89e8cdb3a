// Axis scaling: the rounded first value and step that put every drawn value
// of one axis onto a given number of intervals, the coded manual interval
// count, and the next higher integer.  All in 32-bit floating point.
#pragma once

#include <cstdint>
#include <span>

namespace graph {

// Scans the curves of one axis and writes the first value into element
// ndim - 1 and the step into element ndim of `data` (rows counted from 1,
// column 1).  `data` holds nplot columns of ndim values (column-major) and
// is never read or written outside its span; `npts`, `mode`, `ish` and
// `icolor` hold one word per curve.  axis_flag 0 scales an abscissa, any
// other value an ordinate (where stacked histograms add up).  End markers
// and non-finite values do not count; every point counts, whatever `inc`
// (the point step of the drawing) is.  The interval count is taken as 1
// when below 1 or not a number.
void scale_axis(std::span<float> data, int ndim, int nplot, std::span<const std::int32_t> npts,
                float intervals, int inc, std::span<const std::int32_t> mode,
                std::span<const std::int32_t> ish, std::span<const std::int32_t> icolor,
                int axis_flag);

// The coded interval count n.aabb: total = n + aa/100 + bb/100 intervals
// along the axis, lead_in = aa/100 of an interval before the first tick.
struct IntervalCount {
  float total = 0.0f;
  float lead_in = 0.0f;
};
IntervalCount decode_intervals(float code);

// The smallest integer not below x.
std::int32_t nhint(float x);

}  // namespace graph
