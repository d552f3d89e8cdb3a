#include "graph/curves.hpp"

namespace graph {

void line(std::span<const float>, std::span<const float>, int, int, int, const CurveFrame&,
          std::int32_t, std::int32_t, float) {}
void line_symbl(std::span<const float>, std::span<const float>, int, int, int, const CurveFrame&,
                std::int32_t, std::int32_t, float, std::span<const SymbolOverride>, int) {}
void line_symbl2(std::span<const float>, std::span<const float>, int, int, int,
                 const CurveFrame&, std::int32_t, std::int32_t, float, std::span<std::int32_t>,
                 std::span<const SymbolOverride>, int) {}
float to_inches_x(float, float, float, const CurveFrame&) { return 0.0f; }
float to_inches_y(float, float, float, const CurveFrame&) { return 0.0f; }

}  // namespace graph
