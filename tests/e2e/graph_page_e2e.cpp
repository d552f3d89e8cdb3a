// Pages of the graph driver drawn by the test program xyplot_page: the
// dialogue with its log and save file, worked pages checked in the plot
// record file, in the PostScript rendered by Ghostscript and in the Xterm
// stream decoded by tek2plot, and the calls the driver must refuse or
// survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/device_menu.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/plot_records.hpp"
#include "tests/e2e/terminal_streams.hpp"

namespace {

using namespace e2e_plot;
using e2e_terminal::Segment;
using e2e_terminal::terminal_segments;
using e2e_terminal::tek2plot_path;

const char* const gs_path = "/usr/bin/gs";

bool has_run(const std::vector<std::string>& all, const std::vector<std::string>& run) {
  return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

// The moves and draws right after the last setting of `colour`.
struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

// Positions of pen records (moves and draws) in the blue line-and-tick
// sections of the axes, in page order: one vector per axis drawn.
std::vector<std::vector<Rec>> blue_sections(const std::vector<Rec>& recs) {
  std::vector<std::vector<Rec>> out;
  bool in_blue = false;
  for (const Rec& r : recs) {
    if (r.op == op_colour) {
      in_blue = r.value == 0x0000FF;
      if (in_blue) out.emplace_back();
    } else if (in_blue && (r.op == op_move || r.op == op_draw)) {
      out.back().push_back(r);
    } else if (r.op == 19 || r.op == op_text || r.op == 6) {
      in_blue = false;
    }
  }
  return out;
}

// Ticks of an antilog axis: every tick ends with a move back to its point,
// after the one move to the origin.
int tick_count(const std::vector<Rec>& section) {
  return static_cast<int>(std::count_if(section.begin(), section.end(),
                                        [](const Rec& r) { return r.op == op_move; })) - 1;
}

// ---------------------------------------------------------------------------
// Ghostscript: the page as a grey map at 72 dpi.

struct Grey {
  int w = 0, h = 0;
  std::string px;
  bool dark(int col, int row) const {
    if (col < 0 || row < 0 || col >= w || row >= h) return false;
    return std::uint8_t(px[static_cast<std::size_t>(row * w + col)]) < 128;
  }
  // Something dark within one pixel of (col, row).
  bool dark_near(double col, double row) const {
    const int c = static_cast<int>(std::lround(col)), r = static_cast<int>(std::lround(row));
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        if (dark(c + dc, r + dr)) return true;
      }
    }
    return false;
  }
};

Grey render(const std::string& postscript) {
  e2e::RunOptions o;
  o.program = gs_path;
  o.files = {{"vect.rpl", postscript}};
  o.args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r72",
            "-sOutputFile=page.pgm", "vect.rpl"};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  const std::string d = r.file("page.pgm");
  Grey g;
  std::size_t pos = 0;
  std::vector<std::string> head;
  while (head.size() < 3 && pos < d.size()) {
    const std::size_t e = d.find('\n', pos);
    if (e == std::string::npos) break;
    const std::string l = d.substr(pos, e - pos);
    pos = e + 1;
    if (!l.empty() && l[0] != '#') head.push_back(l);
  }
  if (head.size() == 3 && head[0] == "P5" && std::sscanf(head[1].c_str(), "%d %d", &g.w, &g.h) == 2) {
    g.px = d.substr(pos);
  }
  EXPECT_EQ(g.px.size(), static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
  return g;
}

// Raster position of a point in nibs (1/600 inch from the device origin):
// PostScript points (588 - 0.12 y, 0.12 x), rows counted from the top.
struct Pixel {
  double col, row;
};
Pixel pixel_of(const Grey& g, double x_nibs, double y_nibs) {
  return {588.0 - 0.12 * y_nibs, static_cast<double>(g.h) - 0.12 * x_nibs};
}

bool has_segment(const std::vector<Segment>& all, Segment s) {
  return std::find(all.begin(), all.end(), s) != all.end();
}

const std::string first_page =
    "devs X A F\n"
    "xlabel X\nylabel Y\ntitle Untitled\n"
    "curve 0 0 0xFF0000 0 1\n"
    "1 10\n2 20\n3 30\n";

// The curve drawn in colour 1: the moves and draws after the last change
// to that colour, up to the next change.
std::vector<Rec> curve_path(const std::vector<Rec>& recs) {
  std::vector<Rec> path;
  bool in_curve = false;
  for (const Rec& x : recs) {
    if (x.op == op_colour) {
      in_curve = x.value == 1;
      if (in_curve) path.clear();
    } else if (in_curve && (x.op == op_move || x.op == op_draw)) {
      path.push_back(x);
    }
  }
  return path;
}

