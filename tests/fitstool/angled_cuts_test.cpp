// The geometry of cuts at an angle: directions in degrees, the ends of a
// cut in the map (compared with shortening one pixel at a time wherever
// that ends), and the window that holds the cut.
#include "fitstool/angled_cuts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <random>

namespace {

using fitstool::CutEnds;
using fitstool::Direction;
using fitstool::MapExtent;

TEST(Direction, ExactAtEveryMultipleOfNinety) {
  struct Case {
    float degrees, cos, sin;
  };
  const Case cases[] = {{0, 1, 0},   {90, 0, 1},   {180, -1, 0}, {270, 0, -1},
                        {360, 1, 0}, {-90, 0, -1}, {450, 0, 1},  {-180, -1, 0},
                        {720, 1, 0}, {-270, 0, 1}, {3600, 1, 0}, {-630, 0, 1}};
  for (const auto& c : cases) {
    const Direction d = fitstool::direction_of(c.degrees);
    EXPECT_EQ(d.cos, c.cos) << c.degrees;
    EXPECT_EQ(d.sin, c.sin) << c.degrees;
  }
}

TEST(Direction, OtherAnglesRoundedFromDoublePrecision) {
  for (const float deg : {45.0F, 30.0F, 1.0e-3F, 89.999F, 135.0F, -45.0F, 400.0F, 1000.5F}) {
    double r = std::fmod(static_cast<double>(deg), 360.0);
    if (r < 0) r += 360.0;
    const double rad = r * std::numbers::pi / 180.0;
    const Direction d = fitstool::direction_of(deg);
    EXPECT_EQ(d.cos, static_cast<float>(std::cos(rad))) << deg;
    EXPECT_EQ(d.sin, static_cast<float>(std::sin(rad))) << deg;
  }
}

// The shortening as a loop: each half loses one pixel a turn until its end
// lies in the map; nothing when it has not ended after `turns` turns.
std::optional<CutEnds> shortened_one_at_a_time(float cx, float cy, float length, Direction d,
                                               const MapExtent& map, int turns) {
  CutEnds e;
  float hb = 0.5F * length;
  int n = 0;
  for (;; ++n) {
    if (n > turns) return std::nullopt;
    e.x1 = cx - d.cos * hb;
    e.y1 = cy - d.sin * hb;
    if (fitstool::in_map(e.x1, e.y1, map)) break;
    hb = hb - 1.0F;
  }
  float hf = 0.5F * length;
  for (n = 0;; ++n) {
    if (n > turns) return std::nullopt;
    e.x2 = cx + d.cos * hf;
    e.y2 = cy + d.sin * hf;
    if (fitstool::in_map(e.x2, e.y2, map)) break;
    hf = hf - 1.0F;
  }
  e.back = hb;
  e.forward = hf;
  return e;
}

void expect_same(const CutEnds& a, const CutEnds& b) {
  EXPECT_EQ(a.back, b.back);
  EXPECT_EQ(a.forward, b.forward);
  EXPECT_EQ(a.x1, b.x1);
  EXPECT_EQ(a.y1, b.y1);
  EXPECT_EQ(a.x2, b.x2);
  EXPECT_EQ(a.y2, b.y2);
}

TEST(CutEnds, CutWithinTheMapKeepsItsLength) {
  const CutEnds e = fitstool::cut_ends(50.5F, 50.5F, 10.0F, fitstool::direction_of(0), {100, 100});
  EXPECT_EQ(e.back, 5.0F);
  EXPECT_EQ(e.forward, 5.0F);
  EXPECT_EQ(e.x1, 45.5F);
  EXPECT_EQ(e.y1, 50.5F);
  EXPECT_EQ(e.x2, 55.5F);
  EXPECT_EQ(e.y2, 50.5F);
}

TEST(CutEnds, LongCutIsShortenedByWholePixelsAtEachEnd) {
  const Direction d = fitstool::direction_of(45);
  const CutEnds e = fitstool::cut_ends(50.5F, 50.5F, 1000.0F, d, {100, 100});
  EXPECT_TRUE(fitstool::in_map(e.x1, e.y1, {100, 100}));
  EXPECT_TRUE(fitstool::in_map(e.x2, e.y2, {100, 100}));
  // 500 - k with k whole; one more pixel would leave the map.
  EXPECT_EQ(e.back, 500.0F - std::floor(500.0F - e.back));
  EXPECT_FALSE(
      fitstool::in_map(50.5F - d.cos * (e.back + 1), 50.5F - d.sin * (e.back + 1), {100, 100}));
  EXPECT_EQ(e.back, 70.0F);  // 49.5 * sqrt(2) = 70.004: the end at 1.00...
  const auto loop = shortened_one_at_a_time(50.5F, 50.5F, 1000.0F, d, {100, 100}, 10000);
  ASSERT_TRUE(loop.has_value());
  expect_same(e, *loop);
}

// Lengths far beyond the map, up to where 32-bit ends can no longer be
// told from the centre, give the cut across the map, as a length just
// beyond it does (halves of 1E30 and 2E7 are whole numbers; 4000.5 is not).
TEST(CutEnds, LengthsFarBeyondTheMapGiveTheCutAcrossIt) {
  const MapExtent map{100, 60};
  for (const float angle : {0.0F, 30.0F, 90.0F, 135.0F}) {
    const Direction d = fitstool::direction_of(angle);
    const CutEnds near = fitstool::cut_ends(50.5F, 30.5F, 400.0F, d, map);
    for (const float length : {1.0e30F, 3.0e38F, 2.0e7F, 16777216.0F}) {
      SCOPED_TRACE(testing::Message() << "angle " << angle << " length " << length);
      expect_same(fitstool::cut_ends(50.5F, 30.5F, length, d, map), near);
    }
    SCOPED_TRACE(testing::Message() << "angle " << angle << " length 4000.5");
    const auto loop = shortened_one_at_a_time(50.5F, 30.5F, 4000.5F, d, map, 10000);
    ASSERT_TRUE(loop.has_value());
    expect_same(fitstool::cut_ends(50.5F, 30.5F, 4000.5F, d, map), *loop);
    EXPECT_GT(near.back + near.forward, 50.0F);
  }
}

TEST(CutEnds, SameAsShorteningOnePixelAtATimeOverSeededCuts) {
  std::mt19937 random(20261212);
  std::uniform_real_distribution<float> unit(0.0F, 1.0F);
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    const MapExtent map{1 + static_cast<std::int32_t>(random() % 300),
                        1 + static_cast<std::int32_t>(random() % 300)};
    const float cx = 1.0F + unit(random) * static_cast<float>(map.columns);
    const float cy = 1.0F + unit(random) * static_cast<float>(map.rows);
    if (!fitstool::in_map(cx, cy, map)) continue;
    // Whole, half and odd angles, multiples of 90 among them.
    float angle = 0;
    switch (random() % 3) {
      case 0:
        angle = static_cast<float>(static_cast<int>(random() % 16) * 45 - 360);
        break;
      case 1:
        angle = unit(random) * 720.0F - 360.0F;
        break;
      default:
        angle = static_cast<float>(random() % 360) + 0.5F;
        break;
    }
    float length = 0;
    switch (random() % 3) {
      case 0:
        length = static_cast<float>(random() % 20);
        break;
      case 1:
        length = unit(random) * 600.0F;
        break;
      default:
        length = unit(random) * 5.0e4F;
        break;
    }
    const Direction d = fitstool::direction_of(angle);
    const auto loop = shortened_one_at_a_time(cx, cy, length, d, map, 60000);
    if (!loop) continue;  // the loop never ends: nothing to compare with
    SCOPED_TRACE(testing::Message() << "map " << map.columns << "x" << map.rows << " centre " << cx
                                    << "," << cy << " angle " << angle << " length " << length);
    expect_same(fitstool::cut_ends(cx, cy, length, d, map), *loop);
    ++compared;
    if (HasFailure()) break;
  }
  EXPECT_GT(compared, 15000);
}

