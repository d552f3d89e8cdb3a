// colplot's cursor command loop through a pseudo-terminal: keys and
// crosshair reports typed on an Xterm ("X F") and on a one-window graphics
// terminal ("G F"), every page read back from the plot record file, the
// terminal stream decoded by tek2plot, the PostScript pages rendered by
// Ghostscript; and end of input inside the loop, which ends it as "q" does
// while colplot finishes its run.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/colplot_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/terminal_streams.hpp"

namespace {

using namespace colplot_e2e;
using e2e_terminal::crosshair_report;
using e2e_terminal::Segment;

constexpr int op_end_page = 1, op_pen18 = 25;

// One curve; the automatic scales put X 1..4 on 1 + 0.5 an inch and Y
// 10..40 on 8 + 8 an inch.
const Files data = {{"d.txt", "x y\n1 10\n2 20\n3 30\n4 40\n"}};
const std::string answers = "1\nd.txt\n1\n1\n2\n\n";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// colplot on a pseudo-terminal: the answers up to DEVICES= typed at once,
// then the script.
e2e::RunResult colplot_on_terminal(const std::string& devices, std::vector<e2e::Step> script) {
  e2e::RunOptions o;
  o.program = "colplot";
  o.files = data;
  o.input = answers;
  o.use_terminal = true;
  o.script = {{"DEVICES=", devices + "\n"}};
  o.script.insert(o.script.end(), script.begin(), script.end());
  o.timeout = std::chrono::milliseconds(90000);
  return e2e::run(o);
}

// The records of each page: a page ends with its end-of-page record.
std::vector<std::vector<PlotRecord>> pages_of(const std::vector<PlotRecord>& recs) {
  std::vector<std::vector<PlotRecord>> pages(1);
  for (const PlotRecord& r : recs) {
    pages.back().push_back(r);
    if (r.op == op_end_page) pages.emplace_back();
  }
  return pages;  // the last holds what follows the last page
}

int count_op(const std::vector<PlotRecord>& recs, int op) {
  return static_cast<int>(
      std::count_if(recs.begin(), recs.end(), [op](const PlotRecord& r) { return r.op == op; }));
}

std::vector<std::string> texts(const std::vector<PlotRecord>& recs) {
  std::vector<std::string> out;
  for (const PlotRecord& r : recs) {
    if (r.op == 4) out.push_back(r.chars);
  }
  return out;
}

bool has_run(const std::vector<std::string>& all, const std::vector<std::string>& run) {
  return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

// The pair of a number line " X=" G15.7 "Y=" G15.7.
struct Pair {
  double x = 0, y = 0;
};
std::vector<Pair> pairs_after(const std::string& log, const std::string& heading) {
  std::vector<Pair> out;
  std::size_t at = log.find(heading);
  if (at == std::string::npos) return out;
  at += heading.size();
  for (Pair p; std::sscanf(log.c_str() + at, " X=%lf Y=%lf \n", &p.x, &p.y) == 2;) {
    out.push_back(p);
    at = log.find('\n', at) + 1;
  }
  return out;
}

// Where a page whose axes start at (x0, y0) with (sx, sy) a inch puts the
// point (x, y), in record units (600 an inch) from the page origin.
Point page_point(double x, double y, double x0, double sx, double y0, double sy) {
  return {static_cast<int>(std::lround((x - x0) / sx * 600)),
          static_cast<int>(std::lround((y - y0) / sy * 600))};
}

bool near(Point a, Point b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; }

// The terminal stream from the answer to DEVICES= on, without what was
// written in the text window (CAN ESC ETX up to ESC [?38h) and without the
// crosshair requests (ESC SUB): the graphics alone.
std::string graphics_of(const std::string& out) {
  const std::size_t start = out.find(" DEVICES=");
  std::string stream = start == std::string::npos ? out : out.substr(start + 9);
  for (std::size_t at; (at = stream.find("\x18\x1b\x03")) != std::string::npos;) {
    const std::size_t back = stream.find("\x1b[?38h", at);
    stream.erase(at, back == std::string::npos ? std::string::npos : back + 6 - at);
  }
  for (std::size_t at; (at = stream.find("\x1b\x1a")) != std::string::npos;) stream.erase(at, 2);
  return stream;
}

// What the terminal should draw: the plot record file interpreted for it.
std::vector<Segment> file_segments(const std::string& plot_file) {
  e2e::RunOptions o;
  o.program = "backend_plotfile_segments";
  o.files = {{"plot.plt", plot_file}};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  std::vector<Segment> out;
  std::size_t at = 0;
  for (Segment s{}; std::sscanf(r.out.c_str() + at, "S %d %d %d %d\n", &s.x1, &s.y1, &s.x2,
                                &s.y2) == 4;) {
    out.push_back(s);
    at = r.out.find('\n', at) + 1;
  }
  return out;
}

// A run that ended normally: status 0, the terminal left as `leave` ends,
// the plot record file closed by its end record, the log without a fatal
// line, the save file gone.
void expect_normal_end(const e2e::RunResult& r, const std::string& leave) {
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(r.out.size() >= leave.size() &&
              r.out.compare(r.out.size() - leave.size(), leave.size(), leave) == 0)
      << e2e::visible(r.out.substr(r.out.size() > 60 ? r.out.size() - 60 : 0));
  EXPECT_EQ(names(r),
            (std::vector<std::string>{"COLPLOT.LOG", "d.txt", "fort.7", "plot.plt"}));
  EXPECT_EQ(r.file("COLPLOT.LOG").find("FATAL"), std::string::npos);
  const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().op, op_end);
}

const std::string xterm_leaves = "\x18\x1b\x03";       // CAN ESC ETX
const std::string terminal_leaves = "\x1d\x1b\x0c\x18";  // GS ESC FF CAN

// The C lines of the pairs at terminal points (300, 200) and (500, 400) on
// the first page.
const std::string two_pairs =
    " X=   1.601540    Y=   14.95953    \n"
    " X=   2.334677    Y=   26.68974    \n";

// The first page: the points (1, 10) ... (4, 40) on X from 1 by 0.5 and Y
// from 8 by 8 an inch.
const std::vector<Point> first_page_markers{{0, 150}, {1200, 900}, {2400, 1650}, {3600, 2400}};

TEST(ColplotCursor, CommandsOnAnXterm) {
  E2E_REQUIRE("colplot");
  E2E_REQUIRE("backend_plotfile_segments");
  ASSERT_TRUE(std::filesystem::exists(e2e_terminal::tek2plot_path)) << "tek2plot is not installed";
  // Z (unbound), C with a report in each address form, B with a box, Z on
  // the boxed page, O back to the first page, q.  An Xterm sends no line
  // after a report: a line read there would swallow the next key.
  const e2e::RunResult r = colplot_on_terminal(
      "X F", {{"", "Z"},
              {"", "C"},
              {"\x1b\x1a", crosshair_report(' ', 300, 200)},
              {"\x1b\x1a", crosshair_report(' ', 500, 400, false)},
              {"\x1b\x1a", crosshair_report('q', 0, 0)},
              {"Coordinates request canceled", "B"},
              {"\x1b\x1a", crosshair_report(' ', 205, 150)},
              {"\x1b\x1a", crosshair_report(' ', 750, 560) + "ZOq"}});
  expect_normal_end(r, xterm_leaves);
  const std::string log = r.file("COLPLOT.LOG");
  EXPECT_TRUE(has(log, " Coordinates requested\n" + two_pairs +
                           " Coordinates request canceled\n Subplot requested\n"))
      << log;
  // Each pair in the text window, then back to the Tektronix window.
  EXPECT_TRUE(has(r.out, "\x18\x1b\x03 X=   1.601540    Y=   14.95953    \n\x1b[?38h\x1d"));
  EXPECT_TRUE(has(r.out, "\x18\x1b\x03 X=   2.334677    Y=   26.68974    \n\x1b[?38h\x1d"));

  const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
  const auto pages = pages_of(recs);
  ASSERT_EQ(pages.size(), 4u) << "three pages and the end record";
  EXPECT_EQ(pages[3].size(), 1u);
  // Pen 18: one at the end of each page's drawing, one per key that neither
  // ends the loop nor redraws (Z, C; Z), one where B returns to graphics
  // (the top of the boxed page) and one at the end of the last page.
  EXPECT_EQ(count_op(pages[0], op_pen18), 3);
  EXPECT_EQ(pages[1].front().op, op_pen18);
  EXPECT_EQ(count_op(pages[1], op_pen18), 3);
  EXPECT_EQ(count_op(pages[2], op_pen18), 2);

  EXPECT_EQ(markers(pages[0]), first_page_markers);
  // The boxed page: the corners logged by B are the new first values, and
  // the box is 6 by 5 inches; the points (2, 20) and (3, 30) lie inside.
  const std::vector<Pair> box = pairs_after(log, " Subplot requested\n");
  ASSERT_EQ(box.size(), 2u) << log;
  const double sx = (box[1].x - box[0].x) / 6, sy = (box[1].y - box[0].y) / 5;
  const std::vector<Point> boxed = markers(pages[1]);
  ASSERT_EQ(boxed.size(), 2u);
  EXPECT_TRUE(near(boxed[0], page_point(2, 20, box[0].x, sx, box[0].y, sy)))
      << boxed[0].x << " " << boxed[0].y;
  EXPECT_TRUE(near(boxed[1], page_point(3, 30, box[0].x, sx, box[0].y, sy)))
      << boxed[1].x << " " << boxed[1].y;
  const std::vector<std::string> t = texts(pages[1]);
  EXPECT_TRUE(
      has_run(t, {"1.253", "1.586", "1.919", "2.252", "2.585", "2.918", "3.251", "X Label"}));
  EXPECT_TRUE(has_run(t, {"12.027", "16.836", "21.646", "26.455", "31.265", "36.074", "Y Label",
                          "Untitled"}));
  // O: the first page again.
  EXPECT_EQ(markers(pages[2]), first_page_markers);
  EXPECT_EQ(texts(pages[2]), texts(pages[0]));

  // The terminal drew what the plot record file holds, page for page (a
  // draw of no length is a dot, which tek2plot leaves out).
  int erases = 0;
  const std::vector<Segment> drawn = e2e_terminal::terminal_segments(graphics_of(r.out), &erases);
  std::vector<Segment> expected = file_segments(r.file("plot.plt"));
  std::erase_if(expected, [](const Segment& x) { return x.x1 == x.x2 && x.y1 == x.y2; });
  EXPECT_EQ(erases, 3);
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_TRUE(drawn == expected) << drawn.size() << " lines drawn, " << expected.size()
                                 << " in the file";
}

TEST(ColplotCursor, CommandsOnAOneWindowTerminal) {
  E2E_REQUIRE("colplot");
  // The terminal ends each report with a line: were it not read, it would
  // be the next key and end the loop before R.  (Pages on this terminal
  // are paced by a pause after every vector: two pages only.)
  const e2e::RunResult r = colplot_on_terminal(
      "G F", {{"", "C"},
              {"\x1b\x1a", crosshair_report(' ', 300, 200, false) + "\n"},
              {"\x1b\x1a", crosshair_report(' ', 500, 400) + "\n"},
              {"\x1b\x1a", crosshair_report('q', 0, 0, false) + "\n"},
              {"", "R"},
              {"\x1b\x1a", crosshair_report(' ', 400, 150, false) + "\n"},
              {"\x1b\x1a", crosshair_report(' ', 760, 560, false) + "\nq"}});
  expect_normal_end(r, terminal_leaves);
  const std::string log = r.file("COLPLOT.LOG");
  EXPECT_TRUE(has(log, "DEVICES=G F\n")) << log;
  EXPECT_TRUE(has(log, two_pairs)) << log;
  EXPECT_TRUE(has(r.out, " X=   1.601540    Y=   14.95953    \n"));
  EXPECT_TRUE(has(r.out, " X=   2.334677    Y=   26.68974    \n"));

  const auto pages = pages_of(plot_records(r.file("plot.plt")));
  ASSERT_EQ(pages.size(), 3u) << "two pages and the end record";
  EXPECT_EQ(markers(pages[0]), first_page_markers);
  // R between X = 1.968 and 3.307: the points (2, 20) and (3, 30) on
  // automatic scales whose steps follow the limits in the log.
  const std::vector<Pair> limits = pairs_after(log, two_pairs);
  ASSERT_EQ(limits.size(), 2u) << log;
  EXPECT_LT(limits[0].x, 2.0);
  EXPECT_GT(limits[1].x, 3.0);
  // The steps are the next two lines after the second limit.
  const std::size_t second = log.find(" X=", log.find(two_pairs) + two_pairs.size() + 3);
  const std::size_t steps_at = log.find('\n', second) + 1;
  double sx = 0, sy = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + steps_at, " 0 %lf\n 0 %lf", &sx, &sy), 2) << log;
  const std::vector<Point> ranged = markers(pages[1]);
  ASSERT_EQ(ranged.size(), 2u);
  EXPECT_TRUE(near({ranged[1].x - ranged[0].x, ranged[1].y - ranged[0].y},
                   page_point(3, 30, 2, sx, 20, sy)))
      << sx << " " << sy << " " << ranged[1].x - ranged[0].x << " " << ranged[1].y - ranged[0].y;
  // Pen 18: the end of each page's drawing, the key C, the end of the last
  // page, and a blank line at each return to graphics on this terminal
  // (after C's two pairs, after R).
  EXPECT_EQ(count_op(pages[0], op_pen18), 4);
  EXPECT_EQ(count_op(pages[1], op_pen18), 3);
}

