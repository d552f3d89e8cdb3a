// The cursor command loop run by the test program xyplot_page, called as
// colplot calls xyplot (PROMPT 0, INTER 1, no devices named, KEEP 0): keys
// and crosshair reports through a pseudo-terminal or a pipe, the number
// lines in the log, the pages in the plot record file, and the faults the
// loop must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/plot_records.hpp"

namespace {

using namespace e2e_plot;

// Two curves; the automatic scales put X 1..4 on 1 + 0.5 per inch and Y
// 5..40 on 0 + 8 per inch.
const std::string two_curves =
    "inter 1\nxlabel X\nylabel Y\ntitle T\n"
    "curve 0 0 0xFF0000 0 1\n1 10\n2 20\n3 30\n4 40\n"
    "curve 0 0 0xFF0000 0 1\n1 5\n2 5\n3 5\n";

// A crosshair report at terminal point (ix, iy): the key, HiX, LoX, HiY,
// LoY.  An Xterm sends each address byte as 0x20 | five bits; other
// terminals send LoX as 0x40 | bits and LoY as 0x60 | bits.
std::string report(char key, int ix, int iy, bool xterm_form = true) {
  const char lo_x = static_cast<char>((xterm_form ? 0x20 : 0x40) | (ix & 31));
  const char lo_y = static_cast<char>((xterm_form ? 0x20 : 0x60) | (iy & 31));
  return {key, static_cast<char>(0x20 | (ix >> 5)), lo_x, static_cast<char>(0x20 | (iy >> 5)),
          lo_y};
}

e2e::RunResult piped(const std::string& page, const std::string& typed) {
  e2e::RunOptions o;
  o.program = "xyplot_page";
  o.args = {"page.txt"};
  o.files = {{"page.txt", page}};
  o.input = typed;
  o.timeout = std::chrono::milliseconds(20000);
  return e2e::run(o);
}

int count_op(const std::vector<Rec>& recs, int op) {
  return static_cast<int>(std::count_if(recs.begin(), recs.end(), [op](const Rec& r) { return r.op == op; }));
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
      {"\x1b\x1a", report(' ', 300, 200)},
      {"\x1b\x1a", report('\r', 500, 400, false)},
      {"\x1b\x1a", report('q', 0, 0)},
      {"Coordinates request canceled", "B"},
      {"\x1b\x1a", report(' ', 205, 150)},
      {"\x1b\x1a", report(' ', 750, 560) + "q"},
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
  const std::vector<std::string> second_x{"1.253", "1.586", "1.919", "2.252", "2.585", "2.918", "3.251", "X"};
  const std::vector<std::string> second_y{"4.027", "8.836", "13.646", "18.455", "23.265", "28.074", "Y"};
  EXPECT_NE(std::search(t.begin(), t.end(), first.begin(), first.end()), t.end());
  EXPECT_NE(std::search(t.begin(), t.end(), second_x.begin(), second_x.end()), t.end());
  EXPECT_NE(std::search(t.begin(), t.end(), second_y.begin(), second_y.end()), t.end());
  // The point (2, 20) of the second page: (2 - 1.2533) / 0.33297 inches
  // right and (20 - 4.0270) / 4.8094 up, in 600ths of an inch.
  const Rec* prev = nullptr;
  bool found = false;
  for (const Rec& x : recs) {
    if (x.op == op_draw && prev != nullptr && std::abs(x.w1 - 1346) <= 1 && std::abs(x.w2 - 1993) <= 1) found = true;
    prev = &x;
  }
  EXPECT_TRUE(found);
}

}  // namespace
