// The drawing back-ends run as programs: one call sequence drawn on an
// Xterm's Tektronix window, into "vect.rpl" and into "plot.plt"; the
// PostScript rendered by Ghostscript and the terminal stream decoded by
// tek2plot.  Keys and crosshair reports typed on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace {

// Fixed install paths: the tests that use these check that they exist and fail with a message, so
// a machine without them never runs the tools.
const char* const gs_path = "/usr/bin/gs";
const char* const tek2plot_path = "/usr/bin/tek2plot";

// Splits on '\n' with getline, so a final newline adds no empty last line while blank lines inside
// are kept; empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A right-aligned number field: blanks, then at least one digit.
bool number_field(std::string_view f) {
  // With only blanks, or nothing, first is npos and the field is refused, so at least one digit is
  // needed; after the first digit only digits may follow. For example, "   42" passes, while "  4
  // 2" and "  -4" fail.
  const std::size_t first = f.find_first_not_of(' ');
  return first != std::string_view::npos &&
         f.substr(first).find_first_not_of("0123456789") == std::string_view::npos;
}

// "xxxxx nibs yyyyy nibs moveto" (or lineto), 28 characters.
bool coordinate_line(std::string_view l) {
  // Fixed offsets: x in 0..4, " nibs " in 5..10, y in 11..15 and a 12-character tail, 5+6+5+12 =
  // 28; "    0 nibs     0 nibs moveto" passes.
  return l.size() == 28 && number_field(l.substr(0, 5)) && l.substr(5, 6) == " nibs " &&
         number_field(l.substr(11, 5)) &&
         (l.substr(16) == " nibs moveto" || l.substr(16) == " nibs lineto");
}

// "wwww 0.072 mul setlinewidth", 27 characters.
bool width_line(std::string_view l) {
  // A 4-wide width field plus the 23-character tail; the header's "20 0.072 mul setlinewidth" is
  // only 25 characters and is matched by the header check, not here.
  return l.size() == 27 && number_field(l.substr(0, 4)) && l.substr(4) == " 0.072 mul setlinewidth";
}

// One page of each device from the same calls.
e2e::RunResult draw_page() {
  // The arguments name the three devices; the tests read the terminal stream from out, "vect.rpl"
  // and "plot.plt" from the same run.
  e2e::RunOptions o;
  o.program = "backend_page";
  o.args = {"X", "A", "F"};
  return e2e::run(o);
}

TEST(BackendPage, PrintFileIsWellFormedLineByLine) {
  E2E_REQUIRE("backend_page");
  const e2e::RunResult r = draw_page();
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<std::string> lines = lines_of(r.file("vect.rpl"));
  ASSERT_GT(lines.size(), 20u);

  const std::vector<std::string> header = {
      "%!-PS-Adobe-", "gsave", "/nibs {0.12 mul} def", "initmatrix", "4900 nibs 0 nibs translate",
      "90 rotate", "20 0.072 mul setlinewidth", "1 setlinecap", "1 setlinejoin", "gsave"};
  // header[0] must be the whole line, and the first drawing step after the header is a move to the
  // origin.
  ASSERT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), header);
  EXPECT_EQ(lines[10], "    0 nibs     0 nibs moveto");

  const std::set<std::string> fixed = {"stroke", "stroke showpage", "grestore", "gsave",
                                       "[] 0 setdash", "[6 4] 0 setdash"};
  int headers = 0, pages = 0;
  // A header line checks all ten lines and skips nine, and the loop's ++i makes ten, because "90
  // rotate" and "initmatrix" are not in fixed and would fail the check below.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l == header[0]) {
      ++headers;
      // A new page starts with the whole header again.
      ASSERT_LE(i + 10, lines.size());
      EXPECT_EQ(std::vector<std::string>(lines.begin() + i, lines.begin() + i + 10), header);
      i += 9;
      continue;
    }
    // Falls through to the check below too, since "stroke showpage" is itself in fixed; the next
    // two lines must open the following page's state.
    if (l == "stroke showpage") {
      ++pages;
      ASSERT_LT(i + 2, lines.size());
      EXPECT_EQ(lines[i + 1], "grestore");
      EXPECT_EQ(lines[i + 2], "gsave");
    }
    EXPECT_TRUE(fixed.count(l) || coordinate_line(l) || width_line(l))
        << "line " << i + 1 << ": [" << l << "]";
  }
  EXPECT_EQ(headers, 2);
  EXPECT_EQ(pages, 2);
  // After the last showpage the file still ends with the grestore and gsave that follow every
  // page.
  EXPECT_EQ(lines.back(), "gsave");
  // A width of 40 written in the 4-wide field, with two leading blanks, shows that a second line
  // width is used somewhere.
  EXPECT_NE(r.file("vect.rpl").find("  40 0.072 mul setlinewidth\n"), std::string::npos);
}