// Cuts that shortening one pixel at a time never finishes: the ends are
// still found, in the map.
TEST(CutEnds, EndsFoundWhereShorteningOnePixelAtATimeNeverEnds) {
  struct Case {
    MapExtent map;
    float cx, cy, angle, length;
  };
  const Case cases[] = {
      // A half-length above 2^25: one pixel less leaves it unchanged.
      {{100, 100}, 50.5F, 50.5F, 30.0F, 1.0e8F},
      {{100, 100}, 1.0F, 100.999F, 0.0F, 3.5e7F},
      // A 1 x 1 map at 45 degrees near two opposite corners: no whole
      // number of pixels puts the end in the map.
      {{1, 1}, 1.1F, 1.9F, 45.0F, 1.0F},
  };
  for (const auto& c : cases) {
    const Direction d = fitstool::direction_of(c.angle);
    EXPECT_FALSE(shortened_one_at_a_time(c.cx, c.cy, c.length, d, c.map, 100000).has_value());
    const CutEnds e = fitstool::cut_ends(c.cx, c.cy, c.length, d, c.map);
    EXPECT_TRUE(fitstool::in_map(e.x1, e.y1, c.map)) << c.length;
    EXPECT_TRUE(fitstool::in_map(e.x2, e.y2, c.map)) << c.length;
    EXPECT_GE(e.back + e.forward, 0.0F);
  }
}

TEST(CutEnds, RightAnglesThroughAPixelEdgeStayInOneColumnOrRow) {
  const MapExtent map{200, 80};
  for (const float angle : {90.0F, 270.0F}) {
    const CutEnds e =
        fitstool::cut_ends(100.0F, 40.0F, 1000.0F, fitstool::direction_of(angle), map);
    EXPECT_EQ(e.x1, 100.0F);
    EXPECT_EQ(e.x2, 100.0F);
    EXPECT_EQ(e.back + e.forward, 79.0F) << angle;
    const auto w = fitstool::cut_window(e.x1, e.y1, e.x2, e.y2, map);
    EXPECT_EQ(w.first_column, 100);
    EXPECT_EQ(w.last_column, 100);
    EXPECT_EQ(w.first_row, 1);
    EXPECT_EQ(w.last_row, 80);
  }
  const CutEnds e = fitstool::cut_ends(100.0F, 40.0F, 1000.0F, fitstool::direction_of(180), map);
  EXPECT_EQ(e.y1, 40.0F);
  EXPECT_EQ(e.y2, 40.0F);
  EXPECT_EQ(e.back + e.forward, 199.0F);
}

TEST(CutWindow, CoversBothEndsWithinTheMap) {
  const auto w = fitstool::cut_window(55.5F, 3.2F, 45.5F, 1.0F, {100, 100});
  EXPECT_EQ(w.first_column, 45);
  EXPECT_EQ(w.last_column, 55);
  EXPECT_EQ(w.first_row, 1);
  EXPECT_EQ(w.last_row, 3);
  EXPECT_EQ(w.columns(), 11);
  EXPECT_EQ(w.rows(), 3);
  const auto edge = fitstool::cut_window(1.0F, 1.0F, 100.99F, 100.99F, {100, 100});
  EXPECT_EQ(edge.last_column, 100);
  EXPECT_EQ(edge.last_row, 100);
}

}  // namespace
