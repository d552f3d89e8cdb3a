// The texts of graph-driver pages drawn by the test program xyplot_page:
// the value written at every tick of a linear axis is the tick's value, and
// no text of a page is drawn over another or off the page, across a table
// of layouts, each checked in the plot record file and rendered by
// Ghostscript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/plot_records.hpp"

namespace {

using namespace e2e_plot;

const char* const gs_path = "/usr/bin/gs";

// ---------------------------------------------------------------------------
// Text boxes from the plot records, in nibs (1/600 inch) from the plot
// origin.  A text and the texts that continue it are one box: the stroke
// font's cell (0.84 of the height) a printed character, the last one's
// blank right column left out, from the depth of its descenders (0.42 of
// the height below the baseline for g, j, p, q, y; 0.14 for a comma) to the
// top of its capitals (0.98 above).

struct Box {
  double x0, y0, x1, y1;
  std::string text;
};

int printed(const std::string& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 32; }));
}

// How far below its baseline a text reaches, per unit of height: the
// descenders of g, j, p, q and y, the tails of the comma and semicolon.
double depth(const std::string& text) {
  if (text.find_first_of("gjpqy") != std::string::npos) return 0.42;
  return text.find_first_of(",;") != std::string::npos ? 0.14 : 0.0;
}

std::vector<Box> text_boxes(const std::vector<Rec>& recs) {
  std::vector<Box> out;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].op != op_text || (recs[i].hx == 0 && recs[i].hy == 0)) continue;
    const Rec& t = recs[i];
    std::string text = t.text;
    double length = 0.84 * t.w1 * printed(t.text);
    for (std::size_t j = i + 1;
         j < recs.size() && recs[j].op == op_text && recs[j].hx == 0 && recs[j].hy == 0; ++j) {
      text += recs[j].text;
      length += 0.84 * recs[j].w1 * printed(recs[j].text);
    }
    length -= 0.28 * t.w1;
    const double below = depth(text) * t.w1, above = 0.98 * t.w1;
    EXPECT_TRUE(t.angle == 0 || t.angle == 90) << t.angle << " " << text;
    if (t.angle == 90) {
      out.push_back({t.hx - above, static_cast<double>(t.hy), t.hx + below, t.hy + length, text});
    } else {
      out.push_back({static_cast<double>(t.hx), t.hy - below, t.hx + length, t.hy + above, text});
    }
  }
  return out;
}

bool overlap(const Box& a, const Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The page every device shows: from 1 inch left of and 0.6 inch below the
// plot origin, 11 by 8.5 inches.
void expect_texts_apart_and_on_the_page(const std::vector<Rec>& recs) {
  const std::vector<Box> boxes = text_boxes(recs);
  ASSERT_FALSE(boxes.empty());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& a = boxes[i];
    EXPECT_TRUE(a.x0 >= -600 && a.y0 >= -360 && a.x1 <= 6000 && a.y1 <= 4740)
        << "'" << a.text << "' leaves the page: " << a.x0 << " " << a.y0 << " " << a.x1 << " "
        << a.y1;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& b = boxes[j];
      EXPECT_FALSE(overlap(a, b)) << "'" << a.text << "' (" << a.x0 << " " << a.y0 << " " << a.x1
                                  << " " << a.y1 << ") over '" << b.text << "' (" << b.x0 << " "
                                  << b.y0 << " " << b.x1 << " " << b.y1 << ")";
    }
  }
}

// Ghostscript renders the PostScript page, and draws something on it.
void expect_rendered(const std::string& postscript) {
  e2e::RunOptions o;
  o.program = gs_path;
  o.files = {{"vect.rpl", postscript}};
  o.args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r36",
            "-sOutputFile=page.pgm", "vect.rpl"};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  const std::string page = r.file("page.pgm");
  // P5, the size, the largest grey, then one byte a pixel
  std::size_t at = 0;
  for (int line = 0; line < 3 && at != std::string::npos; ++line) at = page.find('\n', at + 1);
  ASSERT_EQ(page.rfind("P5", 0), 0u);
  ASSERT_NE(at, std::string::npos);
  const auto dark = std::count_if(page.begin() + static_cast<std::ptrdiff_t>(at) + 1, page.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 160; });
  EXPECT_GT(dark, 200) << "an empty page";
}

struct Layout {
  std::string name;
  std::string page;
  std::string typed = "";
};

std::string curve(const std::vector<std::pair<double, double>>& points) {
  std::string s = "curve 0 0 0xFF0000 0 1\n";
  char line[80];
  for (const auto& [x, y] : points) {
    std::snprintf(line, sizeof line, "%.9g %.9g\n", x, y);
    s += line;
  }
  return s;
}

const std::string fifty(50, 'L');
const std::string long_y = "Relative flux (normalised to comparison star)";
const std::string long_title = "Light curve of V1234 Cyg, 2024 season";

