/*
 * Checks graph::line and the symbol-override variants against the drawing they record. Each test
 * builds a Curve, draws it through the Curves fixture and compares the recorded lines with
 * expected move (M), draw (D), symbol (S, SJ) and text (T) entries. Positions come out at 600
 * device units per inch, so on the default scale of one unit per inch from 0, the value 1 lands at
 * 600 and the 6 x 5 inch frame ends at 3600 by 3000.
 */
#include "graph/curves.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.hpp"
#include "support/value_lists.hpp"

namespace {

using Lines = std::vector<std::string>;
// A Y value equal to this marker skips its point, and the line joins its neighbours directly.
constexpr float mark = support::end_marker;
const float nan = std::numeric_limits<float>::quiet_NaN();

// One curve's columns: the points, then two spare rows and the scale (first
// value 0 and one unit per inch on the 6 x 5 inch frame unless given).
struct Curve {
  // Each column holds npts points, two zero spare rows, the scale's first value, then units per
  // inch.
  std::vector<float> x, y;
  int nn = 0;
  int npts = 0;

  Curve(const std::vector<float>& xs, const std::vector<float>& ys, float dx = 6.0f,
        float dy = 5.0f, float fx = 0.0f, float fy = 0.0f)
      : x(xs), y(ys), npts(static_cast<int>(xs.size())) {
    // The spare rows stay zero; NoRowBeyondThePointCount shows them drawn at the origin when npts
    // runs past the points.
    x.resize(x.size() + 2, 0.0f);
    y.resize(y.size() + 2, 0.0f);
    x.push_back(fx);
    // A span of dx over the 6 inch axis gives dx / 6 units per inch, for example 6 * 0.4 / 6 =
    // 0.4.
    x.push_back(dx / 6.0f);
    y.push_back(fy);
    y.push_back(dy / 5.0f);
    nn = static_cast<int>(x.size());
  }
};

class Curves : public graph_test::DrawTest {
 protected:
  Lines draw(const Curve& c, std::int32_t mode = 0, std::int32_t ish = 1, int inc = 1,
             const graph::CurveFrame& frame = {}) {
    // 0.14 is the symbol height in inches, which appears as 84 (0.14 * 600) in every S, SJ and T
    // entry.
    graph::line(c.x, c.y, c.nn, c.npts, inc, frame, mode, ish, 0.14f);
    return drawn();
  }
};

// X 2 gives (2 - 0.8) / 0.4 = 3 inches = 1800; Y 20 gives (20 - 10) / 4 = 2.5 inches = 1500.
TEST_F(Curves, ThreePointPageExample) {
  // automatic scales: X from 0.8 by 0.4, Y from 10 by 4
  EXPECT_EQ(draw(Curve({1, 2, 3}, {10, 20, 30}, 6 * 0.4f, 5 * 4.0f, 0.8f, 10.0f)),
            (Lines{"M 300 0", "D 1800 1500", "D 3300 3000"}));
}

TEST_F(Curves, MarkedPointMakesNoGap) {
  EXPECT_EQ(draw(Curve({1, 2, 3, 4}, {1, mark, 3, 4})),
            (Lines{"M 600 600", "D 1800 1800", "D 2400 2400"}));
}

TEST_F(Curves, SegmentsIntoAndOutOfAPointOutsideAreDropped) {
  // Y 100 is clamped to the top edge, 3000, and both segments touching it become moves.
  EXPECT_EQ(draw(Curve({1, 2, 3}, {1, 100, 3})),
            (Lines{"M 600 600", "M 1200 3000", "M 1800 1800"}));
}

TEST_F(Curves, FirstPointOutsideIsJoinedFromItsClampedPosition) {
  EXPECT_EQ(draw(Curve({1, 2}, {100, 2})), (Lines{"M 600 3000", "D 1200 1200"}));
}

TEST_F(Curves, APointJustBeyondTheEdgeCountsAsInside) {
  // 6.002 inches rounds to 3601, just past 3600, yet the segment is still drawn with D.
  EXPECT_EQ(draw(Curve({1, 6.002f}, {1, 1})), (Lines{"M 600 600", "D 3601 600"}));
}

TEST_F(Curves, SymbolsAtEveryThirdDrawablePoint) {
  std::vector<float> xs, ys;
  for (int i = 1; i <= 10; ++i) {
    xs.push_back(0.5f * static_cast<float>(i));
    ys.push_back(1);
  }
  // With mode 3, points 3, 6 and 9 (X 1.5, 3, 4.5) get symbols. A positive mode records SJ entries
  // and a negative one records S, and neither draws segments here.
  EXPECT_EQ(draw(Curve(xs, ys), 3), (Lines{"M 300 600", "SJ 900 600 84 0 1", "SJ 1800 600 84 0 1",
                                           "SJ 2700 600 84 0 1"}));
  EXPECT_EQ(draw(Curve(xs, ys), -3),
            (Lines{"M 300 600", "S 900 600 84 0 1", "S 1800 600 84 0 1", "S 2700 600 84 0 1"}));
}

TEST_F(Curves, CharacterInsteadOfMarkerAndHighBitsIgnored) {
  // 'A' centred: (1 - 0.2857 * 0.14, 1 - 0.07) inches
  EXPECT_EQ(draw(Curve({1}, {1}), 1, 0x4101), (Lines{"M 600 600", "T 576 558 84 0 'A'"}));
  // Only the low 16 bits count: 0x2A0001 leaves 0x0001, a plain symbol 1. In 0x4101 the byte above
  // the low one is nonzero and gives a character.
  EXPECT_EQ(draw(Curve({1}, {1}), 1, 0x2A0001), (Lines{"M 600 600", "SJ 600 600 84 0 1"}));
}

TEST_F(Curves, InvertedXPutsTheFirstValueAtTheFarEnd) {
  graph::CurveFrame frame;
  frame.invert_x = true;
  // X 0 sits at the far end, 3600, and X 1 one inch in from it at 3000.
  EXPECT_EQ(draw(Curve({0, 1}, {1, 1}), 0, 1, 1, frame), (Lines{"M 3600 600", "D 3000 600"}));
}

TEST_F(Curves, LeadInShiftsThePoints) {
  graph::CurveFrame frame;
  frame.xintv = 6.25f;
  frame.xlead = 0.25f;
  frame.xlen = 6.25f;
  // 1 unit per inch: X 1 at 1 + 0.25 inch
  EXPECT_EQ(draw(Curve({1}, {1}), 0, 1, 1, frame), (Lines{"M 750 600"}));
}

TEST_F(Curves, OverrideTableGivesPointsTheirOwnCodes) {
  std::vector<float> xs, ys;
  for (int i = 1; i <= 8; ++i) {
    xs.push_back(0.5f * static_cast<float>(i));
    ys.push_back(1);
  }
  const Curve c(xs, ys);
  std::vector<graph::SymbolOverride> table(100);
  // Fields as these tests use them: curve number, first point, point count, code. Points 5 to 7 of
  // curve 2 get code 2, and the rest keep 1.
  table[0] = {2, 5, 3, 2};
  table[1] = {3, 1, 8, 9};  // another curve
  graph::line_symbl(c.x, c.y, c.nn, c.npts, 1, {}, -1, 1, 0.14f, table, 2);
  const Lines lines = drawn();
  // One opening move plus eight symbols.
  ASSERT_EQ(lines.size(), 9u);
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(lines[static_cast<std::size_t>(i)],
              "S " + std::to_string(300 * i) + " 600 84 0 " + (i >= 5 && i <= 7 ? "2" : "1"));
}

TEST_F(Curves, OverrideRangesAreClippedWithoutOverflow) {
  const Curve c({1, 2, 3}, {1, 1, 1});
  std::vector<graph::SymbolOverride> table(100);
  // First point plus count would overflow 32 bits, yet no point is given code 7.
  table[0] = {1, std::numeric_limits<std::int32_t>::max() - 1,
              std::numeric_limits<std::int32_t>::max(), 7};
  table[1] = {1, -5, 8, 4};  // points -5 .. 2: 1 and 2
  // A negative count covers no point, so point 3 keeps code 1.
  table[2] = {1, 3, std::numeric_limits<std::int32_t>::min(), 5};
  std::vector<std::int32_t> work(static_cast<std::size_t>(c.nn));
  graph::line_symbl2(c.x, c.y, c.nn, c.npts, 1, {}, -1, 1, 0.14f, work, table, 1);
  EXPECT_EQ(drawn(),
            (Lines{"M 600 600", "S 600 600 84 0 4", "S 1200 600 84 0 4", "S 1800 600 84 0 1"}));
}

TEST_F(Curves, TableEndsAtTheFirstEmptyEntry) {
  const Curve c({1}, {1});
  std::vector<graph::SymbolOverride> table(100);
  table[1] = {1, 1, 1, 5};  // after an empty entry: not looked at
  // The zero entry at index 0 ends the scan, so point 1 keeps code 1.
  graph::line_symbl(c.x, c.y, c.nn, c.npts, 1, {}, -1, 1, 0.14f, table, 1);
  EXPECT_EQ(drawn(), (Lines{"M 600 600", "S 600 600 84 0 1"}));
}

// Mended faults.

TEST_F(Curves, NonFiniteValuesBreakThePolyline) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(draw(Curve({1, 2, 3, 4}, {1, nan, 3, 4})),
            (Lines{"M 600 600", "M 1800 1800", "D 2400 2400"}));
  // Point 2 stands alone between two non-finite points and is recorded as a zero-length draw onto
  // itself.
  EXPECT_EQ(draw(Curve({nan, 2, inf, 4}, {1, 2, 3, 4})),
            (Lines{"M 1200 1200", "D 1200 1200", "M 2400 2400"}));
  EXPECT_EQ(draw(Curve({1, 2, 3}, {nan, 2, 2}), 1),
            (Lines{"M 1200 1200", "SJ 1200 1200 84 0 1", "SJ 1800 1200 84 0 1"}));
}

