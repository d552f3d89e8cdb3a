#include "graph/scaling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/value_lists.hpp"

namespace {

constexpr float mark = support::end_marker;

// Curves of one axis in the driver's layout: ndim rows a column, the scale
// in the last two rows of column 1.
struct Axis {
  int ndim = 0;
  std::vector<float> data;
  std::vector<std::int32_t> npts, mode, ish, icolor;

  explicit Axis(int rows) : ndim(rows) {}
  Axis& curve(const std::vector<float>& values, std::int32_t m = 0, std::int32_t sh = 0,
              std::int32_t colour = 0xFF0000) {
    const std::size_t start = data.size();
    data.resize(start + static_cast<std::size_t>(ndim), 0.0f);
    for (std::size_t i = 0; i < values.size(); ++i) data[start + i] = values[i];
    npts.push_back(static_cast<std::int32_t>(values.size()));
    mode.push_back(m);
    ish.push_back(sh);
    icolor.push_back(colour);
    return *this;
  }
  std::pair<float, float> scale(float intervals, int axis_flag = 0) {
    graph::scale_axis(data, ndim, static_cast<int>(npts.size()), npts, intervals, 1, mode, ish,
                      icolor, axis_flag);
    return {data[static_cast<std::size_t>(ndim) - 2], data[static_cast<std::size_t>(ndim) - 1]};
  }
};

struct TableCase {
  std::vector<float> values;
  float intervals;
  float first;
  float step;
};

class ScaleTable : public testing::TestWithParam<TableCase> {};

TEST_P(ScaleTable, OnePlainCurve) {
  const TableCase& c = GetParam();
  Axis axis(16);
  axis.curve(c.values);
  const auto [first, step] = axis.scale(c.intervals);
  EXPECT_FLOAT_EQ(first, c.first);
  EXPECT_FLOAT_EQ(step, c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ScaleTable,
    testing::Values(TableCase{{0.3f, 5.7f, 2.0f}, 6, 0, 1}, TableCase{{1, 2, 3, 9}, 6, 0, 2},
                    TableCase{{3.5f, 9.0f}, 6, 3, 1}, TableCase{{1234, 5678}, 6, 1200, 800},
                    TableCase{{-3.2f, 47.5f}, 5, -20, 20},
                    TableCase{{-0.5f, -0.2f}, 5, -0.56f, 0.08f},
                    TableCase{{-0.3f, -5.7f}, 6, -6, 1},
                    TableCase{{0.001f, 0.0072f}, 6, 0, 0.002f},
                    TableCase{{100, 101}, 6, 100, 0.2f}, TableCase{{5, 5}, 6, 0, 4},
                    TableCase{{0, 0}, 6, 0, 1}, TableCase{{0.3f, mark, 5.7f}, 6, 0, 1},
                    // the page examples: (1,10),(2,20),(3,30)
                    TableCase{{1, 2, 3}, 6, 0.8f, 0.4f}, TableCase{{10, 20, 30}, 5, 10, 4},
                    TableCase{{-3.2f, 47.5f}, 5, -20, 20}, TableCase{{5, 5, 5}, 5, 0, 4}));

TEST(ScaleAxis, NothingCountedGivesZeroAndFourE36) {
  for (const float intervals : {5.0f, 6.0f}) {
    Axis undrawn(8);
    undrawn.curve({1, 2, 3}, 0, 0, 0);
    auto [first, step] = undrawn.scale(intervals);
    EXPECT_EQ(first, 0.0f);
    EXPECT_FLOAT_EQ(step, 4.0e36f);

    Axis marks(8);
    marks.curve({mark, mark});
    std::tie(first, step) = marks.scale(intervals);
    EXPECT_EQ(first, 0.0f);
    EXPECT_FLOAT_EQ(step, 4.0e36f);
  }
}

TEST(ScaleAxis, ErrorBarIncrementsReachBothSides) {
  Axis axis(8);
  axis.curve({1, 2, 3}, 997, 100).curve({0.5f, 0.5f, 4});
  const auto [first, step] = axis.scale(6);
  EXPECT_FLOAT_EQ(first, -2);
  EXPECT_FLOAT_EQ(step, 2);
}

TEST(ScaleAxis, ErrorBarOtherEndsScanAsTheirOwnCurve) {
  Axis axis(8);
  axis.curve({1, 2, 3}, 997, 0).curve({0.5f, 0.5f, 4});
  const auto [first, step] = axis.scale(6);
  EXPECT_FLOAT_EQ(first, 0);
  EXPECT_FLOAT_EQ(step, 0.8f);
}

TEST(ScaleAxis, StackedHistogramsAddUpOnTheOrdinateOnly) {
  Axis y(8);
  y.curve({1, 2, 3}, 998).curve({2, 2, 2}, 998);
  auto [first, step] = y.scale(5, 1);
  EXPECT_FLOAT_EQ(first, 3);
  EXPECT_FLOAT_EQ(step, 0.5f);

  Axis x(8);
  x.curve({1, 2, 3}, 998).curve({2, 2, 2}, 998);
  std::tie(first, step) = x.scale(5, 0);
  EXPECT_FLOAT_EQ(first, 1);
  EXPECT_FLOAT_EQ(step, 0.4f);
}

TEST(ScaleAxis, StackSkipsMarkedAndNonFiniteValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Axis y(8);
  y.curve({1, 2, 3}, 998).curve({2, mark, nan}, 998);
  const auto [first, step] = y.scale(5, 1);
  // heights 3, 2, 3: limits 2 .. 3.03
  EXPECT_FLOAT_EQ(first, 1.6f);
  EXPECT_FLOAT_EQ(step, 0.4f);
}

TEST(ScaleAxis, ResultsLandInTheLastTwoWords) {
  // The rescale form: a four-word array, limits in the first two words.
  std::vector<float> words{2.0f, 14.0f, 99.0f, 99.0f};
  const std::vector<std::int32_t> npts{2}, mode{0}, ish{0}, icolor{1};
  graph::scale_axis(words, 4, 1, npts, 6.0f, 1, mode, ish, icolor, 0);
  EXPECT_FLOAT_EQ(words[2], 2);
  EXPECT_FLOAT_EQ(words[3], 2);
  EXPECT_EQ(words[0], 2.0f);
  EXPECT_EQ(words[1], 14.0f);
}

// Mended faults.

TEST(ScaleAxis, ErrorBarCurveWithoutExtentsColumnScalesAsPlainCurve) {
  Axis axis(8);
  axis.curve({1, 2, 3}, 997, 100);
  const auto [first, step] = axis.scale(6);  // as 1, 2, 3 plain
  EXPECT_FLOAT_EQ(first, 0.8f);
  EXPECT_FLOAT_EQ(step, 0.4f);
}

TEST(ScaleAxis, UndrawnErrorBarCurveKeepsItsExtentsColumnOutOfTheScale) {
  for (const std::int32_t style : {0, 100}) {
    Axis axis(8);
    axis.curve({1, 2, 3}, 997, style, 0).curve({500, 600, 700}).curve({10, 20, 30});
    const auto [first, step] = axis.scale(5);
    EXPECT_FLOAT_EQ(first, 10) << style;
    EXPECT_FLOAT_EQ(step, 4) << style;
  }
}

TEST(ScaleAxis, ErrorBarsUseOnlyRowsBothColumnsHold) {
  Axis axis(8);
  axis.curve({1, 2, 3}, 997, 100).curve({0.5f, 0.5f});
  // the third centre has no increment: only 0.5 .. 2.5 counts
  const auto [first, step] = axis.scale(5);
  EXPECT_FLOAT_EQ(first, 0.5f);
  EXPECT_FLOAT_EQ(step, 0.4f);
}

TEST(ScaleAxis, NonFiniteValuesStayOutOfTheScale) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Axis axis(8);
  axis.curve({0.3f, nan, inf, -inf, 5.7f});
  const auto [first, step] = axis.scale(6);
  EXPECT_FLOAT_EQ(first, 0);
  EXPECT_FLOAT_EQ(step, 1);
}

TEST(ScaleAxis, SpanBeyond32BitsGivesFiniteCoveringScale) {
  Axis axis(8);
  axis.curve({-3.0e38f, 3.0e38f});
  const auto [first, step] = axis.scale(6);
  ASSERT_TRUE(std::isfinite(first));
  ASSERT_TRUE(std::isfinite(step));
  EXPECT_GT(step, 0.0f);
  EXPECT_LE(first, -3.0e38f);
  EXPECT_GE(static_cast<double>(first) + 6.0 * static_cast<double>(step), 2.9999e38);
}

TEST(ScaleAxis, TinyIntervalCountsEndWithAFiniteStep) {
  for (const float intervals : {0.0f, 0.01f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Axis axis(8);
    axis.curve({1, 2, 3});
    const auto [first, step] = axis.scale(intervals);
    EXPECT_TRUE(std::isfinite(first)) << intervals;
    EXPECT_TRUE(std::isfinite(step) && step > 0.0f) << intervals;
  }
}

TEST(ScaleAxis, PointCountsBeyondTheColumnReadNothingOutside) {
  Axis axis(6);
  axis.curve({1, 2, 3});
  axis.npts[0] = 1000000;  // rows 4 .. 6 of the column are all that exist
  axis.data[3] = 9.0f;
  const auto [first, step] = axis.scale(6);
  EXPECT_TRUE(std::isfinite(first) && std::isfinite(step));
}

struct IntervalCase {
  float code;
  float total;
  float lead_in;
};

TEST(DecodeIntervals, Examples) {
  const IntervalCase cases[] = {{6.0f, 6.0f, 0.0f},     {6.25f, 6.25f, 0.25f},
                                {6.2525f, 6.5f, 0.25f}, {6.1234f, 6.46f, 0.12f},
                                {6.29f, 6.29f, 0.29f},  {1.01f, 1.01f, 0.01f}};
  for (const auto& c : cases) {
    const auto r = graph::decode_intervals(c.code);
    EXPECT_FLOAT_EQ(r.total, c.total) << c.code;
    EXPECT_FLOAT_EQ(r.lead_in, c.lead_in) << c.code;
  }
}

TEST(Nhint, CeilingForBothSigns) {
  const std::pair<float, std::int32_t> cases[] = {
      {2.0f, 2}, {2.3f, 3}, {-2.3f, -2}, {-2.0f, -2}, {-0.5f, 0}, {0.99999994f, 1}};
  for (const auto& [x, expected] : cases) EXPECT_EQ(graph::nhint(x), expected) << x;
}

}  // namespace