TEST(GraphTextsE2E, NoTextOverAnotherOrOffThePage) {
  E2E_REQUIRE("xyplot_page");
  ASSERT_TRUE(std::filesystem::exists(gs_path)) << "Ghostscript is not installed";
  const std::string plain = "xlabel X Label\nylabel Y Label\ntitle Title\n";
  const Layout layouts[] = {
      {"plain", plain + curve({{1, 10}, {2, 20}, {3, 30}})},
      {"wide values with a factor beside the Y label",
       plain + curve({{1, 1234.5671}, {2, 1234.5675}, {3, 1234.5679}})},
      {"the same, negative", plain + curve({{1, -1234.5671}, {2, -1234.5675}, {3, -1234.5679}})},
      {"Julian dates", plain + curve({{2451545.25, 2451545.25}, {2451546.75, 2451546.75}})},
      {"a long title over a long Y label",
       "xlabel Time (d)\nylabel " + long_y + "\ntitle " + long_title + "\n" +
           curve({{1, 0.98}, {2, 1.01}, {3, 1.02}})},
      {"long labels with factors on both axes, a long title",
       "xlabel " + fifty + "\nylabel " + fifty + "\ntitle " + std::string(50, 'T') + "\n" +
           curve({{0.0001, 0.0001}, {0.0002, 0.0002}})},
      {"long Y label with factor beside wide X values",
       "xlabel X\nylabel " + long_y + "\ntitle " + long_title + "\n" +
           curve({{0.0959, 0.0001}, {0.0975, 0.0002}, {0.1006, 0.0003}})},
      {"four decimals on both axes",
       plain + curve({{0.0959, 0.0959}, {0.0975, 0.0975}, {0.1006, 0.1006}})},
      {"inverted axes, negative values", "invert 1 1\n" + plain +
                                              curve({{-0.3534, -0.56}, {-0.3499, -0.2}})},
      {"manual axes, shorter", "xcontrol 4 8 0 0.5\nycontrol 3 6 0 0.25\n" + plain +
                                   curve({{1, 0.5}, {2, 1}})},
      {"manual axes, lead-in", "xcontrol 6 6.25 0.0959 0.001\nycontrol 5 5.5 12.3456 0.001\n" +
                                   plain + curve({{0.097, 12.346}, {0.099, 12.349}})},
      {"antilog axes, long labels", "xcontrol -1 0 0 0\nycontrol -1 0 0 0\nxlabel " + fifty +
                                        "\nylabel " + fifty + "\ntitle " + long_title + "\n" +
                                        curve({{-4, -10}, {-3, 10}})},
      {"antilog Y axis values written out", "ycontrol 5 1.0 -4.0 0\nylabel " + long_y +
                                                "\ntitle Flux\n" + curve({{1, -4}, {2, -3}})},
      {"extra linear axes", "inter 1\n" + plain + curve({{0.0959, 1234.5671}, {0.1006, 1234.5679}}),
       "X A F\nX1.5\n0.0015\nExtra X label\nY2\n0.0004\nExtra Y label\nOq"},
      {"extra linear axes with long labels",
       "inter 1\nxlabel " + fifty + "\nylabel " + fifty + "\ntitle " + long_title + "\n" +
           curve({{0.0001, 0.0001}, {0.0002, 0.0002}}),
       "X A F\nX3\n0.0001\n" + fifty + "\nY3\n0.0001\n" + fifty + "\nOq"},
      {"extra antilog axes", "inter 1\n" + plain + curve({{1, 1}, {100, 1000}}),
       "X A F\nx-1.0\n3.0\nExtra X label\ny0.1\n4.0\nExtra Y label\nOq"},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const std::string devs = l.typed.empty() ? "devs X A F\n" : "";
    const e2e::RunResult r = draw(devs + l.page, l.typed);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    const std::vector<Rec> recs = records(r.file("plot.plt"));
    // the page the test is about: the last one of the file
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < recs.size(); ++i) {
      if (recs[i].op == op_end_page) ends.push_back(i);
    }
    ASSERT_EQ(ends.size(), l.typed.empty() ? 1u : 2u);
    const std::size_t last = ends.size() > 1 ? ends[ends.size() - 2] + 1 : 0;
    const std::vector<Rec> page(recs.begin() + static_cast<std::ptrdiff_t>(last), recs.end());
    if (!l.typed.empty()) {  // the extra axes were drawn: their labels are there
      const std::vector<std::string> t = texts(page);
      EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const std::string& s) {
        return s.find("Extra X") == 0 || s == fifty;
      }));
    }
    expect_texts_apart_and_on_the_page(page);
    expect_rendered(r.file("vect.rpl"));
  }
}

// ---------------------------------------------------------------------------
// Tick values on the automatic axes: the value written at each tick, read
// back, is the tick's value (its place on the axis in the scale the driver
// reports), to within a hundredth of the step and the rounding of its own
// decimals; all values of an axis have the same decimals, no more than the
// first value and the step need.

struct Scale {
  double first = 0, step = 0;
};

