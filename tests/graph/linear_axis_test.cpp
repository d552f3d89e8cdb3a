#include "graph/linear_axis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A scaled step whose values reach ten over the axis's whole inches (2 x 5)
// takes the next power: 0.2 a step, not 2.
TEST_F(LinearAxis, ValuesReachingTenOverTheAxisTakeTheNextPower) {
  graph::axis(0, 0, "Y", 5, 90, 0, 20000, 5, 0, y_axis);
  Lines texts;
  for (const auto& line : drawn())
    if (line[0] == 'T') texts.push_back(line.substr(line.find('\'')));
  EXPECT_EQ(texts, (Lines{"'0.0'", "'0.2'", "'0.4'", "'0.6'", "'0.8'", "'1.0'", "'Y'", "' / 10'",
                          "'5'"}));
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

// On a Y axis the factor's exponent is raised across the axis, to the left
// of the text running up: 0.8 of a label cell beside it, past the label and
// " / 10" along it.
TEST_F(LinearAxis, FactorOnAYAxisTurnsWithIt) {
  graph::axis(0, 0, "Y", 5, 90, 0, 20000, 5, 0, y_axis);
  const Lines lines = drawn();
  const auto label = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("T ", 0) == 0 && l.find("'Y'") != std::string::npos;
  });
  ASSERT_TRUE(label != lines.end() && lines.end() - label > 2);
  int xl = 0, yl = 0, h = 0, angle = 0, xe = 0, ye = 0;
  ASSERT_EQ(std::sscanf(label->c_str(), "T %d %d %d %d", &xl, &yl, &h, &angle), 4);
  ASSERT_EQ(std::sscanf(label[2].c_str(), "T %d %d", &xe, &ye), 2);
  EXPECT_EQ(angle, 90);
  const double cell = 0.845 * h;  // a label cell in record units
  EXPECT_NEAR(xe - xl, -0.8 * cell, 1.5);
  EXPECT_NEAR(ye - yl, 6.0 * cell, 1.5);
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

// The value written at each tick, read back, with the tick it stands at:
// the ticks are the draws of the blue section, the values the gold texts
// in order (a value with a continued "." is taken whole).
struct TickValue {
  double written;  // the value as read back
  int decimals;    // its printed decimals
  int at;          // its tick's position along the axis (nibs)
  int centre;      // the text's centre along the axis (nibs)
};

std::vector<TickValue> tick_values(const Lines& lines, bool vertical) {
  std::vector<std::string> texts;
  std::vector<int> text_at, ticks;
  std::string section;
  for (const auto& l : lines) {
    if (l[0] == 'C') section = l;
    if (section == "C ffd700" && l.rfind("T ", 0) == 0) {
      const auto q = l.find('\'');
      texts.push_back(l.substr(q + 1, l.size() - q - 2));
      int x = 0, y = 0, h = 0;
      std::sscanf(l.c_str(), "T %d %d %d", &x, &y, &h);
      // along the axis: x of a text written along it; y (less half the
      // height, the shift that centres it) of one written across it
      const double width = 0.84 * h * static_cast<double>(texts.back().size());
      text_at.push_back(vertical ? y + h / 2 : static_cast<int>(x + width / 2));
    }
    if (section == "C 0000ff" && l.rfind("D ", 0) == 0) {
      int x = 0, y = 0;
      std::sscanf(l.c_str(), "D %d %d", &x, &y);
      const int along = vertical ? y : x;
      if (ticks.empty() || ticks.back() != along) ticks.push_back(along);
    }
  }
  std::vector<TickValue> out;
  for (std::size_t i = 0; i < texts.size() && i < ticks.size(); ++i) {
    const auto point = texts[i].find('.');
    out.push_back({std::stod(texts[i]),
                   point == std::string::npos ? 0 : static_cast<int>(texts[i].size() - point - 1),
                   ticks[i], text_at[i]});
  }
  EXPECT_EQ(texts.size(), ticks.size());
  return out;
}

// Each value written is its tick's value, with the fewest decimals that
// write the first value and the step whole (three at the most where three
// put every value within a hundredth of a step), and stands at its tick.
void expect_tick_values(const std::vector<TickValue>& values, double first, double step,
                        int decimals) {
  ASSERT_FALSE(values.empty());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double tick = first + step * static_cast<double>(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(values[i].decimals, decimals) << values[i].written;
    EXPECT_LE(std::fabs(values[i].written - tick), 0.5 * std::pow(10.0, -values[i].decimals) + 1e-9)
        << values[i].written << " at " << tick;
    // (a 32-bit value holds a number to a few units of its last place)
    const double unit = tick == 0.0 ? 0.0 : 4.0 * std::ldexp(1.0, std::ilogb(tick) - 23);
    EXPECT_LE(std::fabs(values[i].written - tick), std::max(0.01 * std::fabs(step), unit))
        << values[i].written << " at " << tick;
    EXPECT_NEAR(values[i].centre, values[i].at, 40) << values[i].written;
  }
}