TEST_F(Curves, NoRowBeyondThePointCountIsRead) {
  Curve c({mark, mark, 3, 3}, {mark, mark, 3, 3});
  c.npts = 2;  // rows 3 and 4 are not points of the curve
  EXPECT_EQ(draw(c), Lines{});
  c.npts = 0;
  EXPECT_EQ(draw(c), Lines{});
  // The count is cut to the six rows before the scale rows, so the two zero spare rows appear as
  // draws to 0 0.
  c.npts = 1000;  // beyond the column: only the rows before the scale rows
  EXPECT_EQ(draw(c, 0),
            (Lines{"M 1800 1800", "D 1800 1800", "D 1800 1800", "D 0 0", "D 0 0"}));
}

TEST_F(Curves, StepBelowOneIsTakenAsOne) {
  for (const int inc : {0, -3}) {
    EXPECT_EQ(draw(Curve({1, 2}, {1, 2}), 0, 1, inc), (Lines{"M 600 600", "D 1200 1200"}));
  }
  // A step of 2 takes points 1 and 3 only.
  EXPECT_EQ(draw(Curve({1, 2, 3}, {1, 2, 3}), 0, 1, 2), (Lines{"M 600 600", "D 1800 1800"}));
}

TEST_F(Curves, ZeroStepDrawsNothingNonFinite) {
  // A zero span gives zero units per inch; a NaN first value gives no finite position.
  EXPECT_EQ(draw(Curve({1, 2}, {1, 2}, 0.0f)), Lines{});
  EXPECT_EQ(draw(Curve({1, 2}, {1, 2}, 6.0f, 5.0f, nan)), Lines{});
}

TEST_F(Curves, HugeValuesStayOnTheFrame) {
  // The huge middle point is clamped to the corner 3600 0, and both segments touching it become
  // moves.
  EXPECT_EQ(draw(Curve({1, 3.0e38f, 2}, {1, -3.0e38f, 2})),
            (Lines{"M 600 600", "M 3600 0", "M 1200 1200"}));
}

}  // namespace