TEST(GraphPageE2E, WorkedPageInTheRecordFile) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw(first_page);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out.find("DEVICES="), std::string::npos) << "the devices were named";
  EXPECT_EQ(reported(r, "xcontrol"), "6 6 0.800000012 0.400000006");
  EXPECT_EQ(reported(r, "ycontrol"), "5 5 10 4");
  EXPECT_EQ(r.file("fort.7"),
            "   0  0.400000    \n"
            "   0   4.00000    \n"
            "   0   4.00000    \n"
            "   0  0.400000    \n");

  const std::vector<Rec> recs = records(r.file("plot.plt"));
  const std::vector<std::string> t = texts(recs);
  EXPECT_TRUE(has_run(t, {"0.8", "1.2", "1.6", "2.0", "2.4", "2.8", "3.2", "X"}));
  EXPECT_TRUE(has_run(t, {"10", "14", "18", "22", "26", "30", "Y"}));
  // The polyline, relative to the page origin.
  std::vector<Point> pen;
  for (const Rec& x : recs) {
    if (x.op == op_move || x.op == op_draw) pen.push_back({x.op == op_move ? -x.w1 - 100000 : x.w1, x.w2});
  }
  const std::vector<Point> polyline{{-300 - 100000, 0}, {1800, 1500}, {3300, 3000}};
  EXPECT_NE(std::search(pen.begin(), pen.end(), polyline.begin(), polyline.end()), pen.end());
  // The title, and the end of the page.
  const auto title = std::find_if(recs.begin(), recs.end(),
                                  [](const Rec& x) { return x.op == op_text && x.text == "Untitled"; });
  ASSERT_NE(title, recs.end());
  EXPECT_EQ(title->hx, 2382);
  EXPECT_EQ(title->hy, 2748);
  EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Rec& x) { return x.op == op_end_page; }), 1);
}

TEST(GraphPageE2E, WorkedPageRenderedByGhostscript) {
  E2E_REQUIRE("xyplot_page");
  ASSERT_TRUE(std::filesystem::exists(gs_path)) << "Ghostscript is not installed";
  const e2e::RunResult r = draw(first_page);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const Grey g = render(r.file("vect.rpl"));
  ASSERT_GT(g.h, 0);
  // The frame, 1.0..7.0 by 0.6..5.6 inches: each side dark along its length.
  const auto side_dark = [&](double x1, double y1, double x2, double y2) {
    int dark = 0;
    const int n = 100;
    for (int k = 0; k <= n; ++k) {
      const double f = 0.05 + 0.9 * k / n;  // clear of the corners
      const Pixel p = pixel_of(g, x1 + f * (x2 - x1), y1 + f * (y2 - y1));
      dark += g.dark_near(p.col, p.row) ? 1 : 0;
    }
    return dark;
  };
  EXPECT_EQ(side_dark(600, 360, 4200, 360), 101);
  EXPECT_EQ(side_dark(600, 3360, 4200, 3360), 101);
  EXPECT_EQ(side_dark(600, 360, 600, 3360), 101);
  EXPECT_EQ(side_dark(4200, 360, 4200, 3360), 101);
  // The polyline's vertex and the middle of its two segments; an empty
  // point of the frame beside them.
  for (const auto& [x, y] : {std::pair{2400.0, 1860.0}, {1650.0, 1110.0}, {3150.0, 2610.0}}) {
    const Pixel p = pixel_of(g, x, y);
    EXPECT_TRUE(g.dark_near(p.col, p.row)) << x << " " << y;
  }
  const Pixel empty = pixel_of(g, 3150.0, 1110.0);
  EXPECT_FALSE(g.dark_near(empty.col, empty.row));
}

TEST(GraphPageE2E, WorkedPageOnTheXterm) {
  E2E_REQUIRE("xyplot_page");
  ASSERT_TRUE(std::filesystem::exists(tek2plot_path)) << "tek2plot is not installed";
  const e2e::RunResult r = draw(first_page);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<Segment> s = terminal_segments(r.out);
  EXPECT_TRUE(has_segment(s, {204, 81, 545, 422})) << s.size();
  EXPECT_TRUE(has_segment(s, {545, 422, 886, 763}));
}

