#include "graph/histograms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.hpp"
#include "support/value_lists.hpp"

namespace {

using Lines = std::vector<std::string>;
constexpr float mark = support::end_marker;
const float nan = std::numeric_limits<float>::quiet_NaN();

// The driver's arrays for histogram curves: one unit an inch on both axes
// of the 6 x 5 inch frame, the first X value at fx.
struct Page {
  int nn;
  float fx;
  std::vector<float> x, y;
  std::vector<std::int32_t> npts, style, inc, mode, ish, icolor;

  explicit Page(int rows, float first_x = 0.0f) : nn(rows + 4), fx(first_x) {}
  Page& curve(const std::vector<float>& xs, const std::vector<float>& ys, std::int32_t m = 998,
              std::int32_t colour = 0xFF0000, std::int32_t fill = 3, std::int32_t st = 0x0302) {
    append(x, xs, fx);
    append(y, ys, 0.0f);
    npts.push_back(static_cast<std::int32_t>(xs.size()));
    style.push_back(st);
    inc.push_back(1);
    mode.push_back(m);
    ish.push_back(fill);
    icolor.push_back(colour);
    return *this;
  }
  void append(std::vector<float>& to, std::vector<float> values, float first) const {
    values.resize(static_cast<std::size_t>(nn) - 2, 0.0f);
    values.push_back(first);
    values.push_back(1.0f);
    to.insert(to.end(), values.begin(), values.end());
  }
  int nplot() const { return static_cast<int>(npts.size()); }
};

class Histograms : public graph_test::DrawTest {
 protected:
  Lines draw(const Page& p, const graph::CurveFrame& frame = {}) {
    graph::histogram(p.x, p.y, p.nn, p.nplot(), 1, p.npts, p.style, p.inc, p.mode, p.ish,
                     p.icolor, frame);
    return drawn();
  }
  // The outline strokes only (after the outline colour).
  static Lines outline(const Lines& lines) {
    Lines out;
    bool in = false;
    for (const auto& l : lines) {
      if (l == "C 79cdcd") in = true;
      else if (l == "N") in = false;
      else if (in) out.push_back(l);
    }
    return out;
  }
  // The filled rectangles as "xl yb - xr yt".
  static Lines fills(const Lines& lines) {
    Lines out;
    for (std::size_t i = 0; i + 3 < lines.size(); ++i)
      if (lines[i + 2] == "P9") out.push_back(lines[i].substr(2) + " - " + lines[i + 3].substr(2));
    return out;
  }
};

TEST_F(Histograms, OneStackedCurveFilledThenOutlinedAsASkyline) {
  Page p(3);
  p.curve({1, 2, 3}, {2, 4, 1});
  EXPECT_EQ(draw(p), (Lines{"C ff0000",
                            "M 300 0", "F 3", "P9", "D 900 1200",
                            "M 900 0", "F 3", "P9", "D 1500 2400",
                            "M 1500 0", "F 3", "P9", "D 2100 600",
                            "P18",
                            "N", "V 2", "W 3", "C 79cdcd",
                            "M 300 0", "D 300 1200", "D 900 1200", "D 900 0",
                            "M 900 1200", "D 900 2400", "D 1500 2400", "D 1500 0",
                            "M 1500 2400", "M 1500 600", "D 2100 600", "D 2100 0"}));
  EXPECT_EQ(graph::plot_scratch_block.list[0], 1);
  EXPECT_EQ(graph::plot_scratch_block.list[1], support::int_end_marker);
}

// Bars below the value 0 (the Y axis from -2) are filled downwards from it.
TEST_F(Histograms, NegativeBarsAreFilledToo) {
  Page p(2);
  p.curve({1, 2}, {-1, -2});
  p.y[static_cast<std::size_t>(p.nn) - 2] = -2.0f;
  EXPECT_EQ(fills(draw(p)), (Lines{"300 1200 - 900 600", "900 1200 - 1500 0"}));
}

// The fill style is the whole word ISH: one with more than the low byte is
// refused by fillmode, and the bars keep the style in force.
TEST_F(Histograms, FillStyleIsTheWholeWord) {
  Page p(2);
  p.curve({1, 2}, {2, 4}, 998, 0xFF0000, 0x10005);
  const Lines lines = draw(p);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "F 5"), 0);
  EXPECT_NE(terminal().find("Illegal value in call to FILLMODE"), std::string::npos);
}

TEST_F(Histograms, StackedCurvesStandOnTheCurvesBefore) {
  Page p(2);
  p.curve({1, 2}, {1, 1}).curve({1, 2}, {2, 2});
  EXPECT_EQ(fills(draw(p)), (Lines{"300 0 - 900 600", "900 0 - 1500 600", "300 600 - 900 1800",
                                   "900 600 - 1500 1800"}));
}

TEST_F(Histograms, GroupedCurvesShareEachInterval) {
  Page p(2, -1.0f);  // x = 0 at 1 inch
  p.curve({0, 1}, {1, 1}, 999).curve({0, 1}, {2, 2}, 999);
  const Lines lines = draw(p);
  EXPECT_EQ(fills(lines), (Lines{"360 0 - 600 600", "960 0 - 1200 600", "600 0 - 840 1200",
                                 "1200 0 - 1440 1200"}));
  // the first slice's right side comes down to the second's height (its
  // own top, being lower); the last slice's to 0
  const Lines strokes = outline(lines);
  EXPECT_EQ(strokes[0], "M 360 0");
  EXPECT_EQ(strokes[3], "D 600 600");
}

