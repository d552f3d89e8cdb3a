#include "graph/linear_axis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;
using graph::AxisOptions;

class LinearAxis : public graph_test::DrawTest {};

constexpr AxisOptions x_axis{1, -1, 0, 1, 0};
constexpr AxisOptions y_axis{-1, 1, 1, 1, 0};

TEST_F(LinearAxis, ExampleAxisRecordByRecord) {
  graph::axis(0, 0, "X AXIS", 2, 0, 0, 1, 2, 0, x_axis);
  EXPECT_EQ(drawn(), (Lines{"W 20", "C ffd700", "T -19 -114 66 0 '0'", "T 581 -114 66 0 '1'",
                            "T 1181 -114 66 0 '2'", "C 00ff00", "T 377 -266 90 0 'X AXIS'",
                            "C 0000ff", "M 0 42", "D 0 0", "D 600 0", "D 600 42", "M 600 0",
                            "D 1200 0", "D 1200 42", "M 1200 0"}));
  EXPECT_EQ(log(), "   0   1.00000    \n");
}

TEST_F(LinearAxis, AnnotationOffDrawsLineAndTicksOnly) {
  graph::axis(0, 0, " ", 2, 0, 0, 1, 2, 0, AxisOptions{1, -1, 0, 0, 0});
  EXPECT_EQ(drawn(), (Lines{"W 20", "C 0000ff", "M 0 42", "D 0 0", "D 600 0", "D 600 42",
                            "M 600 0", "D 1200 0", "D 1200 42", "M 1200 0"}));
  EXPECT_EQ(log(), "   0   1.00000    \n");
}

struct FactorCase {
  float first;
  float step;
  std::string log_line;
  Lines values;
  std::string factor;  // "" for none
  std::string exponent;
};