// Each curve after the first starts a new pen, and so does the title of a
// page of several curves; stacked histograms add up on the ordinate only.
TEST(GraphPageE2E, NewPensAndStackedHistogramsOnTheAbscissa) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult lines = draw(
      "devs F\ncurve 0 0 1 0 1\n1 10\n2 20\ncurve 0 0 2 0 1\n1 5\n2 6\n"
      "curve 0 0 3 0 1\n1 7\n2 8\n");
  ASSERT_TRUE(lines.exited_with(0)) << lines.describe();
  const std::vector<Rec> recs = records(lines.file("plot.plt"));
  EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Rec& x) { return x.op == 6; }), 3);
  const e2e::RunResult stacked =
      draw("devs F\ncurve 998 0 1 0 1\n1 10\n2 20\n3 30\ncurve 998 0 2 0 1\n1 1\n2 2\n3 3\n");
  ASSERT_TRUE(stacked.exited_with(0)) << stacked.describe();
  EXPECT_EQ(reported(stacked, "xcontrol"), "6 6 0.800000012 0.400000006");
}

// Automatic linear scales: first value and value per interval written back.
TEST(GraphPageE2E, AutomaticLinearScales) {
  E2E_REQUIRE("xyplot_page");
  struct Case {
    std::string points;
    std::string x, y;
  };
  const Case cases[] = {
      {"1234 -3.2\n5678 47.5\n", "6 6 1200 800", "5 5 -20 20"},
      {"0.001 -0.5\n0.0072 -0.2\n", "6 6 0 0.00200000009", "5 5 -0.560000002 0.0799999982"},
      {"1 5\n2 5\n3 5\n", "6 6 0.800000012 0.400000006", "5 5 0 4"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = draw("devs F\ncurve 0 0 1 0 1\n" + c.points);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(reported(r, "xcontrol"), c.x) << c.points;
    EXPECT_EQ(reported(r, "ycontrol"), c.y) << c.points;
  }
  const e2e::RunResult r = draw("devs F\ncurve 0 0 1 0 1\n0.001 1\n0.0072 2\n");
  EXPECT_TRUE(has_run(texts(records(r.file("plot.plt"))),
                      {"0.000", "0.002", "0.004", "0.006", "0.008", "0.010", "0.012"}));
}

TEST(GraphPageE2E, PowerOfTenFactors) {
  E2E_REQUIRE("xyplot_page");
  {
    const e2e::RunResult r = draw("devs F\nxlabel X\ncurve 0 0 1 0 1\n0 1\n120000 2\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_TRUE(has_run(texts(records(r.file("plot.plt"))),
                        {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2", "X", " / 10", "5"}));
    EXPECT_EQ(lines_of(r.file("fort.7")).at(0), "   4   20000.0    ");
  }
  {
    const e2e::RunResult r = draw("devs F\nxlabel X\ncurve 0 0 1 0 1\n0.001 1\n0.002 2\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_TRUE(has_run(texts(records(r.file("plot.plt"))),
                        {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "X", " * 10", "3"}));
    EXPECT_EQ(lines_of(r.file("fort.7")).at(0), "  -4  0.200000E-03");
  }
}

TEST(GraphPageE2E, AntilogAxesAutomatic) {
  E2E_REQUIRE("xyplot_page");
  // 3..700 on X, 0.02..35 on Y; all but 35 are tick values.
  std::string points;
  for (const auto& [x, y] : {std::pair{3.0f, 0.02f}, {30.0f, 0.5f}, {700.0f, 35.0f}}) {
    char line[80];
    std::snprintf(line, sizeof line, "%.9g %.9g\n", std::log10(x), std::log10(y));
    points += line;
  }
  const e2e::RunResult r = draw("devs F\nxcontrol -1 0 0 0\nycontrol -1 0 0 0\n"
                                "curve 0 0 1 0 1\n" + points);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<Rec> recs = records(r.file("plot.plt"));
  const std::vector<std::string> t = texts(recs);
  EXPECT_TRUE(has_run(t, {"10", "0", "10", "1", "10", "2", "10", "3"}));
  EXPECT_TRUE(has_run(t, {"10", "-2", "10", "-1", "10", "0", "10", "1"}));
  const auto sections = blue_sections(recs);
  ASSERT_GE(sections.size(), 2u);
  EXPECT_EQ(tick_count(sections[0]), 28);
  EXPECT_EQ(tick_count(sections[1]), 38);
  // Each point lies at its value's tick.
  std::vector<Point> drawn;
  for (std::size_t i = 0; i + 1 < recs.size(); ++i) {
    if (recs[i].op == op_colour && recs[i].value == 1) {
      for (std::size_t k = i + 1; k < recs.size() && (recs[k].op == op_move || recs[k].op == op_draw); ++k) {
        drawn.push_back({recs[k].w1, recs[k].w2});
      }
    }
  }
  ASSERT_EQ(drawn.size(), 3u);
  const auto on_tick = [](const std::vector<Rec>& section, int at, bool x) {
    return std::any_of(section.begin(), section.end(), [&](const Rec& q) {
      return std::abs((x ? q.w1 : q.w2) - at) <= 1;
    });
  };
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    EXPECT_TRUE(on_tick(sections[0], drawn[k].x, true)) << k;
    if (k < 2) {
      EXPECT_TRUE(on_tick(sections[1], drawn[k].y, false)) << k;
    }
  }
}

TEST(GraphPageE2E, SecondCallDrawsTheScaleOfTheFirst) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw("calls 2\n" + first_page);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<std::string> log = lines_of(r.file("fort.7"));
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            std::vector<std::string>(log.begin() + 4, log.end()));
  EXPECT_EQ(reported(r, "xcontrol"), "6 6 0.800000012 0.400000006");
}