TEST(BackendPage, GhostscriptRendersTwoNonBlankPages) {
  E2E_REQUIRE("backend_page");
  ASSERT_TRUE(std::filesystem::exists(gs_path)) << "Ghostscript is not installed";
  const e2e::RunResult page = draw_page();
  ASSERT_TRUE(page.exited_with(0)) << page.describe();

  e2e::RunOptions o;
  o.program = gs_path;
  o.files = {{"vect.rpl", page.file("vect.rpl")}};
  // png16m at 40 dpi; page%d numbers the output files from 1, one per showpage.
  o.args = {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r40",
            "-sOutputFile=page%d.png", "vect.rpl"};
  const e2e::RunResult png = e2e::run(o);
  ASSERT_TRUE(png.exited_with(0)) << png.describe();
  EXPECT_EQ(png.err.find("Error"), std::string::npos) << png.err;
  EXPECT_EQ(png.out.find("Error"), std::string::npos) << png.out;
  for (const char* name : {"page1.png", "page2.png"}) {
    // The eight-byte PNG signature.
    EXPECT_EQ(png.file(name).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
  }
  EXPECT_EQ(png.files.count("page3.png"), 0u);

  // The bounding box of what each page paints: not empty, and inside a
  // letter page.
  o.args = {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", "vect.rpl"};
  const e2e::RunResult bbox = e2e::run(o);
  ASSERT_TRUE(bbox.exited_with(0)) << bbox.describe();
  int boxes = 0;
  for (const std::string& l : lines_of(bbox.err)) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // In the format "%%%%" matches the two literal percent signs; any other stderr line is
    // skipped.
    if (std::sscanf(l.c_str(), "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1) != 4) continue;
    ++boxes;
    // At least 100 points each way, and inside 612 by 792 points, which is 8.5 by 11 inches at 72
    // points an inch.
    EXPECT_GT(x1 - x0, 100) << l;
    EXPECT_GT(y1 - y0, 100) << l;
    EXPECT_LE(x1, 612) << l;
    EXPECT_LE(y1, 792) << l;
  }
  EXPECT_EQ(boxes, 2) << bbox.err;
}

// The defaulted == lets ASSERT_EQ compare whole segments, and the operator<< below lets gtest
// print them on failure.
struct Segment {
  int x1, y1, x2, y2;
  friend bool operator==(const Segment&, const Segment&) = default;
};

std::ostream& operator<<(std::ostream& os, const Segment& s) {
  return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

// tek2plot's portable metafile: "$ x y" moves, ") x y" draws, in a 4096
// space whose 3120 Tektronix rows are centred (488 below).
std::vector<Segment> decode_meta(const std::string& meta, std::string& problems) {
  std::vector<Segment> out;
  // The current position, from which a ")" draws; a "$" and a "p" only move it.
  int cx = 0, cy = 0;
  for (const std::string& l : lines_of(meta)) {
    std::istringstream in(l);
    std::string op;
    int x = 0, y = 0;
    in >> op;
    if (op != "$" && op != ")" && op != "p") continue;
    // A line that doesn't parse is reported and skipped, leaving the current position unchanged.
    if (!(in >> x >> y)) {
      problems += "bad line: " + l + "\n";
      continue;
    }
    // Off-grid values are reported but still divided, truncating toward zero.
    if (x % 4 != 0 || (y - 488) % 4 != 0) problems += "off the terminal grid: " + l + "\n";
    x /= 4;
    // For example, the meta point (272, 760) becomes (272/4, (760-488)/4) = (68, 68), the start of
    // the first page's frame.
    y = (y - 488) / 4;
    if (op == ")") out.push_back({cx, cy, x, y});
    if (op == "p") problems += "a point where lines were drawn: " + l + "\n";
    cx = x;
    cy = y;
  }
  return out;
}

TEST(BackendPage, TerminalStreamDrawsThePlotFileSegments) {
  E2E_REQUIRE("backend_page");
  E2E_REQUIRE("backend_plotfile_segments");
  ASSERT_TRUE(std::filesystem::exists(tek2plot_path)) << "tek2plot is not installed";
  const e2e::RunResult page = draw_page();
  ASSERT_TRUE(page.exited_with(0)) << page.describe();

  // What the plot record file holds, scaled to the terminal.
  e2e::RunOptions seg;
  seg.program = "backend_plotfile_segments";
  seg.files = {{"plot.plt", page.file("plot.plt")}};
  // Prints one "S x1 y1 x2 y2" line per segment of the plot record file; a line of any other form
  // fails the assertion.
  const e2e::RunResult expected_run = e2e::run(seg);
  ASSERT_TRUE(expected_run.exited_with(0)) << expected_run.describe();
  std::vector<Segment> expected;
  for (const std::string& l : lines_of(expected_run.out)) {
    Segment s{};
    ASSERT_EQ(std::sscanf(l.c_str(), "S %d %d %d %d", &s.x1, &s.y1, &s.x2, &s.y2), 4) << l;
    expected.push_back(s);
  }
  ASSERT_GT(expected.size(), 200u);

  // What the terminal draws from the bytes it received.
  e2e::RunOptions dec;
  dec.program = tek2plot_path;
  dec.files = {{"tek.out", page.out}};
  // The input is page.out, the bytes backend_page wrote to its standard output.
  dec.args = {"-T", "meta", "-O", "tek.out"};
  const e2e::RunResult meta = e2e::run(dec);
  ASSERT_TRUE(meta.exited_with(0)) << meta.describe();
  std::string problems;
  const std::vector<Segment> drawn = decode_meta(meta.out, problems);
  EXPECT_EQ(problems, "");
  // Sizes are compared first, then the segments pairwise in order; ASSERT stops at the first one
  // that differs.
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    ASSERT_EQ(drawn[i], expected[i]) << "segment " << i;
  }
  // The frame of the first page, 0.5 to 7.0 by 0.5 to 5.2 inches.
  EXPECT_EQ(drawn[0], (Segment{68, 68, 954, 68}));
  // Two pages: the screen erased twice, dashes once and back to solid.
  const std::vector<std::string> meta_lines = lines_of(meta.out);
  // tek2plot writes a line "e" for each screen erase.
  EXPECT_EQ(std::count(meta_lines.begin(), meta_lines.end(), "e"), 2);
  EXPECT_NE(meta.out.find("fshortdashed"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Keys and crosshair

e2e::RunResult keys_run(std::vector<std::string> args, std::vector<e2e::Step> script,
                        bool terminal = true, std::string input = {}) {
  e2e::RunOptions o;
  o.program = "backend_keys";
  o.args = std::move(args);
  o.script = std::move(script);
  // Without a terminal the bytes in input are given to the program, as the piped cases below do.
  o.use_terminal = terminal;
  o.input = std::move(input);
  // Waits of up to 20 s are allowed before the run is counted as hung.
  o.timeout = std::chrono::milliseconds(20000);
  return e2e::run(o);
}

TEST(BackendKeys, KeysArriveAtOnceWithoutEchoAndLineModeComesBack) {
  E2E_REQUIRE("backend_keys");
  const e2e::RunResult r =
      keys_run({"keys"}, {{"ready", "a"}, {"key 97", "B"}, {"key 66", "q"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out,
            "ready\nkey 97, line mode\nkey 66, line mode\nkey 113, line mode\n")
      << e2e::visible(r.out);
}

TEST(BackendKeys, CrosshairReportOnAnXterm) {
  E2E_REQUIRE("backend_keys");
  const e2e::RunResult r = keys_run(
      {"gin", "X"}, {{"ready", "A\x21\x34\x2E\x31"}, {"key 65", "q\x20\x20\x20\x20"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out,
            "ready\n\x1b\x1akey 65 x 0.3849 y 3.4128, line mode\n"
            "\x1b\x1akey 113 x 0.0037 y 0.0037, line mode\n")
      << e2e::visible(r.out);
}

TEST(BackendKeys, CrosshairOnAOneWindowTerminalReadsTheLineAfterTheReport) {
  E2E_REQUIRE("backend_keys");
  const e2e::RunResult r =
      keys_run({"gin", "G"}, {{"ready", "B\x20\x21\x20\x22  12\n"}, {"key 66", "q\x20\x20\x20\x20\n"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out,
            "ready\n\x1b\x1akey 66 x 0.0110 y 0.0183, line mode\n"
            "\x1b\x1akey 113 x 0.0037 y 0.0037, line mode\n")
      << e2e::visible(r.out);
}

TEST(BackendKeys, EndOfInputGivesTheEndKey) {
  E2E_REQUIRE("backend_keys");
  // On the terminal: end of input at a line answer, then a key is awaited.
  const e2e::RunResult r = keys_run({"line-then-key"}, {{"answer?", "\x04"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "answer?\nend of input\nend key\n") << e2e::visible(r.out);

  const e2e::RunResult typed = keys_run({"line-then-key"}, {{"answer?", "hello\n"}, {"line: hello", "k"}});
  ASSERT_TRUE(typed.exited_with(0)) << typed.describe();
  EXPECT_EQ(typed.out, "answer?\nline: hello\nkey 107\n") << e2e::visible(typed.out);

  // From a pipe (no terminal, no raw mode): the keys, then the end key.
  const e2e::RunResult piped = keys_run({"keys"}, {}, false, "xy");
  ASSERT_TRUE(piped.exited_with(0)) << piped.describe();
  EXPECT_EQ(piped.out, "ready\nkey 120, no terminal\nkey 121, no terminal\nend key, no terminal\n");

  // A crosshair report cut short.
  const e2e::RunResult cut = keys_run({"gin", "X"}, {}, false, "A\x21");
  ASSERT_TRUE(cut.exited_with(0)) << cut.describe();
  EXPECT_EQ(cut.out, "ready\n\x1b\x1a" "end key, no terminal\n") << e2e::visible(cut.out);
}

TEST(BackendKeys, RawModeIsUndoneBySignalsAndByStop) {
  E2E_REQUIRE("backend_keys");
  struct Case {
    std::vector<std::string> args;
    std::string ending;
  };
  // Each case puts the child in raw mode and then ends it; the report shows how the child ended,
  // and the last line confirms the terminal settings came back.
  const Case cases[] = {
      {{"signal", "INT"}, "child ended by signal " + std::to_string(SIGINT)},
      {{"signal", "TERM"}, "child ended by signal " + std::to_string(SIGTERM)},
      {{"signal", "HUP"}, "child ended by signal " + std::to_string(SIGHUP)},
      {{"stop"}, "child exited 0"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = keys_run(c.args, {});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, "child raw\n" + c.ending + "\nterminal restored\n") << e2e::visible(r.out);
  }
}

}  // namespace
