#include "graph/log_axis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.hpp"
#include "graph/scaling.hpp"

namespace {

using Lines = std::vector<std::string>;
using graph::AxisOptions;

struct CodeRow {
  float x;
  float mode0, mode1, mode2;  // mode 2 NaN: not used
};

TEST(AlogCode, TableOfCodes) {
  const float unused = std::numeric_limits<float>::quiet_NaN();
  // Three rows sit on a digit boundary: 10^2.69897 comes out just above 5,
  // 10^0.69897 of the negative ones just below 5; each is the digit 5.
  const CodeRow rows[] = {
      {2.69897f, 2.5f, 2.5f, 2.5f},     {2.8f, 2.631f, 2.6f, 2.7f},
      {2.99f, 2.977f, 2.9f, 3.0f},      {2.0f, 2.1f, 2.1f, 2.1f},
      {0.0f, 0.1f, 0.1f, 0.1f},         {-1.30103f, -2.5f, -2.5f, unused},
      {-2.0f, -2.1f, -2.1f, unused},    {-0.30103f, -1.5f, -1.5f, unused},
  };
  for (const auto& r : rows) {
    EXPECT_NEAR(graph::alogcode(r.x, 0), r.mode0, 0.0005f) << r.x;
    EXPECT_FLOAT_EQ(graph::alogcode(r.x, 1), r.mode1) << r.x;
    if (!std::isnan(r.mode2)) {
      EXPECT_FLOAT_EQ(graph::alogcode(r.x, 2), r.mode2) << r.x;
    }
  }
}

// The whole digits 1, 2, 3 and 5 of every decade a float holds, their
// logarithms exact, written to six places and to five: truncated (mode 1)
// and raised (mode 2, not below 0) each gives the digit itself.
TEST(AlogCode, WholeDigitsOfEveryDecade) {
  for (int decade = -36; decade <= 36; ++decade) {
    for (const int digit : {1, 2, 3, 5}) {
      const double exact = decade + std::log10(static_cast<double>(digit));
      const double written[] = {exact, std::round(exact * 1e6) / 1e6,
                                std::round(exact * 1e5) / 1e5};
      const float code = decade >= 0 ? static_cast<float>(decade) + 0.1f * static_cast<float>(digit)
                                     : static_cast<float>(decade) - 0.1f * static_cast<float>(digit);
      for (const double x : written) {
        const float fx = static_cast<float>(x);
        EXPECT_FLOAT_EQ(graph::alogcode(fx, 1), code) << "x " << x;
        EXPECT_NEAR(graph::alogcode(fx, 0), code, 0.0005f) << "x " << x;
        if (fx >= 0.0f) {
          EXPECT_FLOAT_EQ(graph::alogcode(fx, 2), code) << "x " << x;
        }
      }
    }
  }
}

TEST(AlogCode, DecodeAndDecadeCodes) {
  const std::pair<float, float> decoded[] = {{2.5f, 2.69897f},  {-2.5f, -1.30103f},
                                             {3.0f, 3.0f},      {3.1f, 3.0f},
                                             {2.25f, 2.39794f}, {-0.5f, 0.69897f},
                                             {-1.5f, -0.30103f}, {0.0f, 0.0f}};
  for (const auto& [c, log] : decoded) EXPECT_NEAR(graph::alogdecode(c), log, 2e-6f) << c;
  // Beyond the powers a 32-bit float holds (an automatic axis over many
  // decades): still the logarithm of the code's value.
  const std::pair<float, float> wide[] = {{40.1f, 40.0f},   {-40.1f, -40.0f}, {38.9f, 38.9542425f},
                                          {-45.5f, -44.30103f}, {60.2f, 60.30103f}};
  for (const auto& [c, log] : wide) EXPECT_NEAR(graph::alogdecode(c), log, 1e-5f) << c;
  EXPECT_FLOAT_EQ(graph::alogdeccode(0.0f, 3.0f, 2), 3.1f);
  EXPECT_FLOAT_EQ(graph::alogdeccode(2.3f, 1.5f, 2), 1.7f);
  EXPECT_FLOAT_EQ(graph::alogdeccode(-1.3f, 2.0f, 1), 2.5f);
}

// The automatic antilog scale of the driver: scale_axis over logarithms,
// then the two codes.
std::pair<float, float> automatic_codes(std::vector<float> logs, float intervals, int axis_flag) {
  const int ndim = static_cast<int>(logs.size()) + 4;
  std::vector<float> column(static_cast<std::size_t>(ndim), 0.0f);
  std::copy(logs.begin(), logs.end(), column.begin());
  const std::vector<std::int32_t> npts{static_cast<std::int32_t>(logs.size())}, mode{0}, ish{0},
      icolor{1};
  graph::scale_axis(column, ndim, 1, npts, intervals, 1, mode, ish, icolor, axis_flag);
  const float first = column[static_cast<std::size_t>(ndim) - 2];
  const float step = column[static_cast<std::size_t>(ndim) - 1];
  return {graph::alogcode(first, 1), graph::alogdeccode(first, intervals * step, 2)};
}

TEST(AlogCode, AutomaticAxesOfTheExamples) {
  auto [lowest, decades] = automatic_codes({std::log10(3.0f), std::log10(700.0f)}, 6, 0);
  EXPECT_FLOAT_EQ(lowest, 0.1f);
  EXPECT_FLOAT_EQ(decades, 3.1f);
  std::tie(lowest, decades) = automatic_codes({std::log10(0.02f), std::log10(35.0f)}, 5, 1);
  EXPECT_FLOAT_EQ(lowest, -3.3f);
  EXPECT_FLOAT_EQ(decades, 4.4f);
  EXPECT_NEAR(std::pow(10.0f, graph::alogdecode(lowest)), 0.003f, 1e-7f);
}

class LogAxis : public graph_test::DrawTest {
 protected:
  // The texts written, without positions.
  static Lines texts(const Lines& lines) {
    Lines out;
    for (const auto& l : lines)
      if (l[0] == 'T') out.push_back(l.substr(l.find('\'')));
    return out;
  }
  static int count_ticks(const Lines& lines) {
    // every tick is drawn out and the pen moved back to the axis
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l[0] == 'M'; })) -
           1;
  }
};