TEST_F(LinearAxis, EveryTickIsWrittenWithItsOwnValue) {
  const struct {
    float first, step;
    int decimals;
  } cases[] = {
      // an automatic scale's second rounding: first values a tenth of
      // the step apart from its multiples
      {0.0959f, 0.001f, 4}, {0.3534f, 0.001f, 4}, {-0.3534f, 0.001f, 4}, {0.0959f, 0.002f, 4},
      {12.3456f, 0.001f, 4}, {-123.4567f, 0.001f, 4},
      // (a 32-bit value near 1234 holds no fourth decimal)
      {-1234.5671f, 0.001f, 3},
      // through 0 and below 0.001: written in fixed form, 0 only at 0
      {-0.0021f, 0.001f, 4}, {0.0001f, 0.001f, 4}, {-0.0001f, 0.001f, 4},
      // a first value within a hundredth of a step of 0 counts as 0
      {3e-6f, 0.001f, 3}, {-3e-6f, 0.001f, 3},
      // manual first values and extra axes' multiplied ones
      {0.09595f, 0.001f, 5}, {0.14385f, 0.0015f, 5}, {0.333333f, 0.001f, 5},
      // as many as three decimals: as always
      {0.096f, 0.001f, 3}, {0, 1.0f / 3.0f, 3}, {0.1f, 1.0f / 3.0f, 3}, {0.35f, 0.25f, 2},
      {-0.56f, 0.08f, 2}, {0, 0.002f, 3}, {1000, 2, 0}, {0.3f, 0.001f, 3}, {1000.5f, 1, 1},
      {-2000.25f, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " by " << c.step);
    graph::axis(0, 0, "X", 6, 0, c.first, c.step, 6, 0, x_axis);
    expect_tick_values(tick_values(drawn(), false), c.first, c.step, c.decimals);
    graph::axis(0, 0, "Y", 5, 90, c.first, c.step, 5, 0, y_axis);
    expect_tick_values(tick_values(drawn(), true), c.first, c.step, c.decimals);
  }
}

// The boxes of the texts drawn, in nibs: a text and the texts continuing
// it are one box, 0.84 of the height a printed character (the last one's
// blank column left out), from the depth of its descenders below the
// baseline to 0.98 of the height above it; at 90 degrees it rises to the
// left, at -90 to the right.
struct TextBox {
  double x0, y0, x1, y1;
  std::string text;
};

// How far below its baseline a text reaches, per unit of height: the
// descenders of g, j, p, q and y, the tails of the comma and semicolon.
double depth(const std::string& text) {
  if (text.find_first_of("gjpqy") != std::string::npos) return 0.42;
  return text.find_first_of(",;") != std::string::npos ? 0.14 : 0.0;
}

std::vector<TextBox> text_boxes(const Lines& lines) {
  std::vector<TextBox> boxes;
  double length = 0;
  int h = 0, angle = 0, x = 0, y = 0;
  const auto close = [&] {
    if (boxes.empty()) return;
    TextBox& b = boxes.back();
    length -= 0.28 * h;
    const double below = depth(b.text) * h;
    if (angle == 90)
      b = {x - 0.98 * h, static_cast<double>(y), x + below, y + length, b.text};
    else if (angle == -90)
      b = {x - below, y - length, x + 0.98 * h, static_cast<double>(y), b.text};
    else
      b = {static_cast<double>(x), y - below, x + length, y + 0.98 * h, b.text};
    EXPECT_TRUE(angle == 0 || angle == 90 || angle == -90) << angle;
  };
  for (const auto& l : lines) {
    const auto q = l.find('\'');
    if (l.rfind("T ", 0) == 0) {
      close();
      std::sscanf(l.c_str(), "T %d %d %d %d", &x, &y, &h, &angle);
      boxes.push_back({0, 0, 0, 0, l.substr(q + 1, l.size() - q - 2)});
      length = 0.84 * h * static_cast<double>(boxes.back().text.size());
    } else if (l.rfind("T+ ", 0) == 0) {
      int hc = 0;
      std::sscanf(l.c_str(), "T+ %d", &hc);
      const std::string more = l.substr(q + 1, l.size() - q - 2);
      boxes.back().text += more;
      length += 0.84 * hc * static_cast<double>(more.size());
    }
  }
  close();
  return boxes;
}

// No two texts overlap, and none passes the page's left or bottom edge (1
// inch left of and 0.6 inch below the origin).
void expect_apart_on_the_page(const std::vector<TextBox>& boxes) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const TextBox& a = boxes[i];
    EXPECT_GE(a.x0, -600) << a.text;
    EXPECT_GE(a.y0, -360) << a.text;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const TextBox& b = boxes[j];
      EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
          << "'" << a.text << "' over '" << b.text << "'";
    }
  }
}