TEST(ColplotCursor, RedrawnPagesInPostScript) {
  E2E_REQUIRE("colplot");
  ASSERT_TRUE(std::filesystem::exists(ghostscript)) << "Ghostscript is not installed";
  e2e::RunOptions o;
  o.program = "colplot";
  o.files = data;
  o.input = answers + "X F A\nB" + crosshair_report(' ', 205, 150) +
            crosshair_report(' ', 750, 560) + "q";
  o.timeout = std::chrono::milliseconds(20000);
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const auto pages = pages_of(plot_records(r.file("plot.plt")));
  ASSERT_EQ(pages.size(), 3u);
  const std::vector<Raster> rendered = render_pages(r.file("vect.rpl"));
  ASSERT_EQ(rendered.size(), 2u);
  EXPECT_NE(rendered[0].px, rendered[1].px);
  // Each page's markers where the plot record file puts them (the page
  // origin 1.0 inch right and 0.6 inch above the device's).
  for (std::size_t k = 0; k < 2; ++k) {
    for (const Point p : markers(pages[k])) {
      EXPECT_TRUE(rendered[k].inked_near(600 + p.x, 360 + p.y)) << k << ": " << p.x << " " << p.y;
    }
  }
  // Where the first page has its point (3, 30), the boxed page has none.
  EXPECT_TRUE(rendered[0].inked_near(600 + 2400, 360 + 1650));
  EXPECT_FALSE(rendered[1].inked_near(600 + 2400, 360 + 1650, 4));
}

