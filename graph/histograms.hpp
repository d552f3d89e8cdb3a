// Histograms: every curve of mode 998 (stacked) or 999 (grouped) of a page
// as bars, filled first, then outlined.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "graph/curves.hpp"

namespace graph {

inline constexpr int histogram_list_size = 50;

// Named global record: the histogram curves of the last call (numbers from
// 1, increasing), ended by the integer end marker when fewer than 50.
struct PlotScratchBlock {
  std::array<std::int32_t, histogram_list_size> list{};
};
extern PlotScratchBlock plot_scratch_block;

// The half-width carried from point to point, and from call to call (a
// curve of one point takes the last one worked out).
struct HistogramCarry {
  float half_width = 0.0f;
};
extern HistogramCarry histogram_carry;

// x and y are the driver's whole arrays (nplot columns of nn values); the
// per-curve spans hold nplot words each.  Rows ifirst, ifirst + inc, ...
// npts rows counted from ifirst.
void histogram(std::span<const float> x, std::span<const float> y, int nn, int nplot, int ifirst,
               std::span<const std::int32_t> npts, std::span<const std::int32_t> style,
               std::span<const std::int32_t> inc, std::span<const std::int32_t> mode,
               std::span<const std::int32_t> ish, std::span<const std::int32_t> icolor,
               const CurveFrame& frame);

}  // namespace graph
