#include "graph/scaling.hpp"

namespace graph {

void scale_axis(std::span<float>, int, int, std::span<const std::int32_t>, float, int,
                std::span<const std::int32_t>, std::span<const std::int32_t>,
                std::span<const std::int32_t>, int) {}

IntervalCount decode_intervals(float code) { return {code, 0.0f}; }

std::int32_t nhint(float) { return 0; }

}  // namespace graph