// ---------------------------------------------------------------------------
// The dialogue.

TEST(GraphPageE2E, DialogueLogAndSaveFile) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw(
      "prompt 1\ndevs F\ntitle Untitled\nxlabel X\nylabel Y\n"
      "curve 3 0 0xFF0000 0 1\n1 10\n2 20\n3 30\n"
      "curve 0 0 0xFF0000 0 1\n1 1\n",
      "\ny\nb\nB\n0.4\n0\n0.5\n\n0\n\n\n0.3\nAxis x\n\nMy title\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string menu =
      " Enter the X scale mode:\n"
      "      A = Linear automatic (default)\n"
      "      B = Linear manual\n"
      "      C = Antilog automatic\n"
      "      D = Antilog manual\n";
  const std::string devices = e2e::device_menu_text();
  EXPECT_EQ(r.file("fort.7"),
            " Do you wish to invert the X axis?  (default = N)\n"
            " INVERT=\n"
            " F\n"
            " Do you wish to invert the Y axis?  (default = N)\n"
            " INVERT=y\n" +
                menu + " X_SCALE_MODE=b\n" + menu +
                " X_SCALE_MODE=B\n"
                " Enter the lowest labeled physical value for the X axis:\n"
                " X_LOWEST_VALUE=0.4\n"
                " Enter the X physical value/interval:\n"
                " DELTA_X=0\n"
                " ERROR:  A value/interval of 0 gives no axis;  try again\n"
                " Enter the X physical value/interval:\n"
                " DELTA_X=0.5\n"
                " Enter the number of X intervals (coded):  (default = 6.0)\n"
                " X_INTERVALS=\n"
                "   6.00000      \n"
                " Enter the X axis length:  (default = 6.0)\n"
                " X_AXIS_LENGTH=0\n"
                " ERROR:  An axis length of 0 or below gives no axis;  try again\n"
                " Enter the X axis length:  (default = 6.0)\n"
                " X_AXIS_LENGTH=\n"
                "   6.00000      \n"
                " Enter the Y scale mode:\n"
                "      A = Linear automatic (default)\n"
                "      B = Linear manual\n"
                "      C = Antilog automatic\n"
                "      D = Antilog manual\n"
                " Y_SCALE_MODE=\n"
                " A\n"
                " Enter the symbol heights:  (defaults = values in call)\n"
                " SYMBOL_HEIGHT=0.3\n"
                " Enter the label for the X axis:  (default = X AXIS)\n"
                " X_LABEL=Axis x\n"
                " Enter the label for the Y axis:  (default = Y AXIS)\n"
                " Y_LABEL=\n"
                " Y AXIS                                            \n"
                " Enter the title:  (default = blank)\n"
                " TITLE=My title\n" +
                devices +
                " DEVICES=F\n"
                "   0  0.500000    \n"
                "   0   8.00000    \n"
                "   0   8.00000    \n"
                "   0  0.500000    \n");
  EXPECT_EQ(r.file("fort.49"),
            " INVERT=\n F\n INVERT=y\n X_SCALE_MODE=b\n X_SCALE_MODE=B\n X_LOWEST_VALUE=0.4\n"
            " DELTA_X=0\n DELTA_X=0.5\n X_INTERVALS=\n   6.00000      \n X_AXIS_LENGTH=0\n"
            " X_AXIS_LENGTH=\n   6.00000      \n Y_SCALE_MODE=\n A\n SYMBOL_HEIGHT=0.3\n"
            " X_LABEL=Axis x\n Y_LABEL=\n Y AXIS                                            \n"
            " TITLE=My title\n DEVICES=F\n");
  EXPECT_EQ(reported(r, "xcontrol"), "6 6 0.400000006 0.5");
  EXPECT_EQ(reported(r, "invert"), "0 1");
  const std::vector<std::string> t = texts(records(r.file("plot.plt")));
  EXPECT_NE(std::find(t.begin(), t.end(), "Axis x"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "Y AXIS"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "My title"), t.end());
}