TEST_F(LinearAxis, PowerOfTenFactor) {
  const FactorCase cases[] = {
      {0, 20000, "   4   20000.0    ", {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2"},
       " / 10", "5"},
      {0.001f, 0.0002f, "  -4  0.200000E-03", {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2"},
       " * 10", "3"},
      {0, 10000, "   4   10000.0    ", {"0", "1", "2", "3", "4", "5", "6"}, " / 10", "4"},
      {0, 5000, "   0   5000.00    ",
       {"0", "5000", "10000", "15000", "20000", "25000", "30000"}, "", ""},
  };
  for (const auto& c : cases) {
    graph::axis(0, 0, "X", 6, 0, c.first, c.step, 6, 0, x_axis);
    Lines texts;
    for (const auto& line : drawn())
      if (line[0] == 'T') texts.push_back(line.substr(line.find('\'')));
    Lines expected;
    for (const auto& v : c.values) expected.push_back("'" + v + "'");
    expected.push_back("'X'");
    if (!c.factor.empty()) {
      expected.push_back("'" + c.factor + "'");
      expected.push_back("'" + c.exponent + "'");
    }
    EXPECT_EQ(texts, expected) << c.step;
    EXPECT_EQ(log().substr(log().size() - 19), c.log_line + "\n") << c.step;
  }
}

TEST_F(LinearAxis, FactorFollowsTheLabelRaisedAndSmall) {
  graph::axis(0, 0, "X", 6, 0, 0, 20000, 6, 0, x_axis);
  const Lines lines = drawn();
  // label start 3 - 0.061875 * 7 = 2.566875; the exponent at
  // (2.566875 + 6 * 0.12675, -0.444 + 0.8 * 0.12675)
  const auto label = std::find(lines.begin(), lines.end(), "T 1540 -266 90 0 'X'");
  ASSERT_TRUE(label != lines.end() && lines.end() - label > 3);
  EXPECT_EQ(label[1], "T+ 90 0 ' / 10'");
  EXPECT_EQ(label[2], "T 1996 -206 42 0 '5'");
  EXPECT_EQ(label[3], "C 0000ff");
}

TEST_F(LinearAxis, DecimalsFollowStepAndFirstValue) {
  const struct {
    float first, step;
    std::string second;
  } cases[] = {{0, 0.5f, "'0.5'"}, {0, 0.25f, "'0.25'"}, {0, 1.0f / 3.0f, "'0.333'"},
               {1000, 2, "'1002'"}, {-1.0e-5f, 1, "'1.000'"},
               {0, 0.002f, "'0.002'"}, {-0.56f, 0.08f, "'-0.48'"}};
  for (const auto& c : cases) {
    graph::axis(0, 0, "X", 2, 0, c.first, c.step, 2, 0, x_axis);
    const Lines lines = drawn();
    EXPECT_EQ(lines[3].substr(lines[3].find('\'')), c.second) << c.step;
    if (c.first == -1.0e-5f) {  // the first value is written as 0 (three decimals)
      EXPECT_EQ(lines[2].substr(lines[2].find('\'')), "'0.000'");
    }
  }
}

TEST_F(LinearAxis, LeadInPutsTheFirstTickAlongTheAxisAndATailWhenShort) {
  // code 6.25: lead-in 0.25 of an interval, last tick at the full length
  graph::axis(0, 0, " ", 6.25f, 0, 0, 1, 6.25f, 0.25f, AxisOptions{1, -1, 0, 0, 0});
  Lines line = drawn_only({"M", "D"});
  EXPECT_EQ(line.front(), "M 0 0");
  EXPECT_EQ(line[1], "D 150 0");
  EXPECT_EQ(line[2], "M 150 42");
  EXPECT_EQ(line.back(), "M 3750 0");
  EXPECT_EQ(line.size(), 2u + 2u + 3u * 6u);
  // code 6.2525: 6.5 intervals, a quarter-interval tail follows
  graph::axis(0, 0, " ", 6.5f, 0, 0, 1, 6.5f, 0.25f, AxisOptions{1, -1, 0, 0, 0});
  line = drawn_only({"M", "D"});
  EXPECT_EQ(line[line.size() - 2], "M 3750 0");
  EXPECT_EQ(line.back(), "D 3900 0");
}

TEST_F(LinearAxis, InvertedYAxisStartsAtTheTop) {
  graph::axis(0, 0, "Y", 5, 90, 0, 1, 5, 0, AxisOptions{-1, 1, 1, 1, 1});
  Lines texts;
  for (const auto& l : drawn())
    if (l[0] == 'T') texts.push_back(l);
  ASSERT_EQ(texts.size(), 7u);
  // values across the axis: angle 0, 0 at the top, 5 at the origin
  EXPECT_EQ(texts[0].substr(texts[0].find('\'')), "'0'");
  // 0.55 inch below the top end (along-axis shift), 0.1536 left of it
  EXPECT_EQ(texts[0], "T -92 2967 66 0 '0'");
  EXPECT_EQ(texts[5].substr(texts[5].find('\'')), "'5'");
  EXPECT_EQ(texts[5], "T -92 -33 66 0 '5'");
}

TEST_F(LinearAxis, AxisAtNinetyDegreesWritesValuesAcross) {
  graph::axis(0, 0, "Y", 5, 90, 10, 4, 5, 0, y_axis);
  const Lines lines = drawn();
  // dN = (0.055 + 0.08) - 0.055 + 0.8 * 0.09196, one digit more than the
  // first: 0.245528 inch left of the axis
  EXPECT_EQ(lines[2], "T -147 -33 66 0 '10'");
  EXPECT_EQ(lines[3], "T -147 567 66 0 '14'");
}

// A negative value across the axis is one character wider (its sign): it
// stands one number cell further out than the positive one.
TEST_F(LinearAxis, NegativeValuesAcrossTheAxisTakeTheirSignsWidth) {
  graph::axis(0, 0, "Y", 6, 90, -3, 1, 6, 0, y_axis);
  const Lines lines = drawn();
  const auto x_of = [&](const std::string& text) {
    for (const auto& l : lines)
      if (l[0] == 'T' && l.substr(l.find('\'')) == text) return std::stoi(l.substr(2));
    ADD_FAILURE() << text;
    return 0;
  };
  EXPECT_NEAR(x_of("'-3'") - x_of("'3'"), -0.836 * 0.11 * 600, 1.0);
  EXPECT_EQ(x_of("'0'"), x_of("'3'"));
}

// Many intervals (up to the readable limit) still get a tick and a value
// each.
TEST_F(LinearAxis, TwentyIntervalsGetTwentyOneValues) {
  graph::axis(0, 0, "X", 6, 0, 0, 1, 20, 0, x_axis);
  int values = 0;
  for (const auto& l : drawn()) values += l[0] == 'T' && l.substr(l.find('\'')) != "'X'";
  EXPECT_EQ(values, 21);
}

// Values written across the axis on the side away from the numbers' ends
// (number side -1): the label stands beyond the widest value, one number
// cell per decimal and one more.
TEST_F(LinearAxis, LabelBeyondValuesWrittenAcrossOnTheRight) {
  graph::axis(0, 0, "Y", 5, 90, 0, 0.5f, 5, 0, AxisOptions{1, -1, 1, 1, 0});
  const Lines lines = drawn();
  const auto label = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l[0] == 'T' && l.substr(l.find('\'')) == "'Y'";
  });
  ASSERT_NE(label, lines.end());
  const float cell = 0.836f * 0.11f;
  // dL = -(0.5 x 0.15 + 0.11 + 2.3 x 0.08) - 0.075, less a cell for each of
  // the k + 1 = 2 places, less the widest value's width (one digit: none)
  const float dl = -(0.075f + 0.11f + 0.184f) - 0.075f - cell * 2.0f;
  EXPECT_NEAR(std::stoi(label->substr(2)), -600.0f * dl, 1.0f) << *label;
}

