// Whole powers in the arithmetic of their type, by repeated squaring and,
// for a negative exponent, the reciprocal of the positive power: the
// rounding the axis routines' values have always had.  A power beyond the
// type's range gives infinity (or, negative, 0).
#pragma once

namespace graph {

template <typename Real>
Real powi(Real base, int exponent) noexcept {
  unsigned n = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
  Real result = (n % 2u) != 0u ? base : Real{1};
  while ((n >>= 1u) != 0u) {
    base = base * base;
    if ((n % 2u) != 0u) result = result * base;
  }
  return exponent < 0 ? Real{1} / result : result;
}

}  // namespace graph