TEST(GraphPageE2E, UndrawableAntilogAnswersAreAskedAgain) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw("prompt 1\ndevs F\ncurve 0 0 1 0 1\n0 0.1\n1 1\n",
                                "\n\nA\nD\n45.5\n-2.5\n0.1\n3.2\n\n\n\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string log = r.file("fort.7");
  EXPECT_NE(log.find(" Y_LOWEST_VALUE=45.5\n ERROR:  "), std::string::npos) << log;
  EXPECT_NE(log.find(" Y_DECADES=0.1\n ERROR:  "), std::string::npos) << log;
  std::istringstream words(reported(r, "ycontrol"));
  float length = 0, decades = 0;
  words >> length >> decades;
  EXPECT_EQ(length, 5.0f);
  EXPECT_EQ(decades, 3.2f);
}

// More decades than 32 bits span, and a negative axis length, are asked
// again; the axis then drawn is the one answered last.
TEST(GraphPageE2E, AntilogSpanBeyondThirtyTwoBitsAndNegativeLengthsAreAskedAgain) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw("prompt 1\ndevs F\ncurve 0 0 1 0 1\n0 0.1\n1 1\n",
                                "\n\nA\nD\n-30.1\n60.1\n40.1\n3.2\n-1\n-0.5\n4\n\n\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string log = r.file("fort.7");
  for (const char* refused : {" Y_DECADES=60.1\n ERROR:  ", " Y_DECADES=40.1\n ERROR:  ",
                              " Y_AXIS_LENGTH=-1\n ERROR:  An axis length of 0 or below",
                              " Y_AXIS_LENGTH=-0.5\n ERROR:  An axis length of 0 or below"}) {
    EXPECT_NE(log.find(refused), std::string::npos) << refused << log;
  }
  std::istringstream words(reported(r, "ycontrol"));
  float length = 0, decades = 0, lowest = 0, step = 0;
  words >> length >> decades >> lowest >> step;
  EXPECT_EQ(length, 4.0f);
  EXPECT_EQ(decades, 3.2f);
  EXPECT_FLOAT_EQ(lowest, -30.0f);
  EXPECT_TRUE(std::isfinite(step) && step > 0.0f) << step;
}

// ---------------------------------------------------------------------------
// Calls the driver must refuse or survive (also run under the sanitizers).

TEST(GraphPageE2E, PointsBeyondTheColumnAreRefused) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw("ndim 6\ndevs\ncurve 0 0 1 0 1\n1 1\n2 2\n3 3\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  XYPLOT: curve 1 has more points than NDIM - 4;  nothing is drawn"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("DEVICES="), std::string::npos);
  EXPECT_FALSE(r.files.count("plot.plt") != 0 && !records(r.file("plot.plt")).empty());
}

TEST(GraphPageE2E, ErrorBarsWithoutExtentsColumnDrawNoBars) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw(
      "devs F\ncurve 0 0 1 0 1\n1 10\n2 20\n3 30\ncurve 997 0 1 0 1\n1 10\n2 20\n3 30\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  "), std::string::npos) << r.out;
  EXPECT_EQ(reported(r, "xcontrol"), "6 6 0.800000012 0.400000006");
  const std::vector<Rec> recs = records(r.file("plot.plt"));
  EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Rec& x) { return x.op == op_end_page; }), 1);
}

TEST(GraphPageE2E, UndrawnErrorBarsKeepTheirExtentsOutOfThePage) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw(
      "devs F\ncurve 0 0 1 0 1\n1 10\n2 20\n3 30\n"
      "curve 997 0 0 0 1\n1 10\n2 20\n3 30\n"
      "curve 0 0 0x123456 0 1\n1000 1000\n2000 2000\n3000 3000\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(reported(r, "xcontrol"), "6 6 0.800000012 0.400000006");
  EXPECT_EQ(reported(r, "ycontrol"), "5 5 10 4");
  const std::vector<Rec> recs = records(r.file("plot.plt"));
  EXPECT_EQ(std::count_if(recs.begin(), recs.end(),
                          [](const Rec& x) { return x.op == op_colour && x.value == 0x123456; }),
            0);
}