TEST_F(LinearAxis, UnusableScalesDrawTheLineAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float first, step, intervals, lead_in;
  } cases[] = {{0, 1, 0, 0},   {0, 1, -2, 0},  {0, 1, nan, 0}, {0, 1, inf, 0}, {0, 0, 6, 0},
               {0, nan, 6, 0}, {0, inf, 6, 0}, {nan, 1, 6, 0}, {0, 1, 6, nan}, {0, 1, 1.0e9f, 0}};
  for (const auto& c : cases) {
    graph::axis(0, 0, "X", 6, 0, c.first, c.step, c.intervals, c.lead_in, x_axis);
    EXPECT_EQ(drawn(), (Lines{"W 20", "C 0000ff", "M 0 0", "D 3600 0"}))
        << c.step << " " << c.intervals;
  }
}

TEST_F(LinearAxis, IntervalCountBelowOneEndsWithOneTickAndTheTail) {
  graph::axis(0, 0, " ", 6, 0, 0, 1, 0.5f, 0, AxisOptions{1, -1, 0, 0, 0});
  EXPECT_EQ(drawn(), (Lines{"W 20", "C 0000ff", "M 0 42", "D 0 0", "D 3600 0"}));
}

TEST_F(LinearAxis, UnplaceableOriginDrawsNothing) {
  graph::axis(std::numeric_limits<float>::quiet_NaN(), 0, "X", 6, 0, 0, 1, 6, 0, x_axis);
  EXPECT_EQ(drawn(), (Lines{"W 20"}));
}

TEST(Issubsup, RaisedAndLoweredText) {
  const struct {
    std::string text;
    std::int32_t lowered, raised;
  } cases[] = {{"E\n\n2\n", 0, 1}, {"E\v\v2\v", 1, 1}, {"x\ni", 1, 0}, {"T2", 0, 0},
               {"T\v\v2", 1, 1},   {"T\v2", 1, 0}};
  for (const auto& c : cases) {
    std::int32_t lowered = 7, raised = 7;
    graph::issubsup(c.text, static_cast<int>(c.text.size()), lowered, raised);
    EXPECT_EQ(lowered, c.lowered) << c.text.size();
    EXPECT_EQ(raised, c.raised) << c.text.size();
  }
}

TEST(Issubsup, NeverLooksPastTheText) {
  std::int32_t lowered = 7, raised = 7;
  // The last shift has nothing after it: nothing is printed raised.
  graph::issubsup(std::string_view("T\n\n", 3), 3, lowered, raised);
  EXPECT_EQ(lowered, 0);
  EXPECT_EQ(raised, 0);
  graph::issubsup("T\n\nx", 100, lowered, raised);
  EXPECT_EQ(raised, 1);
  graph::issubsup("T\n\nx", 0, lowered, raised);
  EXPECT_EQ(raised, 0);
  graph::issubsup("T\n\nx", -5, lowered, raised);
  EXPECT_EQ(lowered + raised, 0);
}

}  // namespace