// A label with its factor beside values too wide to leave it room on the
// page is made smaller, towards the values but clear of them; with room,
// it is drawn at its own size and place.
TEST_F(LinearAxis, LabelBesideWideValuesIsMadeSmallerClearOfThem) {
  const struct {
    float first, step;
    std::string label;
    bool smaller;
  } cases[] = {{1234.5671f, 0.0002f, "Y Label", true},
               {-1234.5671f, 0.0002f, "Y Label", true},
               {2451545.25f, 0.25f, "Julian date", true},
               {-6562.801f, 0.002f, "Wavelength", true},
               {10, 4, "Y Label", false},
               {0.0959f, 0.001f, "Y Label", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " by " << c.step);
    graph::axis(0, 0, c.label, 5, 90, c.first, c.step, 5, 0, y_axis);
    const std::vector<TextBox> boxes = text_boxes(drawn());
    expect_apart_on_the_page(boxes);
    const auto label = std::find_if(boxes.begin(), boxes.end(), [&](const TextBox& b) {
      return b.text.rfind(c.label, 0) == 0;
    });
    ASSERT_NE(label, boxes.end());
    const double height = (label->x1 - label->x0) / (0.98 + depth(label->text));
    if (c.smaller) {
      EXPECT_LT(height, 90 - 1);
      EXPECT_GE(height, 0.5 * 90 - 1);  // values made smaller rather than this
    } else {
      EXPECT_NEAR(height, 90, 1);
    }
  }
}

// Values written across an X axis below it reach down towards the page's
// edge: the label below them is made smaller, clear of them, and all of it
// (its descenders too) stays within the page's bottom edge as laid out
// (0.55 inch below the origin).
TEST_F(LinearAxis, LabelBelowValuesWrittenAcrossStaysOnThePageWithItsDescenders) {
  for (const std::string label : {"Julian day (geocentric)", "Flux, normalised", "JD"}) {
    for (const float first : {2451545.25f, 1234.5671f, 1234.5f, 12.5f}) {
      SCOPED_TRACE(testing::Message() << label << " " << first);
      graph::axis(0, 0, label, 6, 0, first, 0.25f, 6, 0, AxisOptions{1, -1, 1, 1, 0});
      const std::vector<TextBox> boxes = text_boxes(drawn());
      expect_apart_on_the_page(boxes);
      const auto at = std::find_if(boxes.begin(), boxes.end(), [&](const TextBox& b) {
        return b.text.rfind(label, 0) == 0;
      });
      ASSERT_NE(at, boxes.end());
      EXPECT_GE(at->y0, -0.55 * 600 - 1) << at->text;
    }
  }
}

// Without values, a label pushed off the page across its axis is made
// smaller towards the ticks on its side, never over them.
TEST_F(LinearAxis, LabelBesideTicksOnlyStaysClearOfThem) {
  graph::axis(-0.5f, 0, "Y Label", 5, 90, 0, 1, 5, 0, AxisOptions{1, 1, 2, 1, 0});
  const std::vector<TextBox> boxes = text_boxes(drawn());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_LE(boxes[0].x1, (-0.5 - 0.07) * 600 + 1);
  EXPECT_GE(boxes[0].x0, -0.95 * 600 - 1);
}

// A long label passes neither end of its axis by more than a little (the
// corners beyond hold the other axis's values): it is made smaller, still
// centred.
TEST_F(LinearAxis, LongLabelsStayBesideTheirAxis) {
  const std::string fifty(50, 'L');
  for (const float length : {5.0f, 6.0f, 3.0f}) {
    for (const float angle : {0.0f, 90.0f}) {
      SCOPED_TRACE(testing::Message() << length << " at " << angle);
      graph::axis(0, 0, fifty, length, angle, 0, 0.0001f, length, 0,
                  angle == 0 ? x_axis : y_axis);
      const std::vector<TextBox> boxes = text_boxes(drawn());
      expect_apart_on_the_page(boxes);
      const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const TextBox& b) {
        return b.text.rfind(fifty, 0) == 0;
      });
      ASSERT_NE(found, boxes.end());
      const TextBox& label = *found;
      const double from = angle == 0 ? label.x0 : label.y0;
      const double to = angle == 0 ? label.x1 : label.y1;
      EXPECT_GE(from, -0.02 * 600 - 2);
      EXPECT_LE(to, (length + 0.02) * 600 + 2);
      EXPECT_NEAR((from + to) / 2, length * 300, 0.05 * 600);
      // the factor's power, last, ends there too
      EXPECT_EQ(boxes.back().text, "4");
      EXPECT_LE(angle == 0 ? boxes.back().x1 : boxes.back().y1, (length + 0.02) * 600 + 2);
    }
  }
}

// From the far end with a lead-in: each value at its own tick, the first a
// quarter interval in from the far end.
TEST_F(LinearAxis, InvertedAxisWithALeadInWritesEachValueAtItsTick) {
  graph::axis(0, 0, "X", 6.25f, 0, 0, 1, 6.25f, 0.25f, AxisOptions{1, -1, 0, 1, 1});
  const std::vector<TickValue> values = tick_values(drawn(), false);
  ASSERT_EQ(values.size(), 7u);
  EXPECT_EQ(values[0].at, 3600);
  EXPECT_EQ(values[6].at, 0);
  expect_tick_values(values, 0, 1, 0);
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
               {"T\v\v2", 1, 1},   {"T\v2", 1, 0},
               // a font switch or a backspace after a shift prints nothing there
               {"T\n\t\n2", 0, 1}, {"T\n\b\n2", 0, 1}};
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
