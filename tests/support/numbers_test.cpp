// nint and saturate_cast: the nearest integer, halves away from zero,
// limited to the type's range, NaN as 0.
#include "support/numbers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// Sanitizer builds run a sample of the sweeps below (every value is still
// of every class; there are just fewer of them).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr std::uint64_t thinning = 2;
#else
constexpr std::uint64_t thinning = 1;
#endif

// nint's definition, spelled with the library's rounding.
template <class Int>
Int reference(double x) {
  return support::saturate_cast<Int>(std::round(x));
}

// Counts the inputs whose nint differs from the reference; prints the first
// few.
struct Mismatches {
  std::uint64_t count = 0;
  template <class Int>
  void check(double x) {
    const Int got = support::nint<Int>(x);
    const Int want = reference<Int>(x);
    if (got == want) return;
    if (++count <= 5)
      ADD_FAILURE() << "nint<" << sizeof(Int) * 8 << (std::is_signed_v<Int> ? "-bit signed" : "-bit unsigned")
                    << ">(" << std::hexfloat << x << ") = " << std::dec << +got << ", expected " << +want;
  }
  void check_all(double x) {
    check<std::uint8_t>(x);
    check<std::int8_t>(x);
    check<std::int16_t>(x);
    check<std::uint16_t>(x);
    check<std::int32_t>(x);
  }
};

TEST(Nint, HalvesGoAwayFromZeroAndLimitsSaturate) {
  EXPECT_EQ(support::nint<std::int32_t>(2.5), 3);
  EXPECT_EQ(support::nint<std::int32_t>(-2.5), -3);
  EXPECT_EQ(support::nint<std::int32_t>(0.49999999999999994), 0);
  EXPECT_EQ(support::nint<std::int32_t>(-0.49999999999999994), 0);
  EXPECT_EQ(support::nint<std::int32_t>(2147483646.5), 2147483647);
  EXPECT_EQ(support::nint<std::int32_t>(-2147483647.5), -2147483647 - 1);
  EXPECT_EQ(support::nint<std::int32_t>(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(support::nint<std::int16_t>(-std::numeric_limits<double>::infinity()), -32768);
  EXPECT_EQ(support::nint<std::uint8_t>(255.5), 255);
  EXPECT_EQ(support::nint<std::uint8_t>(-0.5), 0);
  EXPECT_EQ(support::nint<std::uint8_t>(-0.0), 0);
  EXPECT_EQ(support::nint<std::int64_t>(-2.5), -3);
}

// Every class of double: zeros, subnormals, NaNs of several payloads and
// signs, infinities, the largest values, and the neighbours of every half
// and every whole number near zero and near each type's limits.
TEST(Nint, SpecialValuesAndNeighboursOfHalvesMatchTheDefinition) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::vector<double> seeds = {0.0,
                               -0.0,
                               inf,
                               -inf,
                               std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::signaling_NaN(),
                               std::bit_cast<double>(0x7FF0000000000001ull),
                               std::bit_cast<double>(0xFFF8DEADBEEF0001ull),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               4503599627370496.0,  // 2^52: every double from here on is whole
                               -4503599627370496.0,
                               9007199254740993.0};
  const double limits[] = {0, 127, -128, 255, 32767, -32768, 65535, 2147483647.0, -2147483648.0};
  for (double limit : limits)
    for (int k = -40; k <= 40; ++k) {
      seeds.push_back(limit + k);
      seeds.push_back(limit + k + 0.5);
      seeds.push_back(limit + k + 0.25);
    }
  Mismatches m;
  for (double seed : seeds) {
    double up = seed, down = seed;
    for (int step = 0; step < 64; ++step) {  // the 64 doubles on each side
      m.check_all(up);
      m.check_all(down);
      up = std::nextafter(up, inf);
      down = std::nextafter(down, -inf);
    }
  }
  EXPECT_EQ(m.count, 0u);
}

// Every 61st float bit pattern (about 70 million: all exponents, both
// signs, NaNs and infinities), as the float writers pass them.
TEST(Nint, SweepOfFloatBitPatternsMatchesTheDefinition) {
  Mismatches m;
  const std::uint64_t stride = 61 * thinning;
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += stride)
    m.check_all(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
  EXPECT_EQ(m.count, 0u);
}

// Random doubles: uniform bit patterns (every class), and values spread
// over each type's range and a little beyond, with fractions of every kind.
TEST(Nint, RandomDoublesMatchTheDefinition) {
  std::mt19937_64 gen(20261212);
  Mismatches m;
  const std::uint64_t n = 8'000'000 / thinning;
  for (std::uint64_t i = 0; i < n; ++i) m.check_all(std::bit_cast<double>(gen()));
  std::uniform_real_distribution<double> near_int32(-2147483660.0, 2147483660.0);
  std::uniform_real_distribution<double> near_int16(-32800.0, 65600.0);
  std::uniform_real_distribution<double> small(-300.0, 300.0);
  for (std::uint64_t i = 0; i < n; ++i) {
    m.check_all(near_int32(gen));
    m.check_all(near_int16(gen));
    m.check_all(small(gen));
    // A whole number plus a half or its neighbours.
    const double whole = std::round(near_int32(gen));
    m.check_all(whole + 0.5);
    m.check_all(std::nextafter(whole + 0.5, 0.0));
    m.check_all(std::nextafter(whole - 0.5, 0.0));
  }
  EXPECT_EQ(m.count, 0u);
}

}  // namespace
