// End markers of value lists.
#include "support/value_lists.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

TEST(EndMarkers, HaveTheirBitPatterns) {
  float x = 0;
  // setend and isetend store the marker bit patterns, and the 16-bit marker is the smallest int16.
  support::setend(x);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(x), 0xFF7FFFFFU);
  std::int32_t i = 0;
  support::isetend(i);
  EXPECT_EQ(static_cast<std::uint32_t>(i), 0x80000000U);
  EXPECT_EQ(support::int16_end_marker, -32768);
}

TEST(EndMarkers, AreComparedAsValues) {
  // endlin compares float values: only the marker value counts, and infinity and NaN are not
  // markers.
  EXPECT_EQ(support::endlin(-3.4028235E38F), 1);
  EXPECT_EQ(support::endlin(-std::numeric_limits<float>::infinity()), 0);
  EXPECT_EQ(support::endlin(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(support::endlin(0.0F), 0);
  EXPECT_EQ(support::iendlin(-2147483647), 0);
  EXPECT_EQ(support::iendlin(std::numeric_limits<std::int32_t>::min()), 1);
}

// nel counts the leading elements before the first marker, limited by nmax and by the array size;
// an nmax of zero or less gives 0.
TEST(EndMarkers, CountsStopAtTheFirstMarkerOrNmax) {
  const float m = support::end_marker;
  const std::array<float, 4> a{1, 2, m, 4};
  EXPECT_EQ(support::nel(a, 4), 2);
  EXPECT_EQ(support::nel(a, 1), 1);
  EXPECT_EQ(support::nel(a, 0), 0);
  EXPECT_EQ(support::nel(a, -3), 0);
  EXPECT_EQ(support::nel(std::array<float, 2>{m, 1}, 2), 0);
  EXPECT_EQ(support::nel(std::array<float, 3>{1, 2, 3}, 3), 3);
  EXPECT_EQ(support::nel(std::array<float, 3>{1, 2, 3}, 99), 3);  // never beyond the array

  const std::int32_t im = support::int_end_marker;
  EXPECT_EQ(support::inel(std::array<std::int32_t, 3>{5, im, 7}, 3), 1);
  EXPECT_EQ(support::inel(std::array<std::int32_t, 3>{im, 1, 2}, 3), 0);
  EXPECT_EQ(support::inel(std::array<std::int32_t, 3>{1, 2, 3}, 3), 3);
}

TEST(EndMarkers, SixtyFourBitListsAreMarkedInTheirFirstHalf) {
  std::array<double, 3> a{1.5, 2.5, 0.0};
  // Only the first four bytes of a double hold the marker; the 0x5A fill shows the other four stay
  // as they were.
  std::memset(&a[2], 0x5A, sizeof a[2]);
  support::setend_first_half(a[2]);
  EXPECT_TRUE(support::is_end_marker_first_half(a[2]));
  unsigned char tail[4];
  std::memcpy(tail, reinterpret_cast<const unsigned char*>(&a[2]) + 4, 4);
  EXPECT_EQ(tail[0], 0x5A);
  // neld stops at a[2] because its first half holds the marker pattern.
  EXPECT_EQ(support::neld(a, 3), 2);
  EXPECT_EQ(support::neld(a, 1), 1);
  // A 64-bit value equal to the marker is not a marker: only the pattern of
  // the first four bytes counts.
  EXPECT_EQ(support::neld(std::array<double, 1>{-3.4028234663852886e38}, 1), 1);
}

}  // namespace