TEST_F(LogAxis, PowersOfTenOnTheXAxisFrom1To1000) {
  graph::alogaxis(0, 0, "X", 6, 0, 0.1f, 3.1f, AxisOptions{1, -1, 0, 1, 0});
  const Lines lines = drawn();
  EXPECT_EQ(texts(lines), (Lines{"'10'", "'0'", "'10'", "'1'", "'10'", "'2'", "'10'", "'3'",
                                 "'X'"}));
  // the number 10 at height 0.12, the exponent at 0.7 of it; the first
  // centred on the origin (2 characters)
  // 0.18 / 1.5 = 0.12 inch high, b = (0.3 - 2) * 0.5 * 0.836 * 0.18, dN = -0.26
  EXPECT_EQ(lines[1], "T -77 -156 72 0 '10'");
  EXPECT_EQ(lines[2], "T 56 -108 50 0 '0'");
  EXPECT_EQ(count_ticks(lines), 28);
  // decade ticks of 0.12 inch at 1, 10, 100, 1000 (2 inches apart)
  EXPECT_NE(std::find(lines.begin(), lines.end(), "D 1200 72"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "D 3600 72"), lines.end());
  EXPECT_EQ(lines.back(), "M 3600 0");  // the last tick at the full length: no tail
}

TEST_F(LogAxis, PlainNumbersOnTheYAxisShrinkToFitBetweenNineAndTen) {
  graph::alogaxis(0, 0, "Y", 5, 90, 0.1f, 3.1f, AxisOptions{-1, 1, 1, 1, 0});
  const Lines lines = drawn();
  const Lines values = texts(lines);
  ASSERT_EQ(values.size(), 29u);
  EXPECT_EQ(values[0], "'1'");
  EXPECT_EQ(values[8], "'9'");
  EXPECT_EQ(values[9], "'10'");
  EXPECT_EQ(values[27], "'1000'");
  // 0.12 * 0.99^50 = 0.0726 inch: 44 units
  EXPECT_EQ(lines[1].substr(0, 2), "T ");
  EXPECT_NE(lines[1].find(" 44 0 '1'"), std::string::npos) << lines[1];
  EXPECT_EQ(count_ticks(lines), 28);
}

