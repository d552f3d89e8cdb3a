// The cursor command loop run by the test program xyplot_page, called as
// colplot calls xyplot (PROMPT 0, INTER 1, no devices named, KEEP 0): keys
// and crosshair reports through a pseudo-terminal or a pipe, the number
// lines in the log, the pages in the plot record file, and the faults the
// loop must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/plot_records.hpp"
#include "tests/e2e/terminal_streams.hpp"

namespace {

using namespace e2e_plot;
using e2e_terminal::crosshair_report;

// Two curves; the automatic scales put X 1..4 on 1 + 0.5 per inch and Y
// 5..40 on 0 + 8 per inch.
const std::string two_curves =
    "inter 1\nxlabel X\nylabel Y\ntitle T\n"
    "curve 0 0 0xFF0000 0 1\n1 10\n2 20\n3 30\n4 40\n"
    "curve 0 0 0xFF0000 0 1\n1 5\n2 5\n3 5\n";

int count_op(const std::vector<Rec>& recs, int op) {
  return static_cast<int>(
      std::count_if(recs.begin(), recs.end(), [op](const Rec& r) { return r.op == op; }));
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr int op_pen18 = 25, op_scale = 5;

TEST(CursorLoopE2E, CommandsThroughAPseudoTerminal) {
  E2E_REQUIRE("xyplot_page");
  e2e::RunOptions o;
  o.program = "xyplot_page";
  o.args = {"page.txt"};
  o.files = {{"page.txt", two_curves}};
  o.use_terminal = true;
  o.timeout = std::chrono::milliseconds(20000);
  o.script = {
      {"DEVICES=", "X F\n"},
      {"", "Z"},  // unbound: pen 18 only
      {"", "C"},
      {"\x1b\x1a", crosshair_report(' ', 300, 200)},
      {"\x1b\x1a", crosshair_report('\r', 500, 400, false)},
      {"\x1b\x1a", crosshair_report('q', 0, 0)},
      {"Coordinates request canceled", "B"},
      {"\x1b\x1a", crosshair_report(' ', 205, 150)},
      {"\x1b\x1a", crosshair_report(' ', 750, 560) + "q"},
  };
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // C: one line a pair on the terminal (between the window switches) and
  // in the log; the 0x40/0x60 address forms read as the 0x20 form.
  EXPECT_TRUE(has(r.out, "\x18\x1b\x03 Coordinates requested\n\x1b[?38h\x1d\x1b\x1a"));
  EXPECT_TRUE(has(r.out, "\x18\x1b\x03 X=   1.601540    Y=   6.959531    \n\x1b[?38h\x1d"));
  EXPECT_TRUE(has(r.out, "\x18\x1b\x03 X=   2.334677    Y=   18.68974    \n\x1b[?38h\x1d"));
  const std::string log = r.file("fort.7");
  EXPECT_TRUE(has(log,
                  " Coordinates requested\n"
                  " X=   1.601540    Y=   6.959531    \n"
                  " X=   2.334677    Y=   18.68974    \n"
                  " Coordinates request canceled\n"
                  " Subplot requested\n"
                  " X=   1.253299    Y=   4.026979    \n"
                  " X=   3.251100    Y=   28.07390    \n"))
      << log;
  // B's lines go to the log only.
  EXPECT_FALSE(has(r.out, "1.253299"));
  EXPECT_EQ(reported(r, "pairs"), "2");
  EXPECT_EQ(reported(r, "pair 1"), "1.60153961 6.95953083");
  // The box is the new manual scale: first value and step per inch.
  EXPECT_EQ(reported(r, "xcontrol"), "6 6 1.25329924 0.332966775");
  EXPECT_EQ(reported(r, "ycontrol"), "5 5 4.02697945 4.80938435");

  // Two pages in the record file, the second labelled with the box's scale.
  const std::vector<Rec> recs = records(r.file("plot.plt"));
  EXPECT_EQ(count_op(recs, op_end_page), 2);
  const std::vector<std::string> t = texts(recs);
  const std::vector<std::string> first{"1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "X"};
  const std::vector<std::string> second_x{"1.253", "1.586", "1.919", "2.252",
                                          "2.585", "2.918", "3.251", "X"};
  const std::vector<std::string> second_y{"4.027",  "8.836",  "13.646", "18.455",
                                          "23.265", "28.074", "Y"};
  EXPECT_NE(std::search(t.begin(), t.end(), first.begin(), first.end()), t.end());
  EXPECT_NE(std::search(t.begin(), t.end(), second_x.begin(), second_x.end()), t.end());
  EXPECT_NE(std::search(t.begin(), t.end(), second_y.begin(), second_y.end()), t.end());
  // The point (2, 20) of the second page: (2 - 1.2533) / 0.33297 inches
  // right and (20 - 4.0270) / 4.8094 up, in 600ths of an inch.
  const Rec* prev = nullptr;
  bool found = false;
  for (const Rec& x : recs) {
    if (x.op == op_draw && prev != nullptr && std::abs(x.w1 - 1346) <= 1 &&
        std::abs(x.w2 - 1993) <= 1)
      found = true;
    prev = &x;
  }
  EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// The mended faults, each run from a pipe: the devices typed ("X", or "X F"
// with the plot record file), the keys and reports, then end of input.

TEST(CursorLoopE2E, EndOfInputEndsTheLoopAndTheProgramGoesOn) {
  E2E_REQUIRE("xyplot_page");
  struct Case {
    const char* what;
    std::string typed;
    const char* pairs;
  };
  const Case cases[] = {
      {"at a key", "X\nZ", "0"},
      {"inside C",
       "X\nC" + crosshair_report(' ', 300, 200) + crosshair_report(' ', 400, 200) + "\x20\x21",
       "2"},
      {"inside B", "X\nB" + crosshair_report(' ', 205, 150), "0"},
      {"inside R", "X\nR", "0"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = draw(two_curves, c.typed);
    ASSERT_TRUE(r.exited_with(0)) << c.what << "\n" << r.describe();
    EXPECT_EQ(reported(r, "pairs"), c.pairs) << c.what;
    // Never rescaled from a position that was not read: the page's own
    // automatic scale.
    EXPECT_EQ(reported(r, "xcontrol"), "6 6 1 0.5") << c.what;
    EXPECT_EQ(reported(r, "ycontrol"), "5 5 0 8") << c.what;
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "\x18\x1b\x03") << c.what;  // terminal back to text
  }
}

TEST(CursorLoopE2E, EndOfInputAtAQuestionStaysFatal) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw(two_curves, "X\nF");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(has(r.out, " FATAL ERROR:  END OF INPUT"));
}

TEST(CursorLoopE2E, CoordinatesStopAtAThousandPairs) {
  E2E_REQUIRE("xyplot_page");
  // On a one-window terminal (no pause to bring a window forward); it
  // sends a line after each report.
  std::string typed = "G\nC";
  for (int i = 0; i < 1001; ++i) typed += crosshair_report(' ', 300 + i % 400, 200) + "\n";
  typed += crosshair_report('-', 0, 0) + "\n" + crosshair_report(' ', 900, 500) + "\n" +
           crosshair_report('q', 0, 0) + "\nq";
  // A thousand pauses of the terminal's text switch: seconds of CPU time.
  const e2e::RunResult r = draw(two_curves, typed, std::chrono::seconds(180));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string limit = " No more than 1000 pairs can be kept; type Q to end\n";
  EXPECT_EQ(r.out.find(limit), r.out.rfind(limit));
  EXPECT_TRUE(has(r.out, limit));
  EXPECT_EQ(reported(r, "pairs"), "1000");
  // "-" took back pair 1000 and the point at 900, 500 took its place.
  EXPECT_EQ(reported(r, "pair 1000"), "3.80095315 24.5548401");
  const std::string log = r.file("fort.7");
  std::size_t lines = 0;
  for (std::size_t at = log.find(" X="); at != std::string::npos; at = log.find(" X=", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1001u);
}

TEST(CursorLoopE2E, ShortAndOutOfRangeAnswersAreAskedAgain) {
  E2E_REQUIRE("xyplot_page");
  const std::string typed =
      "X\n"
      "m3\n1\n1\n0 1\n2\n1 1\n"             // PLOT_NUMBER= 3 of 2; INCREMENTS=, FACTORS= short
      "s1 2\n0 1 1 1\n1 1 -1 1\n2 1 2 5\n"  // SYMBOL_PARAMETERS= short, curve 0, count < 0
      "v1 2\n1 10 4 40\n"                   // PARAMETERS= short
      "F\nO"                                // FACTOR= Return (1.0), then O
      "X2\n0\n0.5\nMicrons\n"               // DELTA_X= 0
      "q";
  const e2e::RunResult r = draw(two_curves, typed);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string log = r.file("fort.7");
  EXPECT_TRUE(has(log, " PLOT_NUMBER=3\n ERROR:  The plot number must lie between 1 and 2\n"))
      << log;
  EXPECT_TRUE(has(log, " INCREMENTS=1\n ERROR:  Please enter 2 values\n"));
  EXPECT_TRUE(has(log, " FACTORS=2\n ERROR:  Please enter 2 values\n"));
  EXPECT_TRUE(has(log, " SYMBOL_PARAMETERS=1 2\n ERROR:  Please enter 4 values\n"));
  EXPECT_TRUE(
      has(log, " SYMBOL_PARAMETERS=0 1 1 1\n ERROR:  The plot number must lie between 1 and 2\n"));
  EXPECT_TRUE(has(
      log, " SYMBOL_PARAMETERS=1 1 -1 1\n ERROR:  The number of points must not be negative\n"));
  EXPECT_TRUE(has(log, " PARAMETERS=1 2\n ERROR:  Please enter 4 values\n"));
  EXPECT_TRUE(has(log, " DELTA_X=0\n ERROR:  The value per interval must not be 0\n"));
  // m on curve 1: y + 1, nothing else touched.
  EXPECT_EQ(reported(r, "data 1"), "1 11 2 21 3 31 4 41");
  EXPECT_EQ(reported(r, "data 2"), "1 5 2 5 3 5");
}

TEST(CursorLoopE2E, FactorReturnThenOriginalKeepsThePageSize) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r = draw(two_curves, "X F\nF\nOq\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<Rec> recs = records(r.file("plot.plt"));
  const auto scale =
      std::find_if(recs.begin(), recs.end(), [](const Rec& x) { return x.op == op_scale; });
  ASSERT_NE(scale, recs.end());
  EXPECT_EQ(scale->value, 0x3F800000);  // 1.0
  EXPECT_EQ(count_op(recs, op_end_page), 2);
  // The second page is as large as the first: its title at the same place.
  std::vector<Rec> titles;
  std::copy_if(recs.begin(), recs.end(), std::back_inserter(titles),
               [](const Rec& x) { return x.op == op_text && x.text == "T"; });
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].hx, titles[1].hx);
  EXPECT_EQ(titles[0].hy, titles[1].hy);
}

TEST(CursorLoopE2E, LogarithmsOfZerosAndNegativesAreLeftOut) {
  E2E_REQUIRE("xyplot_page");
  const std::string page =
      "inter 1\nxlabel X\nylabel Y\ntitle T\n"
      "curve 0 0 0xFF0000 0 1\n0 10\n-1 100\n10 -5\n100 1000\n";
  const e2e::RunResult r = draw(page, "X\nL\n\nq");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(has(r.out, " 3 values have no finite result and will not be drawn\n"));
  EXPECT_EQ(reported(r, "data 1"), "* 1 * 2 1 * 2 3");
  // The new page has finite scales.
  EXPECT_EQ(reported(r, "xcontrol").find("nan"), std::string::npos);
  EXPECT_EQ(reported(r, "xcontrol").find("inf"), std::string::npos);
}

TEST(CursorLoopE2E, BoxInOneColumnRedrawsWithTheOldScale) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r =
      draw(two_curves,
           "X\nB" + crosshair_report(' ', 400, 150) + crosshair_report(' ', 400, 560) + "q");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(
      has(r.out, " The box has no width or height: the plot is drawn again with its scale\n"));
  EXPECT_EQ(reported(r, "xcontrol"), "6 6 1 0.5");
  EXPECT_EQ(reported(r, "ycontrol"), "5 5 0 8");
}

// The text of command a starts where the crosshair stood: its x from the
// page's X origin (1.0 inch), its y from the Y origin (0.6 inch).  The
// crosshair at terminal (300, 200) is (2.2031, 1.4699) inches.
TEST(CursorLoopE2E, AnnotationStartsAtTheCrosshair) {
  E2E_REQUIRE("xyplot_page");
  const e2e::RunResult r =
      draw(two_curves, "X F\na" + crosshair_report(' ', 300, 200) + "Hi there\nq");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<Rec> recs = records(r.file("plot.plt"));
  const auto text = std::find_if(recs.begin(), recs.end(), [](const Rec& x) {
    return x.op == op_text && x.text == "Hi there";
  });
  ASSERT_NE(text, recs.end());
  EXPECT_EQ(text->hx, 722);  // (300.5 / 136.4 - 1.0) * 600
  EXPECT_EQ(text->hy, 522);  // (200.5 / 136.4 - 0.6) * 600
}

// Ctrl-A: the heights the plot records carry are taken, from 0.001 inch
// (0.6 record units, written as 1) to 32767 record units (54.61167 inches);
// one beyond either end is asked again.
TEST(CursorLoopE2E, AnnotationHeightWithinTheRecordsLimits) {
  E2E_REQUIRE("xyplot_page");
  const std::string refusal =
      " ERROR:  The annotation height must lie between 0.001 and 54.6 inches;  try again\n";
  struct Case {
    std::string height_answers;
    int refusals;
    int record_height;
  };
  const Case cases[] = {{"54.6116667\n", 0, 32767},
                        {"54.62\n0.2\n", 1, 120},
                        {"0.001\n", 0, 1},
                        {"0.0008\n0.2\n", 1, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height_answers);
    const e2e::RunResult r = draw(two_curves, "X F\n\x01" + c.height_answers + "a" +
                                                  crosshair_report(' ', 300, 200) + "Hi\nq");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    int refusals = 0;
    for (auto at = r.out.find(refusal); at != std::string::npos; at = r.out.find(refusal, at + 1)) {
      ++refusals;
    }
    EXPECT_EQ(refusals, c.refusals) << r.out;
    const std::vector<Rec> recs = records(r.file("plot.plt"));
    const auto text = std::find_if(recs.begin(), recs.end(),
                                   [](const Rec& x) { return x.op == op_text && x.text == "Hi"; });
    ASSERT_NE(text, recs.end());
    EXPECT_EQ(text->w1, c.record_height);
  }
}

TEST(CursorLoopE2E, RedrawnPagesRenderedByGhostscript) {
  E2E_REQUIRE("xyplot_page");
  if (!std::filesystem::exists("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript is not installed";
  // B, then O: three pages in the print file, each rendered.
  const e2e::RunResult r =
      draw(two_curves,
           "X A\nB" + crosshair_report(' ', 205, 150) + crosshair_report(' ', 750, 560) + "Oq");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string ps = r.file("vect.rpl");
  std::size_t pages = 0;
  for (auto at = ps.find("showpage"); at != std::string::npos; at = ps.find("showpage", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 3u);
  e2e::RunOptions o;
  o.program = "/usr/bin/gs";
  o.files = {{"vect.rpl", ps}};
  o.args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r20",
            "-sOutputFile=page%d.pgm", "vect.rpl"};
  const e2e::RunResult g = e2e::run(o);
  ASSERT_TRUE(g.exited_with(0)) << g.describe();
  EXPECT_EQ(g.err, "");
  for (const char* page : {"page1.pgm", "page2.pgm", "page3.pgm"}) {
    const std::string img = g.file(page);
    ASSERT_EQ(img.rfind("P5", 0), 0u) << page;
    // Something is drawn on every page.
    EXPECT_NE(img.find('\0', 20), std::string::npos) << page;
  }
  // The first and the third page (O) are the same picture; the second
  // (the box) differs.
  EXPECT_EQ(g.file("page1.pgm"), g.file("page3.pgm"));
  EXPECT_NE(g.file("page1.pgm"), g.file("page2.pgm"));
}

}  // namespace
