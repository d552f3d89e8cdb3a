#include "graph/error_bars.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.hpp"
#include "support/value_lists.hpp"

namespace {

using Lines = std::vector<std::string>;
constexpr float mark = support::end_marker;

// A curve and its extents column: x in inches (1 unit an inch), y at half
// an inch a unit on the 6 x 5 inch frame.
struct Pair {
  int nn;
  std::vector<float> x, y;
  std::vector<std::int32_t> npts, ish;

  Pair(const std::vector<float>& px, const std::vector<float>& py, const std::vector<float>& qx,
       const std::vector<float>& qy, std::int32_t code1, std::int32_t code2)
      : nn(static_cast<int>(px.size()) + 4) {
    for (const auto* column : {&px, &qx}) append(x, *column, 1.0f);
    for (const auto* column : {&py, &qy}) append(y, *column, 2.0f);
    npts = {static_cast<std::int32_t>(px.size()), static_cast<std::int32_t>(qx.size())};
    ish = {code1, code2};
  }
  void append(std::vector<float>& to, const std::vector<float>& values, float step) const {
    std::vector<float> column(values);
    column.resize(static_cast<std::size_t>(nn) - 2, 0.0f);
    column.push_back(0.0f);
    column.push_back(step);
    to.insert(to.end(), column.begin(), column.end());
  }
};

class ErrorBars : public graph_test::DrawTest {
 protected:
  Lines draw(const Pair& p, int inc = 1) {
    graph::errorbar(p.x, p.y, p.nn, p.npts, inc, {}, p.ish);
    return drawn();
  }
};

TEST_F(ErrorBars, IncrementVerticalBarWithCaps) {
  EXPECT_EQ(draw(Pair({2}, {5}, {0}, {0.5f}, 100, 100)),
            (Lines{"M 1188 1650", "D 1212 1650", "M 1200 1650", "D 1200 1350", "M 1188 1350",
                   "D 1212 1350"}));
}

TEST_F(ErrorBars, IncrementHorizontalBarWithArrowsPointingOut) {
  EXPECT_EQ(draw(Pair({2}, {5}, {0.3f}, {0}, 102, 2)),
            (Lines{"M 1380 1488", "M 1349 1482", "D 1380 1500", "D 1349 1518", "M 1380 1500",
                   "D 1020 1500", "M 1020 1488", "M 1051 1518", "D 1020 1500", "D 1051 1482"}));
}

TEST_F(ErrorBars, NegativeIncrementPointsTheArrowsInwards) {
  const Lines lines = draw(Pair({2}, {5}, {-0.3f}, {0}, 102, 2));
  // first end at 1.7: its head opens to the left of the tip
  EXPECT_EQ(lines[1], "M 989 1482");
  EXPECT_EQ(lines[2], "D 1020 1500");
  EXPECT_EQ(lines[5], "D 1380 1500");
  EXPECT_EQ(lines[7], "M 1411 1518");
}

TEST_F(ErrorBars, AbsoluteBarCappedAtTheFirstEndOnly) {
  EXPECT_EQ(draw(Pair({1}, {1}, {1}, {3}, 0, 1)),
            (Lines{"M 588 300", "D 612 300", "M 600 300", "D 600 900", "M 588 900"}));
}

TEST_F(ErrorBars, UnknownEndCodeKeepsTheKindOfThePreviousCall) {
  draw(Pair({1}, {1}, {1}, {3}, 2, 2));  // arrows in force
  const Lines lines = draw(Pair({1}, {1}, {1}, {3}, 7, 0));
  // first end still an arrow head (move, three strokes), second a cap
  EXPECT_EQ(lines.size(), 4u + 2u + 2u);
  EXPECT_EQ(lines[2], "D 600 300");
  EXPECT_EQ(lines.back(), "D 612 900");
}

TEST_F(ErrorBars, DirectionCarriesOverWhenNoTestDecides) {
  // vertical from the first point; the second (both ends differ) keeps it
  // but gets no caps
  const Lines lines = draw(Pair({1, 2}, {1, 1}, {1, 3}, {3, 3}, 0, 0));
  EXPECT_EQ(lines.size(), 6u + 6u);
  EXPECT_EQ(lines[6], "M 1200 300");
  EXPECT_EQ(lines[7], "D 1200 300");  // zero cap: drawn where it starts
}

TEST_F(ErrorBars, NoPointsInEitherCurveDrawsNothing) {
  Pair p({1}, {1}, {1}, {3}, 0, 0);
  p.npts[1] = 0;
  EXPECT_EQ(draw(p), Lines{});
  EXPECT_EQ(terminal(), "");  // the coded message texts are not installed here
}

TEST_F(ErrorBars, BarsLeavingTheFrameStopAtItsEdge) {
  // from y 2 to 14 units: 1 .. 7 inches, the frame ends at 5
  const Lines lines = draw(Pair({1}, {2}, {1}, {14}, 1, 1));
  EXPECT_EQ(lines, (Lines{"M 588 600", "M 600 600", "D 600 3000", "M 588 3000"}));
}

TEST_F(ErrorBars, ACapAboveTheFrameIsNotDrawn) {
  // from y 8 to 11 units: 4 .. 5.5 inches, above the 5-inch frame (under
  // the 6 inches of the X axis) the upper cap is left out
  const Lines lines = draw(Pair({1}, {9.5f}, {0}, {1.5f}, 100, 100));
  EXPECT_EQ(lines, (Lines{"M 588 3000", "M 600 3000", "D 600 2400", "M 588 2400", "D 612 2400"}));
}

// An end on the frame's edge is inside: its cap is drawn.
TEST_F(ErrorBars, CapsOnTheFrameEdgeAreDrawn) {
  // from x 4 to 6: the right end on the 6-inch edge
  EXPECT_EQ(draw(Pair({5}, {5}, {1}, {0}, 100, 100)),
            (Lines{"M 3600 1488", "D 3600 1512", "M 3600 1500", "D 2400 1500", "M 2400 1488",
                   "D 2400 1512"}));
  // from y 8 to 10 units: the upper end on the 5-inch edge
  EXPECT_EQ(draw(Pair({1}, {9}, {0}, {1}, 100, 100)),
            (Lines{"M 588 3000", "D 612 3000", "M 600 3000", "D 600 2400", "M 588 2400",
                   "D 612 2400"}));
}

// Mended faults.

TEST_F(ErrorBars, LastCurveWithoutExtentsColumnDrawsNothingAndSaysSo) {
  Pair p({1}, {1}, {1}, {3}, 0, 0);
  p.x.resize(static_cast<std::size_t>(p.nn));
  p.y.resize(static_cast<std::size_t>(p.nn));
  p.npts.resize(1);
  p.ish.resize(1);
  EXPECT_EQ(draw(p), Lines{});
  EXPECT_NE(terminal().find(" ERROR:  Error bars need a column of extents"), std::string::npos);
}

TEST_F(ErrorBars, AnEndAtTheDataOriginStopsNoLaterBar) {
  const Lines absolute = draw(Pair({1, 2}, {1, 1}, {0, 2}, {0, 3}, 1, 1));
  EXPECT_EQ(absolute, (Lines{"M 600 300", "M 600 300", "D 0 0", "M 0 0", "M 1188 300",
                             "M 1200 300", "D 1200 900", "M 1188 900"}));
  // a value equal to its increment: the lower end at exactly 0
  const Lines increment = draw(Pair({1, 2}, {2, 2}, {0, 0}, {2, 1}, 101, 1));
  EXPECT_EQ(increment.size(), 8u);
  EXPECT_EQ(increment[2], "D 600 0");
  EXPECT_EQ(increment[6], "D 1200 300");
}

TEST_F(ErrorBars, BothIncrementsZeroDrawNothing) {
  EXPECT_EQ(draw(Pair({1, 2}, {2, 2}, {0, 0}, {0, 1}, 100, 100)),
            (Lines{"M 1188 900", "D 1212 900", "M 1200 900", "D 1200 300", "M 1188 300",
                   "D 1212 300"}));
}

TEST_F(ErrorBars, MarkedAndNonFinitePointsAreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Lines lines =
      draw(Pair({1, nan, 3, 4, 5}, {1, 1, mark, 1, 1}, {0, 0, 0, inf, 0}, {1, 1, 1, 1, 1}, 101, 1));
  EXPECT_EQ(lines.size(), 2u * 4u);
  EXPECT_EQ(lines[0], "M 588 600");
  EXPECT_EQ(lines[4], "M 2988 600");
}

TEST_F(ErrorBars, StepBelowOneIsTakenAsOneAndOnlyRowsBothHoldAreUsed) {
  Pair p({1, 2, 3}, {1, 1, 1}, {0, 0}, {1, 1}, 101, 1);
  EXPECT_EQ(draw(p, 0).size(), 2u * 4u);   // rows 1 and 2: the third has no extent
  EXPECT_EQ(draw(p, -4).size(), 2u * 4u);
  EXPECT_EQ(draw(p, 2).size(), 4u);
  // Extents beyond the extents column's own count are not used either.
  Pair q({1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 101, 1);
  q.npts[1] = 2;
  EXPECT_EQ(draw(q).size(), 2u * 4u);
}

TEST_F(ErrorBars, ArrowHeadStrokes) {
  graph::arrowhead(1, 1, 90, 0.06f);
  EXPECT_EQ(drawn(), (Lines{"M 618 569", "D 600 600", "D 582 569"}));
}

}  // namespace
