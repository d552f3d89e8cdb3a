// The curve modes of the graph driver that select a drawing routine other
// than the polyline or symbols of `line`.
#pragma once

#include <cstdint>

namespace graph {

inline constexpr std::int32_t mode_error_bars = 997;  // with the next column
inline constexpr std::int32_t mode_stacked = 998;     // histogram, bars stacked
inline constexpr std::int32_t mode_grouped = 999;     // histogram, bars side by side

inline bool is_histogram_mode(std::int32_t mode) noexcept {
  return mode == mode_stacked || mode == mode_grouped;
}

}  // namespace graph
