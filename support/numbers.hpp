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

// Integer types whose every value is a 32-bit signed integer.
template <class Int>
concept WithinInt32 = std::integral<Int> &&
                      std::numeric_limits<Int>::min() >= std::numeric_limits<std::int32_t>::min() &&
                      std::numeric_limits<Int>::max() <= std::numeric_limits<std::int32_t>::max();

// Nearest integer (halves away from zero), saturating, NaN -> 0.
template <std::integral Int>
inline Int nint(double x) noexcept {
  return saturate_cast<Int>(std::round(x));
}

// The same for types within 32 bits, without a library call or a branch,
// so that loops over arrays of values vectorise.  Rounding commutes with
// limiting to whole bounds, so x is limited first (NaN to 0); then adding
// the double just below one half, with x's sign, and truncating rounds
// halves away from zero and everything else to nearest (x + 0.5 would carry
// 0.49999999999999994 up to 1).
template <WithinInt32 Int>
inline Int nint(double x) noexcept {
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  constexpr double below_half = 0.49999999999999994;  // 0.5 - 2^-54
  x = x == x ? x : 0.0;
  x = x < lo ? lo : x;
  x = x > hi ? hi : x;
  return static_cast<Int>(static_cast<std::int32_t>(x + std::copysign(below_half, x)));
}

}  // namespace support