TEST_F(Histograms, UnevenSpacingTakesHalfWidthsFromNeighbours) {
  Page p(4, -1.0f);
  p.curve({0, 1, 3, 4}, {1, 1, 1, 1});
  // (L, R): (0.5, 0.5), (0.5, 1), (1, 0.5) and, last, (0.5, 1)
  EXPECT_EQ(fills(draw(p)), (Lines{"300 0 - 900 600", "900 0 - 1800 600", "1800 0 - 2700 600",
                                   "2700 0 - 3600 600"}));
}

TEST_F(Histograms, UndrawnCurveStillHoldsItsSlice) {
  Page p(2, -1.0f);
  p.curve({0, 1}, {1, 1}, 999, 0).curve({0, 1}, {2, 2}, 999);
  const Lines lines = draw(p);
  EXPECT_EQ(fills(lines), (Lines{"600 0 - 840 1200", "1200 0 - 1440 1200"}));
  EXPECT_EQ(lines[0], "C 000000");
  EXPECT_EQ(lines[1], "P18");
  // Nor is it outlined: the second curve alone is.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "C 79cdcd"), 1);
  // A curve of colour 1 (black) is drawn, and outlined.
  Page black(2, -1.0f);
  black.curve({0, 1}, {1, 1}, 999, 1);
  const Lines drawn = draw(black);
  EXPECT_EQ(fills(drawn).size(), 2u);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "C 79cdcd"), 1);
}

TEST_F(Histograms, CurveWithoutPointsStopsEverything) {
  Page p(2);
  p.curve({1, 2}, {1, 1}).curve({1, 2}, {1, 1}, 999);
  p.npts[1] = 0;
  EXPECT_EQ(draw(p), Lines{});
}

TEST_F(Histograms, OnePointCurveTakesTheLastHalfWidthWorkedOut) {
  Page first(1);
  first.curve({1}, {1});
  EXPECT_EQ(fills(draw(first)), (Lines{"600 0 - 600 600"}));  // nothing before: width 0
  Page wide(2);
  wide.curve({1, 3}, {1, 1});
  draw(wide);  // leaves 1 unit
  EXPECT_EQ(fills(draw(first)), (Lines{"0 0 - 1200 600"}));
}

TEST_F(Histograms, OnlyHistogramCurvesAndAtMostFifty) {
  Page p(1);
  p.curve({1}, {1}, 0);
  for (int k = 0; k < 55; ++k) p.curve({1}, {1}, 998, 0);
  draw(p);
  EXPECT_EQ(graph::plot_scratch_block.list[0], 2);
  EXPECT_EQ(graph::plot_scratch_block.list[49], 51);
}

// Mended faults.

TEST_F(Histograms, MarkedAndNonFinitePointsMakeNoBarAndAddNothing) {
  Page p(4, -1.0f);
  // row 2 marked in X, row 3 not a number: bars at 0 and 3 only, their
  // half-widths from each other
  p.curve({0, mark, 2, 3}, {1, 1, nan, 1}).curve({0, 1, 2, 3}, {2, 2, 2, 2});
  EXPECT_EQ(fills(draw(p)), (Lines{"0 0 - 1500 600", "1500 0 - 3300 600",
                                   "300 600 - 900 1800", "900 0 - 1500 1200",
                                   "1500 0 - 2100 1200", "2100 600 - 2700 1800"}));
}

TEST_F(Histograms, StepBelowOneIsTakenAsOne) {
  Page p(2);
  p.curve({1, 2}, {1, 1});
  p.inc[0] = 0;
  EXPECT_EQ(fills(draw(p)).size(), 2u);
  p.inc[0] = -7;
  EXPECT_EQ(fills(draw(p)).size(), 2u);
}

TEST_F(Histograms, NothingNonFiniteReachesThePen) {
  Page p(2);
  p.curve({1, 2}, {3.0e38f, 3.0e38f}).curve({1, 2}, {3.0e38f, 3.0e38f});
  for (const auto& line : draw(p)) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
  Page zero(2);
  zero.curve({1, 2}, {1, 1});
  zero.x[static_cast<std::size_t>(zero.nn) - 1] = 0.0f;  // no step: no position
  EXPECT_EQ(fills(draw(zero)), Lines{});
}

// The last two rows of a column are its scale, never a point: a count of
// points beyond the column draws what a count of its data rows draws.
TEST_F(Histograms, PointCountsBeyondTheColumnReadNoFurther) {
  Page p(2);
  p.curve({1, 2}, {1, 1});
  p.npts[0] = 4;  // every data row of the column
  const Lines exact = draw(p);
  graph::histogram_carry = {};  // both drawings start from the same carry
  p.npts[0] = 1000000;
  const Lines lines = draw(p);
  EXPECT_EQ(fills(lines).size(), 2u);  // rows 3 and 4 are zero: no height
  EXPECT_EQ(lines, exact);
}

}  // namespace