// Control words a caller may leave that give no drawable axis: the page
// still ends, at once.
TEST(GraphPageE2E, UndrawableControlWordsOfTheCaller) {
  E2E_REQUIRE("xyplot_page");
  for (const std::string words : {"nan 6 0 1", "5 1e30 0 1", "6 6 0 1e-45", "6 100 45.5 0",
                                  "6 -5 2.5 0", "inf inf inf inf", "6 0.01 0 1"}) {
    const e2e::RunResult r = draw("devs F\nxcontrol " + words + "\nycontrol " + words +
                                  "\ncurve 0 0 1 0 1\n1 10\n2 20\ncurve 999 0 1 0 1\n1 1\n2 2\n");
    ASSERT_TRUE(r.exited_with(0)) << words << r.describe();
    const std::vector<Rec> recs = records(r.file("plot.plt"));
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Rec& x) { return x.op == op_end_page; }),
              1)
        << words;
  }
}

// Values near the float limit: the axis holds every one of them (its first
// value and step are 32-bit words, the axis's span may pass the float
// range) and each point is drawn where the scale puts it.
TEST(GraphPageE2E, ValuesNearTheFloatLimitAreDrawnWhereTheyBelong) {
  E2E_REQUIRE("xyplot_page");
  struct Case {
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {{1, 2, 3}, {-3e38, 3e38, 0}},
      {{1, 2, 3, 4}, {-3.4e38, 3.4e38, 1e38, -1e30}},
      {{-3e38, 3e38, 1e38}, {1, 2, 3}},
      {{1, 2, 3}, {1e38, 3.3e38, 2e38}},
      {{-3.4028e38, 0, 3.4028e38}, {-3.4028e38, 1, 3.4028e38}},
  };
  for (const Case& c : cases) {
    std::string page = "devs F\ncurve 0 0 1 0 1\n";
    char line[96];
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      std::snprintf(line, sizeof line, "%.9g %.9g\n", c.x[i], c.y[i]);
      page += line;
    }
    SCOPED_TRACE(page);
    const e2e::RunResult r = draw(page);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    // The position in record units of a value on one axis.
    const auto placer = [&](const char* key, const std::vector<double>& values) {
      std::istringstream words(reported(r, key));
      // (words of 32 bits, reported to nine digits)
      float length = 0, intervals = 0, first = 0, step = 0;
      words >> length >> intervals >> first >> step;
      // (the values as the driver holds them: in 32 bits)
      const double low = static_cast<float>(*std::min_element(values.begin(), values.end()));
      const double high = static_cast<float>(*std::max_element(values.begin(), values.end()));
      EXPECT_LE(first, low) << key;
      EXPECT_GE(double(first) + double(intervals) * step, high * (1 - 1e-6)) << key;
      return [=](double v) {
        return (v - first) / step * (double(length) / intervals) * 600.0;
      };
    };
    const auto px = placer("xcontrol", c.x);
    const auto py = placer("ycontrol", c.y);
    // The curve: the moves and draws after its colour, up to the next colour.
    const std::vector<Rec> recs = records(r.file("plot.plt"));
    const std::vector<Rec> path = curve_path(recs);
    ASSERT_EQ(path.size(), c.x.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
      EXPECT_NEAR(path[i].w1, px(static_cast<float>(c.x[i])), 2.0) << "point " << i;
      EXPECT_NEAR(path[i].w2, py(static_cast<float>(c.y[i])), 2.0) << "point " << i;
    }
  }
}

// Manual axes place the points by their own scale: the data per inch of an
// axis is its step times its interval count over its length (X from 0 by
// 0.5 over 12 intervals on 6 inches: 1 a inch), and a point is inside the
// frame up to the length of its own axis (a Y axis of 3 inches under an X
// axis of 6: y = 5 lies above the frame, and the line goes round it).
TEST(GraphPageE2E, ManualAxesPlacePointsByTheirOwnScale) {
  E2E_REQUIRE("xyplot_page");
  struct Case {
    std::string axes;
    std::string points;
    std::vector<std::array<int, 3>> path;  // opcode, x, y
  };
  const Case cases[] = {
      {"xcontrol 6 12 0 0.5\nycontrol 5 5 0 1\n", "1 1\n2 3\n",
       {{op_move, 600, 600}, {op_draw, 1200, 1800}}},
      {"xcontrol 6 6 0 1\nycontrol 5 10 0 0.5\n", "1 1\n2 3\n",
       {{op_move, 600, 600}, {op_draw, 1200, 1800}}},
      {"xcontrol 6 6 0 1\nycontrol 3 3 0 1\n", "1 1\n2 2\n3 5\n4 1\n",
       {{op_move, 600, 600}, {op_draw, 1200, 1200}, {op_move, 1800, 1800}, {op_move, 2400, 600}}},
      {"xcontrol 3 3 0 1\nycontrol 6 6 0 1\n", "1 1\n2 2\n5 3\n1 4\n",
       {{op_move, 600, 600}, {op_draw, 1200, 1200}, {op_move, 1800, 1800}, {op_move, 600, 2400}}},
  };
  for (const Case& c : cases) {
    const std::string page = "devs F\n" + c.axes + "curve 0 0 1 0 1\n" + c.points;
    SCOPED_TRACE(page);
    const e2e::RunResult r = draw(page);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    std::vector<std::array<int, 3>> path;
    for (const Rec& x : curve_path(records(r.file("plot.plt")))) path.push_back({x.op, x.w1, x.w2});
    EXPECT_EQ(path, c.path);
  }
}