TEST_F(LogAxis, PlainNumbersOnASixInchXAxisOverTwoDecades) {
  graph::alogaxis(0, 0, "X", 6, 0, 0.1f, 2.1f, AxisOptions{1, -1, 0, 1, 0});
  const Lines lines = drawn();
  Lines expected;
  for (int decade = 1; decade <= 10; decade *= 10)
    for (int digit = 1; digit <= 9; ++digit) expected.push_back("'" + std::to_string(digit * decade) + "'");
  expected.push_back("'100'");
  expected.push_back("'X'");
  EXPECT_EQ(texts(lines), expected);
  // height 0.096 inch; 2 at 3 log10 2 = 0.903 inch, centred on its tick:
  // b = (0.3 - 1) * 0.5 * 0.836 * 0.096, dN = -(0.048 + 0.08) - 0.048
  EXPECT_NE(std::find(lines.begin(), lines.end(), "T 525 -106 58 0 '2'"), lines.end());
  // digit ticks of 0.06 inch, decade ticks of 0.12
  EXPECT_NE(std::find(lines.begin(), lines.end(), "D 542 36"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "D 1800 72"), lines.end());
}

// Plain numbers below 1 get the decimals of their decade (one for 0.1-0.9)
// and, written across an axis whose numbers are outward, stand as far out
// as their characters reach: p = dN + number cell x (characters - 0.2).
// The last axis written in plain numbers along it: from 8 (code 0.8) over
// two decades, the lowest code and the decades summing to 2.8.
TEST_F(LogAxis, PlainNumbersUpToTheirLimit) {
  graph::alogaxis(0, 0, "X", 6, 0, 0.8f, 2.0f, AxisOptions{1, -1, 0, 1, 0});
  Lines expected{"'8'", "'9'"};
  for (int digit = 1; digit <= 9; ++digit) expected.push_back("'" + std::to_string(10 * digit) + "'");
  expected.push_back("'100'");
  expected.push_back("'X'");
  EXPECT_EQ(texts(drawn()), expected);
}

TEST_F(LogAxis, PlainNumbersBelowOneAcrossAnOutwardAxis) {
  graph::alogaxis(0, 0, "Y", 5, 90, -1.1f, 2.1f, AxisOptions{-1, 1, 1, 1, 0});
  const Lines lines = drawn();
  const Lines values = texts(lines);
  ASSERT_EQ(values.size(), 20u);
  EXPECT_EQ(values[0], "'0.1'");  // (0.1 of 32 bits lies just above 0.1)
  EXPECT_EQ(values[1], "'0.2'");
  EXPECT_EQ(values[8], "'0.9'");
  EXPECT_EQ(values[9], "'1'");
  EXPECT_EQ(values[18], "'10'");
  // The height: 0.12 lowered by 1 % until 1.05 times it fits between the
  // ticks 9 and 10 (2.5 inches a decade).
  float nh = 0.12f;
  const float room = 2.5f * (1.0f - std::log10(9.0f));
  while (room < 1.05f * nh) nh *= 0.99f;
  const float dn = 0.08f;  // (0.5 nh + gap) - 0.5 nh: ticks and numbers on opposite sides
  for (const auto& [text, chars] : {std::pair{std::string("'1'"), 1}, {"'10'", 2}, {"'0.2'", 3}}) {
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l[0] == 'T' && l.substr(l.find('\'')) == text;
    });
    ASSERT_NE(at, lines.end()) << text;
    const int x = std::stoi(at->substr(2));
    const float p = dn + 0.836f * nh * (static_cast<float>(chars) - 0.2f);
    EXPECT_NEAR(x, -600.0f * p, 1.0f) << *at;
  }
}

