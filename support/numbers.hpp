// Number conversions shared by every subsystem: nearest integer with halves
// away from zero, and a NaN-safe saturating float-to-integer conversion.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace support {

// Nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
inline double round_half_away(double x) noexcept { return std::round(x); }

// Converts x to Int without undefined behaviour: NaN gives 0, values beyond
// the range of Int give its minimum or maximum, others truncate toward zero.
template <std::integral Int>
constexpr Int saturate_cast(double x) noexcept {
  if (std::isnan(x)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (x <= lo) return std::numeric_limits<Int>::min();
  if (x >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(x);
}

// Nearest integer (halves away from zero), saturating, NaN -> 0.
template <std::integral Int>
inline Int nint(double x) noexcept {
  return saturate_cast<Int>(std::round(x));
}

}  // namespace support
