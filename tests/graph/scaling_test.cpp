#include "graph/scaling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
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

// An increment equal to its value, or 0, is no bar: the value alone counts
// (3 and 5 here, as a plain curve of them scales).
TEST(ScaleAxis, IncrementsEqualToTheirValueOrZeroCountOnlyTheValue) {
  Axis bars(8);
  bars.curve({3, 5}, 997, 100).curve({3, 0});
  Axis plain(8);
  plain.curve({3, 5});
  const auto [first, step] = bars.scale(6);
  const auto [plain_first, plain_step] = plain.scale(6);
  EXPECT_FLOAT_EQ(first, plain_first);
  EXPECT_FLOAT_EQ(step, plain_step);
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

TEST(ScaleAxis, UndrawnStackedCurvesAddNothing) {
  Axis stacked(7);
  stacked.curve({1, 2, 3}, 998).curve({200, 200, 200, 200, 200}, 998, 0, 0);
  Axis alone(7);
  alone.curve({1, 2, 3}, 998);
  EXPECT_EQ(stacked.scale(5, 1), alone.scale(5, 1));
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

// Spans of a few subnormal floats: their power of ten is below the smallest
// float, so the steps must come from wider arithmetic (this once looped for
// ever, multiplying a zero step by ten).
TEST(ScaleAxis, SubnormalSpansEndWithACoveringScale) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  for (const float intervals : {1.0f, 5.0f, 6.0f}) {
    for (const std::vector<float>& values : std::vector<std::vector<float>>{
             {0.0f, 7 * tiny}, {tiny, 2 * tiny}, {-3 * tiny, 0.0f}, {0.0f, 1000 * tiny}}) {
      Axis axis(8);
      axis.curve(values);
      const auto [first, step] = axis.scale(intervals);
      ASSERT_TRUE(std::isfinite(first) && std::isfinite(step)) << values[1] << " " << intervals;
      EXPECT_GE(step, 0.0f);
      EXPECT_LE(first, values[0]);
    }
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

// A count beyond the 32-bit range has no fraction: no lead-in (its whole
// part saturates; the fraction once came from the saturated part and gave
// a lead-in of thousands of intervals).
TEST(DecodeIntervals, CountsBeyond32BitsHaveNoLeadIn) {
  for (const float code : {1.0e10f, -1.0e10f, 3.0e38f, 2147483904.0f}) {
    const auto r = graph::decode_intervals(code);
    EXPECT_EQ(r.lead_in, 0.0f) << code;
  }
}

TEST(Nhint, CeilingForBothSigns) {
  const std::pair<float, std::int32_t> cases[] = {
      {2.0f, 2}, {2.3f, 3}, {-2.3f, -2}, {-2.0f, -2}, {-0.5f, 0}, {0.99999994f, 1}};
  for (const auto& [x, expected] : cases) EXPECT_EQ(graph::nhint(x), expected) << x;
}

}  // namespace

// 228005 .. 232005 on five intervals: the step 800 from 228000 ends the
// axis at 232000, short of the top value; the scale must reach it.
TEST(ScaleAxis, TopValueWithinTheSlackStillGetsOnTheAxis) {
  Axis axis(8);
  axis.curve({228005, 229005, 230005, 231005, 232005});
  const auto [first, step] = axis.scale(5, 1);
  EXPECT_LE(first, 228005.0f);
  EXPECT_GE(first + 5.0f * step, 232005.0f) << first << " " << step;
}

// The rounding as first written, which trusts its 0.01 interval slack and
// its rounding offsets: wherever its scale holds the data, the driver's must
// be the same.
std::pair<float, float> slack_trusting_scale(float smallest, float largest, float intervals) {
  const float table[] = {1, 2, 4, 5, 8, 10, 20};
  float s = (largest - smallest) / intervals;
  if (s <= 0.0f) s = std::fabs((smallest + smallest) / intervals) + 1.0f;
  const float p = std::pow(10.0f, static_cast<float>(static_cast<int>(std::log10(s) + 1000.0f) - 1000));
  const float n = s / p - 0.01f;
  int i = 0;
  while (i < 6 && table[i] < n) ++i;
  const float o = smallest < 0.0f ? -0.99f : 0.01f;
  float first = 0.0f;
  float step = 0.0f;
  for (; i < 7; ++i) {
    step = table[i] * p;
    first = step * std::trunc(smallest / step + o);
    if (first + (intervals + 0.01f) * step >= largest) break;
    first = std::trunc(smallest / p + o) * p;
    if (first + (intervals + 0.01f) * step >= largest) break;
  }
  first = first - step * std::trunc((intervals + (first - largest) / step) * 0.5f);
  if ((smallest / p) * (first / p) <= 0.0f) first = 0.0f;
  return {first, step};
}

// Is the step one of 1, 2, 4, 5, 8 times a power of ten?
bool table_step(float step) {
  const double decade = std::pow(10.0, std::floor(std::log10(static_cast<double>(step)) + 1e-6));
  const double entry = static_cast<double>(step) / decade;
  for (const double t : {1.0, 2.0, 4.0, 5.0, 8.0, 10.0})
    if (std::fabs(entry - t) < 1e-4 * t) return true;
  return false;
}

TEST(ScaleAxis, SeededRangesAllGetOnTheAxis) {
  std::mt19937 random(20261212);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int mended = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    // Magnitudes 1e-6 .. 1e6, either sign, spans from 1e-4 of the magnitude
    // to 100 times it, and point values taken as the floats they become.
    const double magnitude = std::pow(10.0, -6.0 + 12.0 * unit(random));
    const double low = (unit(random) < 0.5 ? -1.0 : 1.0) * magnitude * unit(random);
    const double span = magnitude * std::pow(10.0, -4.0 + 6.0 * unit(random));
    const auto smallest = static_cast<float>(low);
    const auto largest = static_cast<float>(low + span);
    const auto intervals = static_cast<float>(1 + trial % 10);
    Axis axis(5);
    axis.curve({largest, smallest, 0.5f * (smallest + largest)});
    const auto [first, step] = axis.scale(intervals, trial % 2);
    ASSERT_LE(first, smallest) << smallest << " .. " << largest << " on " << intervals;
    ASSERT_GE(first + intervals * step, largest)
        << smallest << " .. " << largest << " on " << intervals << ": " << first << ", " << step;
    ASSERT_TRUE(table_step(step)) << step;
    const auto [old_first, old_step] = slack_trusting_scale(smallest, largest, intervals);
    if (old_first <= smallest && old_first + intervals * old_step >= largest) {
      ASSERT_EQ(first, old_first) << smallest << " .. " << largest << " on " << intervals;
      ASSERT_EQ(step, old_step) << smallest << " .. " << largest << " on " << intervals;
    } else {
      ++mended;
    }
  }
  EXPECT_GT(mended, 0);  // the sweep does reach the ranges the slack lets slip
}