TEST_F(LogAxis, YAxisFrom0p003To40) {
  graph::alogaxis(0, 0, "Y", 5, 90, -3.3f, 4.4f, AxisOptions{-1, 1, 1, 1, 0});
  const Lines lines = drawn();
  const Lines values = texts(lines);
  // powers: the value form does not fit (L + D > 4 is false, but D - L > 5)
  EXPECT_EQ(values, (Lines{"'10'", "'-2'", "'10'", "'-1'", "'10'", "'0'", "'10'", "'1'", "'Y'"}));
  EXPECT_EQ(count_ticks(lines), 38);  // 3..9 e-3, 1..9 e-2, e-1, e0, 10..40
}

// Values written across the axis stay within its ends and 0.075 inch
// beyond: the corners hold the other axis's values (a tall power of ten at
// the first tick would reach down among the X axis's; at the far end even
// one with its raised exponent stays within that).
TEST_F(LogAxis, ValuesAcrossTheAxisStayWithinItsEnds) {
  const struct {
    float lowest, decades;
    AxisOptions options;
  } cases[] = {{0.1f, 4.0f, AxisOptions{1, -1, 1, 1, 0}},  {0.1f, 4.0f, AxisOptions{-1, 1, 1, 1, 0}},
               {0.1f, 4.0f, AxisOptions{-1, 1, 1, 1, 1}},  {-10.1f, 20.1f, AxisOptions{-1, 1, 1, 1, 0}},
               {-10.1f, 20.1f, AxisOptions{1, -1, 1, 1, 1}}, {0.1f, 3.1f, AxisOptions{-1, 1, 1, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lowest << " " << c.decades << " " << c.options[1]
                                    << " " << c.options[4]);
    graph::alogaxis(0, 0, "Y", 5, 90, c.lowest, c.decades, c.options);
    std::string colour;
    int bottom = 100000, top = -100000, values = 0;
    for (const auto& l : drawn()) {
      if (l[0] == 'C') colour = l;
      if (colour != "C ffd700" || l.rfind("T ", 0) != 0) continue;
      int x = 0, y = 0, h = 0;
      std::sscanf(l.c_str(), "T %d %d %d", &x, &y, &h);
      bottom = std::min(bottom, y);
      top = std::max(top, y + h * 98 / 100);
      ++values;
    }
    ASSERT_GT(values, 2);
    EXPECT_GE(bottom, -45);
    EXPECT_LE(top, 3000 + 45);
    EXPECT_LE(bottom, 0);  // the first value is still at its tick
  }
}

// Without values, a label pushed off the page across its axis is made
// smaller towards the ticks on its side (a decade's reaches 0.12 inch),
// never over them.
TEST_F(LogAxis, LabelBesideTicksOnlyStaysClearOfThem) {
  graph::alogaxis(-0.5f, 0, "Flux", 5, 90, 0.1f, 3.1f, AxisOptions{1, 1, 2, 1, 0});
  std::vector<std::string> labels;
  for (const auto& l : drawn()) {
    if (l.rfind("T ", 0) != 0) continue;
    int x = 0, y = 0, h = 0;
    std::sscanf(l.c_str(), "T %d %d %d", &x, &y, &h);
    EXPECT_LE(x, (-0.5 - 0.12) * 600 + 1) << l;   // its baseline beyond the ticks
    EXPECT_GE(x - h, -0.95 * 600 - 1) << l;       // its top on the page
    labels.push_back(l);
  }
  EXPECT_EQ(labels.size(), 1u);
}

TEST_F(LogAxis, LowestValueAboveItsDecadeStartsAtTheFirstTick) {
  graph::alogaxis(0, 0, " ", 6, 0, 2.5f, 3.2f, AxisOptions{1, -1, 0, 0, 0});
  const Lines lines = drawn();
  // no tick at 100; 500 at the origin, the line from there
  EXPECT_EQ(lines[0], "C 0000ff");
  EXPECT_EQ(lines[1], "M 0 0");
  EXPECT_EQ(lines[2], "D 0 36");
  EXPECT_EQ(lines[3], "M 0 0");
}

TEST_F(LogAxis, LowestValueBetweenDigitsDrawsTheLineToTheFirstTick) {
  // 2.25 stands for 250: the first tick (300) lies beyond the origin
  graph::alogaxis(0, 0, " ", 6, 0, 2.25f, 3.2f, AxisOptions{1, -1, 0, 0, 0});
  const Lines lines = drawn();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "M 0 0");
  EXPECT_EQ(lines[2].substr(0, 2), "D ");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 2), " 0");  // along the axis first
  EXPECT_NE(lines[2], "D 0 0");
}

