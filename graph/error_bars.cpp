#include "graph/error_bars.hpp"

namespace graph {

ErrorbarCarry errorbar_carry;

void errorbar(std::span<const float>, std::span<const float>, int, std::span<const std::int32_t>,
              int, const CurveFrame&, std::span<const std::int32_t>) {}
void arrowhead(float, float, float, float) {}

}  // namespace graph