Scale reported_scale(const e2e::RunResult& r, const std::string& key) {
  Scale s;
  double length = 0, intervals = 0;
  std::sscanf(reported(r, key).c_str(), "%lf %lf %lf %lf", &length, &intervals, &s.first, &s.step);
  return s;
}

int decimals_of(const std::string& text) {
  const auto point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// Four units of the last place of a 32-bit value: what it holds of a
// number, after the few roundings that made it.
double precision(double v) { return v == 0.0 ? 0.0 : 4.0 * std::ldexp(1.0, std::ilogb(v) - 23); }

// The decimals that write a 32-bit value (printed with nine digits) whole,
// to within its precision.
int needed_decimals(double printed) {
  const double v = static_cast<float>(printed);
  if (v == 0.0) return 0;
  const double unit = precision(v);
  for (int n = 0; n < 7; ++n) {
    const double s = std::pow(10.0, n);
    if (std::fabs(v * s - std::round(v * s)) <= s * unit) return n;
  }
  return 7;
}

// The gold texts of the page in order: the X axis's values come first,
// then the Y axis's; each axis's green texts follow its values: the label
// and, when the values are scaled, " * 10" or " / 10" and the power.
void expect_values_at_ticks(const std::vector<Rec>& recs, int axis, const Scale& s) {
  std::vector<std::string> values, labels;
  int section = -1;
  std::int32_t colour = 0;
  for (const Rec& r : recs) {
    if (r.op == op_colour) {
      if (r.value == 0xFFD700 && colour != 0xFFD700) ++section;
      colour = r.value;
    } else if (section == axis && r.op == op_text && colour == 0xFFD700) {
      values.push_back(r.text);
    } else if (section == axis && r.op == op_text && colour == 0x00FF00) {
      labels.push_back(r.text);
    }
  }
  ASSERT_EQ(values.size(), axis == 0 ? 7u : 6u);
  double scale = 1.0;
  if (labels.size() == 3) {
    const int power = std::stoi(labels[2]);
    scale = std::pow(10.0, labels[1] == " * 10" ? power : -power);
  }
  const Scale shown{s.first * scale, s.step * scale};
  const int decimals = std::max(needed_decimals(shown.first), needed_decimals(shown.step));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double tick = shown.first + shown.step * static_cast<double>(i);
    const double written = std::stod(values[i]);
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(decimals_of(values[i]), decimals <= 3 ? decimals_of(values[0]) : decimals);
    EXPECT_LE(std::fabs(written - tick),
              0.5 * std::pow(10.0, -decimals_of(values[i])) + precision(tick))
        << tick;
    EXPECT_LE(std::fabs(written - tick), std::max(0.01 * shown.step, precision(tick))) << tick;
  }
}

void check_ticks(const std::vector<double>& data, bool on_x) {
  std::string page = "devs F\nxlabel X\nylabel Y\ntitle T\ncurve 0 0 1 0 1\n";
  char line[80];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(line, sizeof line, "%.9g %.9g\n", on_x ? data[i] : double(i + 1),
                  on_x ? double(i + 1) : data[i]);
    page += line;
  }
  const e2e::RunResult r = draw(page);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<Rec> recs = records(r.file("plot.plt"));
  const Scale s = reported_scale(r, on_x ? "xcontrol" : "ycontrol");
  expect_values_at_ticks(recs, on_x ? 0 : 1, s);
}

TEST(GraphTextsE2E, EveryTickIsWrittenWithItsOwnValue) {
  E2E_REQUIRE("xyplot_page");
  const std::vector<std::vector<double>> table = {
      {0.0959, 0.0975, 0.1006}, {0.3534, 0.3550, 0.3580}, {-0.3534, -0.3550, -0.3580},
      {12.3456, 12.348, 12.3501}, {1, 10, 30}, {0.3, 5.7, 2.0}, {-0.5, -0.2},
      {1234.5671, 1234.5675, 1234.5679}, {0.001, 0.0072}};
  for (const auto& data : table) {
    for (const bool on_x : {false, true}) {
      SCOPED_TRACE(testing::Message() << data[0] << (on_x ? " on X" : " on Y"));
      check_ticks(data, on_x);
    }
  }
}

// Random three-point data of a span of 0.004 to 0.005, where about half
// the axes start a tenth of a step off the step's multiples.
TEST(GraphTextsE2E, RandomNarrowDataAreWrittenAtTheirTicks) {
  E2E_REQUIRE("xyplot_page");
  std::mt19937 random(29);
  std::uniform_real_distribution<double> start(-2.0, 2.0), span(0.004, 0.005), inside(0.0, 1.0);
  for (int n = 0; n < 24; ++n) {
    const double low = start(random), width = span(random);
    const std::vector<double> data = {low + inside(random) * width, low, low + width};
    const bool on_x = n % 2 == 0;
    SCOPED_TRACE(testing::Message() << low << " + " << width << (on_x ? " on X" : " on Y"));
    check_ticks(data, on_x);
  }
}

}  // namespace