TEST_F(LogAxis, AnnotationOffDrawsOnlyLineAndTicks) {
  graph::alogaxis(0, 0, " ", 6, 0, 0.1f, 2.1f, AxisOptions{1, -1, 0, 0, 0});
  const Lines lines = drawn();
  for (const auto& l : lines) EXPECT_TRUE(l[0] == 'M' || l[0] == 'D' || l == "C 0000ff") << l;
  EXPECT_EQ(lines[0], "C 0000ff");
}

TEST_F(LogAxis, InvertedAxisStartsAtTheFarEnd) {
  graph::alogaxis(0, 0, " ", 6, 0, 0.1f, 2.1f, AxisOptions{1, -1, 0, 0, 1});
  const Lines lines = drawn();
  EXPECT_EQ(lines[1], "M 3600 0");
  EXPECT_EQ(lines[2], "D 3600 72");
  EXPECT_EQ(lines[lines.size() - 1], "M 0 0");
}

TEST_F(LogAxis, CodesWithoutASoundAxisDrawTheLineAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {
      {2.5f, 0.2f},  // decades below the lowest digit: no span
      {0.1f, 0.0f}, {nan, 2.1f}, {0.1f, inf}, {400.1f, 2.1f}, {-400.1f, 2.1f},
      {0.1f, 400.1f}, {0.1f, 1.0e9f}, {0.1f, -3.0f}};
  for (const auto& [lowest, decades] : cases) {
    graph::alogaxis(0, 0, "X", 6, 0, lowest, decades, AxisOptions{1, -1, 0, 1, 0});
    EXPECT_EQ(drawn(), (Lines{"C 0000ff", "M 0 0", "D 3600 0"})) << lowest << " " << decades;
  }
}