// End of input where the loop waits for a key or a crosshair report ends
// the loop as "q" does; colplot then finishes its run normally.
TEST(ColplotCursor, EndOfInputInsideTheLoopEndsTheRunNormally) {
  E2E_REQUIRE("colplot");
  struct Case {
    const char* what;
    std::string keys;
    std::string logged;  // the log's last lines
  };
  const Case cases[] = {
      {"at a key", "Z", "   0  0.500000    \n"},
      {"inside C", "C" + crosshair_report(' ', 300, 200) + "\x20\x21",
       " Coordinates requested\n X=   1.601540    Y=   14.95953    \n"},
      {"inside B", "B" + crosshair_report(' ', 205, 150), " Subplot requested\n"},
      {"inside R", "R" + crosshair_report(' ', 205, 150), " Subplot requested\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::RunResult r = colplot(data, answers + "X F\n" + c.keys);
    expect_normal_end(r, xterm_leaves);
    const std::string log = r.file("COLPLOT.LOG");
    EXPECT_TRUE(log.size() >= c.logged.size() &&
                log.compare(log.size() - c.logged.size(), c.logged.size(), c.logged) == 0)
        << log;
    // Nothing drawn from a position never read: the first page's points
    // alone.  B and R end that page before they read the box, and it is
    // not ended a second time (which made an empty page).
    const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
    EXPECT_EQ(markers(recs), first_page_markers);
    EXPECT_EQ(count_op(recs, op_end_page), 1);
  }
}

TEST(ColplotCursor, EndOfInputAtAQuestionIsFatal) {
  E2E_REQUIRE("colplot");
  const std::string fatal = " FATAL ERROR:  END OF INPUT\n";
  const e2e::RunResult piped = colplot(data, answers + "X F\nF");
  EXPECT_TRUE(piped.exited_with(1)) << piped.describe();
  EXPECT_TRUE(has(piped.out, " FACTOR=\n" + fatal)) << e2e::visible(piped.out);
  // The end-of-file key typed on the terminal at the question.
  const e2e::RunResult typed = colplot_on_terminal("X F", {{"", "F"}, {"FACTOR=", "\x04"}});
  EXPECT_TRUE(typed.exited_with(1)) << typed.describe();
  EXPECT_TRUE(has(typed.out, fatal)) << e2e::visible(typed.out);
}

// Every way out of the loop other than its own end: Ctrl-C, Ctrl-\ (SIGQUIT),
// SIGINT, SIGTERM, SIGHUP and SIGQUIT while the loop waits for a key, and
// the end of input at a question of a command (c, then COLOR=; L, which
// ends the page first, then TAKE_LOG_X=).  The page
// on the screen is finished in every plot file asked for, as "q" would
// have: PostScript renders it, the plot record file holds its end-of-page
// record and then its end record; the terminal is given back (an Xterm's
// text window; a one-window terminal out of graphics mode, by CAN last);
// the run ends with status 1, saying why, and keeps the answers.
TEST(ColplotCursor, EveryWayOutOfTheLoopFinishesThePage) {
  E2E_REQUIRE("colplot");
  ASSERT_TRUE(std::filesystem::exists(ghostscript)) << "Ghostscript is not installed";
  struct Way {
    const char* what;
    std::string typed;  // at a key of the loop ("c" opens the question)
    int signal;
    std::string said;
  };
  const std::string eof = " FATAL ERROR:  END OF INPUT\n";
  const Way ways[] = {
      {"Ctrl-C", "\x03", 0, " FATAL ERROR:  Interrupted by SIGINT\n"},
      {"Ctrl-\\", "\x1c", 0, " FATAL ERROR:  Interrupted by SIGQUIT\n"},
      {"SIGINT", "", SIGINT, " FATAL ERROR:  Interrupted by SIGINT\n"},
      {"SIGTERM", "", SIGTERM, " FATAL ERROR:  Interrupted by SIGTERM\n"},
      {"SIGHUP", "", SIGHUP, " FATAL ERROR:  Interrupted by SIGHUP\n"},
      {"SIGQUIT", "", SIGQUIT, " FATAL ERROR:  Interrupted by SIGQUIT\n"},
      {"end of input at COLOR=", "c", 0, eof},
      // L has ended the page before its questions: it is not ended again.
      {"end of input at TAKE_LOG_X=", "L", 0, eof},
  };
  struct Terminal {
    std::string devices;
    std::string leaves;  // the last bytes written
  };
  const Terminal terminals[] = {{"X A F", xterm_leaves}, {"G A F", terminal_leaves}};
  for (const Terminal& t : terminals) {
    for (const Way& w : ways) {
      // A one-window terminal is slow to draw on: three ways there.
      if (t.devices[0] == 'G' && w.signal != SIGTERM && w.signal != SIGHUP && w.typed != "c" &&
          w.typed != "L") {
        continue;
      }
      SCOPED_TRACE(t.devices + ": " + w.what);
      // Z draws nothing and is followed by a blank line: the loop then
      // waits for the next key.
      e2e::Step stop{" \n", w.typed};
      stop.signal = w.signal;
      std::vector<e2e::Step> script{{"\x1f \n", "Z"}, stop};
      if (w.typed == "c") script.push_back({"COLOR=", "\x04"});
      if (w.typed == "L") script.push_back({"TAKE_LOG_X=", "\x04"});
      const e2e::RunResult r = colplot_on_terminal(t.devices, script);
      [&] {  // (an assertion ends this case only)
        EXPECT_TRUE(r.exited_with(1)) << r.describe();
        EXPECT_TRUE(r.out.size() >= t.leaves.size() &&
                    r.out.compare(r.out.size() - t.leaves.size(), t.leaves.size(), t.leaves) == 0)
            << e2e::visible(r.out.substr(r.out.size() > 60 ? r.out.size() - 60 : 0));
        const std::string log = r.file("COLPLOT.LOG");
        EXPECT_TRUE(log.size() >= w.said.size() &&
                    log.compare(log.size() - w.said.size(), w.said.size(), w.said) == 0)
            << log;
        EXPECT_EQ(r.files.count("fort.49"), 1u) << "the answers are kept for another try";

        const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
        ASSERT_GE(recs.size(), 2u);
        EXPECT_EQ(recs.back().op, op_end);
        EXPECT_EQ(recs[recs.size() - 2].op, op_end_page);
        EXPECT_EQ(count_op(recs, op_end_page), 1);
        EXPECT_EQ(markers(recs), first_page_markers);

        const std::vector<Raster> pages = render_pages(r.file("vect.rpl"));
        ASSERT_EQ(pages.size(), 1u);
        for (const Point p : first_page_markers) {
          EXPECT_TRUE(pages[0].inked_near(600 + p.x, 360 + p.y)) << p.x << " " << p.y;
        }
      }();
    }
  }
}

// Ctrl-\ (SIGQUIT) typed while the loop waits for a key, and sent from
// outside: as Ctrl-C, the Xterm gets its text window back and the run
// ends with status 1 once the page is finished.
TEST(ColplotCursor, CtrlBackslashInsideTheLoopGivesTheTextWindowBack) {
  E2E_REQUIRE("colplot");
  const rlimit no_core{0, 0};  // the signal's own action would leave a core file
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  for (const auto& [typed, signal] : {std::pair<std::string, int>{"\x1c", 0}, {"", SIGQUIT}}) {
    SCOPED_TRACE(signal);
    e2e::Step stop{" \n", typed};
    stop.signal = signal;
    const e2e::RunResult r = colplot_on_terminal("X F", {{"\x1f \n", "Z"}, stop});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_TRUE(r.out.size() >= xterm_leaves.size() &&
                r.out.compare(r.out.size() - xterm_leaves.size(), xterm_leaves.size(),
                              xterm_leaves) == 0)
        << e2e::visible(r.out.substr(r.out.size() > 60 ? r.out.size() - 60 : 0));
  }
}

}  // namespace
