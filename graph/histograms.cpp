#include "graph/histograms.hpp"

namespace graph {

PlotScratchBlock plot_scratch_block;
HistogramCarry histogram_carry;

void histogram(std::span<const float>, std::span<const float>, int, int, int,
               std::span<const std::int32_t>, std::span<const std::int32_t>,
               std::span<const std::int32_t>, std::span<const std::int32_t>,
               std::span<const std::int32_t>, std::span<const std::int32_t>, const CurveFrame&) {}

}  // namespace graph