// Labels, factors and titles stay on the page (left of the plot origin by
// at most 1 inch, below it by at most 0.6 inch) whatever the width of the
// tick values or the length of the texts; the title still ends at the
// frame's right edge.
TEST(GraphPageE2E, LabelsFactorsAndTitlesStayOnThePage) {
  E2E_REQUIRE("xyplot_page");
  const std::string fifty(50, 'L');
  struct Case {
    std::string page;
    std::vector<std::string> must_show;
    double centre = 0;  // of the labelled axis in nibs; 0: of a 5-inch Y or 6-inch X axis
  };
  const Case cases[] = {
      {"ylabel Julian date\ncurve 0 0 1 0 1\n1 2451545.25\n2 2451546.75\n", {"Julian date"}},
      {"ylabel Wavelength\ncurve 0 0 1 0 1\n1 -6562.801\n2 -6562.809\n", {"Wavelength"}},
      {"ylabel Y\ncurve 0 0 1 0 1\n1 1.0000001\n2 1.0000002\n3 1\n", {"Y", " * 10", "7"}},
      {"ylabel " + fifty + "\ncurve 0 0 1 0 1\n1 0.0001\n2 0.0002\n", {fifty, " * 10", "5"}},
      {"xlabel " + fifty + "\ncurve 0 0 1 0 1\n0.0001 1\n0.0002 2\n", {fifty, " * 10", "4"}},
      {"title " + std::string(40, 'T') + "\ncurve 0 0 1 0 1\n1 1\n2 2\n", {std::string(40, 'T')}},
      {"title " + std::string(50, 'T') + "\ncurve 0 0 1 0 1\n1 1\n2 2\n", {std::string(50, 'T')}},
      // Antilog axes: values written out across the Y axis (0.00010 ...
      // 10000), powers of ten over twenty decades, negative decades, long
      // labels on axes of the usual and of a shorter length.
      {"ycontrol 5 1.0 -4.0 0\nylabel Flux\ncurve 0 0 1 0 1\n1 -4\n2 -3\n", {"Flux"}},
      {"ycontrol -1 0 0 0\nylabel Flux\ncurve 0 0 1 0 1\n1 3\n2 4\n", {"Flux"}},
      {"ycontrol -1 0 0 0\nylabel Flux\ncurve 0 0 1 0 1\n1 -10\n2 10\n", {"Flux", "10", "-10"}},
      {"ycontrol -1 0 0 0\nylabel " + fifty + "\ncurve 0 0 1 0 1\n1 -4\n2 -3\n", {fifty}},
      {"ycontrol 4 2.1 1.1 0\nylabel " + fifty + "\ncurve 0 0 1 0 1\n1 1\n2 3\n", {fifty}, 1200},
      {"xcontrol -1 0 0 0\nxlabel " + fifty + "\ncurve 0 0 1 0 1\n-4 1\n-3 2\n", {fifty}},
      {"xcontrol 2 2.1 -2.1 0\nxlabel " + fifty + "\ncurve 0 0 1 0 1\n-2 1\n0 2\n", {fifty}, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const e2e::RunResult r = draw("devs F\n" + c.page);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    const std::vector<Rec> recs = records(r.file("plot.plt"));
    std::vector<std::string> shown;
    // Each text with what continues it, as one box: 0.825 of the height a
    // character along it, its height across (at 90 degrees it rises to the
    // left).
    for (std::size_t i = 0; i < recs.size(); ++i) {
      if (recs[i].op != op_text || (recs[i].hx == 0 && recs[i].hy == 0)) continue;
      const Rec& t = recs[i];
      double chars = t.w2;
      for (std::size_t j = i + 1; j < recs.size() && recs[j].op == op_text &&
                                  recs[j].hx == 0 && recs[j].hy == 0;
           ++j) {
        chars += recs[j].w2;
        shown.push_back(recs[j].text);
      }
      shown.push_back(t.text);
      const double along = 0.825 * t.w1 * chars;
      SCOPED_TRACE(t.text);
      ASSERT_TRUE(t.angle == 0 || t.angle == 90) << t.angle;
      const bool vertical = t.angle == 90;
      const double left = vertical ? t.hx - t.w1 : t.hx;
      const double bottom = t.hy;
      EXPECT_GE(left, -600.0) << t.hx << " " << t.hy;
      EXPECT_GE(bottom, -360.0) << t.hx << " " << t.hy;
      if (!vertical && t.w1 >= 100) {  // the title: still ends at the frame's right edge
        EXPECT_LE(t.hx + along, 3600.0 + 30.0);
      }
      if (t.w2 == 50 && t.w1 < 100) {  // a long label, made smaller: still centred on its axis
        const double centre = c.centre != 0 ? c.centre : vertical ? 1500.0 : 1800.0;
        EXPECT_NEAR((vertical ? t.hy : t.hx) + along / 2, centre, 40.0);
      }
    }
    for (const std::string& text : c.must_show) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
    }
  }
}