// The label where the layout puts it while it is on the page (0.95 inch
// left of and 0.55 inch below the origin at most); past the left edge
// across a Y axis (values written out wide) it is made smaller towards the
// values; too long for its axis it is made smaller, still centred.
TEST_F(LogAxis, TheLabelStaysOnThePage) {
  const std::string fifty(50, 'L');
  // Across the numbers 1 ... 1000 on 5 inches: their height lowered by 1 %
  // until 1.05 times it fits between 9 and 10, the label 0.04 inch past
  // the widest (4 cells less 1.2) beyond the numbers' height and gaps.
  float nh = 0.12f;
  while (5.0f / 3.0f * (1.0f - std::log10(9.0f)) < 1.05f * nh) nh *= 0.99f;
  const int fits_x = static_cast<int>(
      std::lround(-600.0f * (nh + 0.184f + 0.836f * nh * (4.0f - 1.2f))));
  struct Case {
    const char* what;
    std::string label;
    float length, angle, lowest, decades;
    AxisOptions options;
    int x, y, height;  // of the label as drawn, in nibs; -1: not checked
    bool centred = true;
  };
  const Case cases[] = {
      {"fits", "Flux", 5, 90, 0.1f, 3.1f, AxisOptions{-1, 1, 1, 1, 0}, fits_x, 1352, 90},
      // Values too wide to leave it room on the page: smaller, its top at
      // the page's edge, its baseline where it was from the values (scaled).
      {"0.00010 to 0.0010 across", "Flux", 5, 90, -4.0f, 1.0f, AxisOptions{-1, 1, 1, 1, 0},
       -570 + 62, 1398, 62},
      // Smaller to pass the ends of its axis by no more than 0.02 inch, as
      // drawn (0.84 of its height a character).
      {"50 on a 4-inch Y axis", fifty, 4, 90, 1.1f, 2.1f, AxisOptions{-1, 1, 1, 1, 0}, -1, 15,
       57},
      // A quarter of its size at the least: then moved along the axis.
      {"50 on a 0.3-inch Y axis", fifty, 0.3f, 90, 1.1f, 1.1f, AxisOptions{-1, 1, 1, 1, 0}, -1,
       -330, 23, false},
      {"50 on a 2-inch X axis", fifty, 2, 0, -2.1f, 2.1f, AxisOptions{1, -1, 0, 1, 0}, 2, -1,
       29},
      // On the page as laid out, but as drawn past the far end: a little
      // smaller.
      {"50 on a 6-inch X axis", fifty, 6, 0, 0.1f, 3.1f, AxisOptions{1, -1, 0, 1, 0}, 28, -1,
       86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph::alogaxis(0, 0, c.label, c.length, c.angle, c.lowest, c.decades, c.options);
    const Lines lines = drawn();
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l[0] == 'T' && l.find("'" + c.label + "'") != std::string::npos;
    });
    ASSERT_NE(at, lines.end());
    int x = 0, y = 0, height = 0, angle = 0;
    ASSERT_EQ(std::sscanf(at->c_str(), "T %d %d %d %d", &x, &y, &height, &angle), 4) << *at;
    EXPECT_EQ(angle, static_cast<int>(c.angle)) << *at;
    if (c.x != -1) {
      EXPECT_NEAR(x, c.x, 1) << *at;
    }
    if (c.y != -1) {
      EXPECT_NEAR(y, c.y, 1) << *at;
    }
    if (c.height != -1) {
      EXPECT_EQ(height, c.height) << *at;
    }
    // On the page, and centred along its axis: 0.825 of its height a
    // character (the height rounded to a nib).
    const auto chars = static_cast<double>(c.label.size());
    const double along = 0.825 * height * chars;
    const double off_centre = 1.0 + 0.825 * 0.5 * chars / 2.0;
    const double centre = 300.0 * c.length;
    if (c.angle == 90) {
      EXPECT_GE(x - height, -570 - 1) << *at;
      EXPECT_GE(y, -330 - 1) << *at;
      if (c.centred) {
        EXPECT_NEAR(y + along / 2, centre, off_centre) << *at;
      }
    } else {
      EXPECT_GE(x, -570 - 1) << *at;
      EXPECT_GE(y, -330 - 1) << *at;
      if (c.centred) {
        EXPECT_NEAR(x + along / 2, centre, off_centre) << *at;
      }
    }
  }
}

TEST_F(LogAxis, ManyDecadesEndWithAFiniteWalk) {
  graph::alogaxis(0, 0, " ", 6, 0, -37.1f, 75.1f, AxisOptions{1, -1, 0, 0, 0});
  const Lines lines = drawn();
  EXPECT_GT(lines.size(), 100u);
  EXPECT_LT(lines.size(), 4000u);
}

}  // namespace
