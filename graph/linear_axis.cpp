#include "graph/linear_axis.hpp"

namespace graph {

void axis(float, float, std::string_view, float, float, float, float, float, float,
          const AxisOptions&) {}

void issubsup(std::string_view, int, std::int32_t& lowered, std::int32_t& raised) {
  lowered = 0;
  raised = 0;
}

}  // namespace graph