// An automatic antilog axis over more decades than a 32-bit power holds:
// its first value and value per interval stay finite, the axis is drawn
// with its label and its decade values, and every point lies where the
// scale puts it.
TEST(GraphPageE2E, AutomaticAntilogAxisOverManyDecadesIsDrawn) {
  E2E_REQUIRE("xyplot_page");
  const std::pair<float, float> spans[] = {{0, 30}, {-25, 25}, {-30, 30}, {-37, 38}, {-40, -35}, {-45, -40}};
  for (const auto& [low, high] : spans) {
    char page[160];
    std::snprintf(page, sizeof page,
                  "devs F\nycontrol -1 0 0 0\nylabel Flux\ncurve 0 0 1 0 1\n1 %.9g\n2 %.9g\n",
                  low, high);
    SCOPED_TRACE(page);
    const e2e::RunResult r = draw(page);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    std::istringstream words(reported(r, "ycontrol"));
    float length = 0, intervals = 0, first = 0, step = 0;
    words >> length >> intervals >> first >> step;
    ASSERT_TRUE(std::isfinite(first) && std::isfinite(step) && step > 0) << first << " " << step;
    EXPECT_LE(first, low);
    EXPECT_GE(first + intervals * step, high);
    const std::vector<Rec> recs = records(r.file("plot.plt"));
    const std::vector<std::string> t = texts(recs);
    EXPECT_NE(std::find(t.begin(), t.end(), "Flux"), t.end());
    // The decade values at both ends of the axis.
    for (const float end : {first, first + intervals * step}) {
      EXPECT_TRUE(has_run(t, {"10", std::to_string(std::lround(end))})) << end;
    }
    const auto sections = blue_sections(recs);
    ASSERT_GE(sections.size(), 2u);
    // A tick at every digit of every decade and one at the top.
    EXPECT_EQ(tick_count(sections[1]), static_cast<int>(std::lround(intervals * step)) * 9 + 1);
    const std::vector<Rec> path = curve_path(recs);
    ASSERT_EQ(path.size(), 2u);
    for (const auto& [at, v] : {std::pair{path[0], low}, {path[1], high}}) {
      EXPECT_NEAR(at.w2, (v - first) / step * (length / intervals) * 600.0, 2.0) << v;
    }
  }
}

TEST(GraphPageE2E, DataBeyondThirtyTwoBitSpansAndNonFiniteValues) {
  E2E_REQUIRE("xyplot_page");
  const std::string pages[] = {
      "devs F\ncurve 0 0 1 0 1\n-3e38 1\n3e38 2\n",
      "devs F\ncurve 0 0 1 0 1\n1 10\nnan 20\n3 inf\n4 40\n-inf 5\n* 7\n",
      "devs F\ncurve 999 0 1 0 1\n1 10\nnan 20\n3 inf\n4 40\n",
      "devs F\ncurve 997 100 1 0 1\n1 10\n2 nan\n3 30\ncurve 0 0 1 0 1\n0 1\ninf 1\n0 nan\n",
  };
  for (const std::string& page : pages) {
    const e2e::RunResult r = draw(page);
    ASSERT_TRUE(r.exited_with(0)) << page << r.describe();
    for (const char* key : {"xcontrol", "ycontrol"}) {
      std::istringstream words(reported(r, key));
      for (float v = 0; words >> v;) EXPECT_TRUE(std::isfinite(v)) << page << key;
    }
    const std::vector<Rec> recs = records(r.file("plot.plt"));
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Rec& x) { return x.op == op_end_page; }),
              1)
        << page;
  }
}

}  // namespace
