#include "graph/color_prompts.hpp"

namespace graph {

void color_input(std::int32_t&, std::string_view, std::string_view) {}
void xyplot_f(std::span<std::int32_t>, int, std::span<std::int32_t>) {}

}  // namespace graph
