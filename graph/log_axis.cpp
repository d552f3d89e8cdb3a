#include "graph/log_axis.hpp"

namespace graph {

float alogdecode(float) { return 0.0f; }
float alogcode(float, int) { return 0.0f; }
float alogdeccode(float, float, int) { return 0.0f; }
void alogaxis(float, float, std::string_view, float, float, float, float, const AxisOptions&) {}

}  // namespace graph
