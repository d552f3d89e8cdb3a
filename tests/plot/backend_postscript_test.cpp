// The PostScript writer line by line, and the PostScript back-end from
// records to lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/postscript.hpp"
#include "plot/record.hpp"
#include "support/units.hpp"
#include "plot_fixture.hpp"

namespace plot {
namespace {

using Lines = std::vector<std::string>;
using plot_test::rec;

// Lines the writer emits for ps_code::header, in order. The list ends with gsave, so the grestore
// then gsave that fresh_state writes goes back to the state set up here.
const Lines header = {
    "%!-PS-Adobe-",
    "gsave",
    "/nibs {0.12 mul} def",
    "initmatrix",
    "4900 nibs 0 nibs translate",
    "90 rotate",
    "20 0.072 mul setlinewidth",
    "1 setlinecap",
    "1 setlinejoin",
    "gsave",
};

// Drives one PostScriptWriter whose sink appends each line to `lines`. The attribute fields are
// read on every call, and the pen-width test shows the writer can also write back into penwidth.
class WriterTest : public plot_test::PlotFixture {
 protected:

  // The attributes are rebuilt from the fixture fields at each call, so setting linestyle,
  // penwidth or device just before a call is what that call sees.
  void call(std::int32_t x, std::int32_t y, std::int32_t code) {
    writer.apple(x, y, code, PsAttributes{penwidth, linestyle, device});
  }
  // Hands back the lines gathered since the last take and leaves the list empty. The clear is
  // needed because a moved-from vector is valid but its contents are unspecified.
  Lines take() {
    Lines l = std::move(lines);
    lines.clear();
    return l;
  }

  Lines lines;
  // An empty error_code counts as success. The failure test below shows that a non-empty one stops
  // further writes.
  PostScriptWriter writer{[this](std::string_view l) {
    lines.emplace_back(l);
    return std::error_code{};
  }};
  std::int32_t penwidth = 0;
  std::int32_t linestyle = 0;
  // Code 11 ends a page with "stroke showpage", -11 with a plain "stroke", and 0 with nothing (see
  // the page-end test).
  std::int32_t device = 11;
};

TEST_F(WriterTest, HeaderAndTheOpeningMove) {
  call(0, 0, ps_code::header);
  call(0, 0, ps_code::move);
  Lines expected = header;
  expected.push_back("    0 nibs     0 nibs moveto");
  EXPECT_EQ(take(), expected);
  // The width comes from two 5-wide number fields, two " nibs " of 6 and the 6-letter verb: 5 + 6
  // + 5 + 6 + 6 = 28.
  EXPECT_EQ(PostScriptWriter::coordinate_line(0, 0, "moveto").size(), 28u);
}

TEST_F(WriterTest, CoordinateAndWidthFields) {
  EXPECT_EQ(PostScriptWriter::coordinate_line(6600, 5100, "lineto"), " 6600 nibs  5100 nibs lineto");
  EXPECT_EQ(PostScriptWriter::coordinate_line(12, 345, "moveto"), "   12 nibs   345 nibs moveto");
  EXPECT_EQ(PostScriptWriter::pen_width_line(5), "   5 0.072 mul setlinewidth");
  // A 4-wide number field plus " 0.072 mul setlinewidth" of 23 characters: 4 + 23 = 27.
  EXPECT_EQ(PostScriptWriter::pen_width_line(20).size(), 27u);
  // Too wide for the field: written in full, never asterisks.
  EXPECT_EQ(PostScriptWriter::coordinate_line(123456, -99999, "lineto"),
            "123456 nibs -99999 nibs lineto");
  EXPECT_EQ(PostScriptWriter::pen_width_line(12345), "12345 0.072 mul setlinewidth");
  // Even INT_MIN, 11 characters, is written in full, as printf's %4d would widen it.
  EXPECT_EQ(PostScriptWriter::pen_width_line(-2147483647 - 1),
            "-2147483648 0.072 mul setlinewidth");
}

TEST_F(WriterTest, DashLinesOfEveryStyle) {
  const char* expected[] = {"[] 0 setdash",          "[3] 0 setdash",     "[6 2.5 6 4] 0 setdash",
                            "[6 4] 0 setdash",       "[6 12] 0 setdash",  "[12 12] 0 setdash",
                            "[12 4] 0 setdash",      "[5 4 12 4] 0 setdash"};
  // Styles 0 to 7 each have a pattern; any other value, negative included, falls back to a solid
  // line.
  for (int s = 0; s < 8; ++s) EXPECT_EQ(PostScriptWriter::dash_line(s), expected[s]) << s;
  for (int s : {8, 9, 15, 16, -1}) EXPECT_EQ(PostScriptWriter::dash_line(s), "[] 0 setdash") << s;

  call(100, 200, ps_code::move);
  take();
  linestyle = 9;
  // A style change strokes the path, writes the dash and moves back to the last point (100, 200).
  // That re-move leaves the segment count at 0.
  call(0, 0, ps_code::line_style);
  EXPECT_EQ(take(), (Lines{"stroke", "[] 0 setdash", "  100 nibs   200 nibs moveto"}));
  EXPECT_EQ(writer.segments(), 0);
}

TEST_F(WriterTest, PenWidthZeroBecomesTwenty) {
  call(7, 8, ps_code::move);
  take();
  // A width of 0 is written as 20 and stored back into penwidth. The new width then takes effect
  // after a stroke and a move back to (7, 8).
  call(0, 0, ps_code::pen_width);
  EXPECT_EQ(take(), (Lines{"stroke", "  20 0.072 mul setlinewidth", "    7 nibs     8 nibs moveto"}));
  EXPECT_EQ(penwidth, 20);
  penwidth = 5;
  call(0, 0, ps_code::pen_width);
  EXPECT_EQ(take()[1], "   5 0.072 mul setlinewidth");
}

TEST_F(WriterTest, PathIsStrokedEveryFiveHundredSegments) {
  call(10, 10, ps_code::move);
  for (int i = 1; i <= 498; ++i) call(10 + i, 10, ps_code::draw);
  // The opening move counts as one segment, so 1 + 498 draws = 499.
  EXPECT_EQ(writer.segments(), 499);
  take();
  call(509, 10, ps_code::draw);  // the 499th draw: segment 500
  // Reaching max_segments strokes the path and starts it again at the same point. The moveto after
  // the stroke is not counted.
  EXPECT_EQ(take(), (Lines{"  509 nibs    10 nibs lineto", "stroke", "  509 nibs    10 nibs moveto"}));
  EXPECT_EQ(writer.segments(), 0);
  call(510, 11, ps_code::draw);
  EXPECT_EQ(take(), (Lines{"  510 nibs    11 nibs lineto"}));
  EXPECT_EQ(writer.segments(), 1);
}

// In point mode each draw becomes a moveto and a lineto to the same point, which is a dot. A move
// ends the mode, so the draw to (90, 95) is a plain lineto.
TEST_F(WriterTest, PointModeDrawsDotsUntilAMove) {
  call(1, 2, ps_code::move);
  call(0, 0, ps_code::point_mode);
  call(30, 40, ps_code::draw);
  call(50, 60, ps_code::draw);
  call(70, 80, ps_code::move);
  call(90, 95, ps_code::draw);
  EXPECT_EQ(take(), (Lines{"    1 nibs     2 nibs moveto",
                           "   30 nibs    40 nibs moveto",
                           "   30 nibs    40 nibs lineto",
                           "   50 nibs    60 nibs moveto",
                           "   50 nibs    60 nibs lineto",
                           "   70 nibs    80 nibs moveto",
                           "   90 nibs    95 nibs lineto"}));
  // Every moveto and lineto written counts here: 1 + 2 + 2 + 1 + 1 = 7.
  EXPECT_EQ(writer.segments(), 7);
}

TEST_F(WriterTest, NewPathSurvivesAMove) {
  call(1, 1, ps_code::move);
  call(2, 2, ps_code::draw);
  call(0, 0, ps_code::new_path);
  call(3, 3, ps_code::move);
  call(4, 4, ps_code::draw);
  call(5, 5, ps_code::draw);
  // The move after new_path is written as usual and keeps the request pending. The next draw turns
  // into a stroke and a moveto to its own point instead of a lineto, and the request is then
  // cleared.
  EXPECT_EQ(take(), (Lines{"    1 nibs     1 nibs moveto",
                           "    2 nibs     2 nibs lineto",
                           "    3 nibs     3 nibs moveto",
                           "stroke",
                           "    4 nibs     4 nibs moveto",
                           "    5 nibs     5 nibs lineto"}));
  EXPECT_FALSE(writer.new_path());
}

TEST_F(WriterTest, PageEndAndFreshStateAndSilentCodes) {
  call(0, 0, ps_code::page_end);
  call(0, 0, ps_code::fresh_state);
  device = -11;
  call(0, 0, ps_code::page_end);
  device = 0;  // no device served: no page eject either
  call(0, 0, ps_code::page_end);
  for (int code : {8, 10, 6, 11, 13, 99, -1}) call(0, 0, code);
  // page_end with 11 gives "stroke showpage", fresh_state gives grestore and gsave, -11 gives
  // "stroke", and 0 gives nothing. The listed other codes write nothing.
  EXPECT_EQ(take(), (Lines{"stroke showpage", "grestore", "gsave", "stroke", "stroke"}));
}

TEST_F(WriterTest, AWriteFailureIsReportedOnceAndTheFileAbandoned) {
  int calls = 0;
  // This sink fails on every line, counting how often the writer still tries it.
  PostScriptWriter failing([&](std::string_view) {
    ++calls;
    return std::make_error_code(std::errc::no_space_on_device);
  });
  std::int32_t w = 0, s = 0;
  failing.apple(0, 0, ps_code::header, PsAttributes{w, s, 11});
  failing.apple(5, 5, ps_code::move, PsAttributes{w, s, 11});
  // The header's first line fails. The rest of the header and the move are not offered to the sink
  // at all.
  EXPECT_EQ(calls, 1);
  const std::string out = terminal();
  EXPECT_NE(out.find(" ERROR:  Cannot write the print file vect.rpl"), std::string::npos) << out;
  // A second "ERROR" anywhere after the first would mean the failure was reported twice.
  EXPECT_EQ(out.find("ERROR", out.find("ERROR") + 1), std::string::npos) << out;
  // A new opening (the header again) tries the file anew.
  failing.apple(0, 0, ps_code::header, PsAttributes{w, s, 11});
  // A header resets the failed state, so the sink is tried once more.
  EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------------------
// The writer's own path: lines formatted into its block and handed to the
// print file (unit 53, here in memory), checked byte for byte against the
// fields as printf writes them (%5d, %4d widen a number too wide for them).

class PrintFileTest : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    support::OpenRequest r;
    r.status = support::FileStatus::replace;
    // A falsy result from the open means no error. The default-built to_file writes to this
    // in-memory print file.
    ASSERT_FALSE(support::open_memory_unit(support::lu::print_file, {}, r));
  }
  // Both writers take the call; the lines the sink saw, each with its line
  // feed, must be the bytes the file got.
  void call(std::int32_t x, std::int32_t y, std::int32_t code) {
    to_file.apple(x, y, code, PsAttributes{penwidth, linestyle, device});
    // Each writer gets its own width variable, because a writer may write 20 back into the width
    // it is given.
    to_sink.apple(x, y, code, PsAttributes{sink_penwidth, linestyle, device});
  }
  std::string file_bytes() {
    // Flushing first moves lines still held in the writer's block into the unit's bytes. The
    // not-in-memory marker can never equal the expected text.
    EXPECT_FALSE(support::flush_unit(support::lu::print_file));
    const auto bytes = support::memory_unit_bytes(support::lu::print_file);
    if (!bytes) return "(not in memory)";
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
  }
  void coordinate(std::int32_t x, std::int32_t y, const char* verb) {
    // The expected bytes are built with printf's own fields, so a number too wide for %5d widens
    // exactly as printf widens it.
    expected += printed("%5d nibs %5d nibs %s\n", x, y, verb);
  }
  template <class... A>
  static std::string printed(const char* form, A... a) {
    char text[128];
    // The form strings used here stay far below the 128-byte buffer.
    const int n = std::snprintf(text, sizeof text, form, a...);
    return std::string(text, static_cast<std::size_t>(n));
  }

  PostScriptWriter to_file;
  std::string sink_bytes;
  PostScriptWriter to_sink{[this](std::string_view l) {
    sink_bytes.append(l).push_back('\n');
    return std::error_code{};
  }};
  std::string expected;
  std::int32_t penwidth = 0;
  std::int32_t sink_penwidth = 0;
  std::int32_t linestyle = 0;
  std::int32_t device = 11;
};

TEST_F(PrintFileTest, EveryCodeAndFieldWidthByteForByte) {
  call(0, 0, ps_code::header);
  for (const std::string& l : header) expected += l + "\n";

  // Coordinates of every width and sign, moved to and drawn to.
  const std::pair<std::int32_t, std::int32_t> points[] = {
      {0, 0},        {5, -5},         {12, 345},         {6600, 5100},
      {99999, -9999}, {100000, -10000}, {-2147483647 - 1, 2147483647}, {123456, 7},
      {-1, 10},      {4321, 98765}};
  // Each point is moved to and then drawn to with x and y swapped, so every width and sign appears
  // in both fields.
  for (const auto& [x, y] : points) {
    call(x, y, ps_code::move);
    coordinate(x, y, "moveto");
    call(y, x, ps_code::draw);
    coordinate(y, x, "lineto");
  }
  // Dots, then a fresh path.
  call(0, 0, ps_code::point_mode);
  // A point-mode draw writes a moveto and a lineto to the same point.
  call(-40, 60000, ps_code::draw);
  coordinate(-40, 60000, "moveto");
  coordinate(-40, 60000, "lineto");
  call(0, 0, ps_code::new_path);
  // After new_path, the next draw becomes a stroke and a moveto to (17, 18).
  call(17, 18, ps_code::draw);
  expected += "stroke\n";
  coordinate(17, 18, "moveto");
  call(19, -20, ps_code::draw);
  coordinate(19, -20, "lineto");

  // Every line style, each followed by the move to the last point.
  const char* const dashes[] = {"[] 0 setdash",    "[3] 0 setdash",     "[6 2.5 6 4] 0 setdash",
                                "[6 4] 0 setdash",  "[6 12] 0 setdash",  "[12 12] 0 setdash",
                                "[12 4] 0 setdash", "[5 4 12 4] 0 setdash", "[] 0 setdash",
                                "[] 0 setdash"};
  // Styles 8 and 9 show that the out-of-range fallback also reaches the file.
  for (int style = 0; style < 10; ++style) {
    linestyle = style;
    call(0, 0, ps_code::line_style);
    expected += std::string("stroke\n") + dashes[style] + "\n";
    coordinate(19, -20, "moveto");
  }
  // Pen widths of every width and sign; 0 becomes 20.
  for (const std::int32_t w : {0, 1, 20, 999, 9999, 10000, -5, -999, -1000, -2147483647 - 1}) {
    penwidth = w;
    sink_penwidth = w;
    call(0, 0, ps_code::pen_width);
    expected += "stroke\n" + printed("%4d 0.072 mul setlinewidth\n", w == 0 ? 20 : w);
    coordinate(19, -20, "moveto");
  }
  // The last width written was not 0, so no 20 was stored back.
  EXPECT_EQ(penwidth, -2147483647 - 1);
  call(0, 0, ps_code::fresh_state);
  expected += "grestore\ngsave\n";
  call(0, 0, ps_code::page_end);
  expected += "stroke showpage\n";
  device = -11;
  // Code -11 strokes without a showpage.
  call(0, 0, ps_code::page_end);
  expected += "stroke\n";
  // These codes add nothing to the expected bytes.
  for (const int code : {8, 10, 6, 11, 13, 99, -1}) call(0, 0, code);

  // A long path, stroked and begun again every 500 segments.
  device = 11;
  call(1, 1, ps_code::move);
  coordinate(1, 1, "moveto");
  EXPECT_GT(to_file.segments(), 0);
  // The expected strokes are counted from the writer's own count after the move, so they fall on
  // the same draws as the writer's.
  int segments = to_file.segments();
  for (int i = 0; i < 1200; ++i) {
    call(i, 2 * i, ps_code::draw);
    coordinate(i, 2 * i, "lineto");
    // For example, if the count after the move is 1, the first stroke comes after 499 draws, on i
    // = 498.
    if (++segments >= PostScriptWriter::max_segments) {
      expected += "stroke\n";
      coordinate(i, 2 * i, "moveto");
      segments = 0;
    }
  }
  EXPECT_EQ(to_file.segments(), segments);

  const std::string bytes = file_bytes();
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(sink_bytes, expected);
  // The static forms give the same lines.
  EXPECT_EQ(PostScriptWriter::coordinate_line(-2147483647 - 1, 99999, "lineto") + "\n",
            printed("%5d nibs %5d nibs lineto\n", -2147483647 - 1, 99999));
  EXPECT_EQ(PostScriptWriter::pen_width_line(10000) + "\n",
            printed("%4d 0.072 mul setlinewidth\n", 10000));
}

// Lines of many calls gathered in one batch, more than the block holds:
// handed over as the block fills, the same bytes as call by call.
TEST_F(PrintFileTest, ABatchLargerThanTheBlockGivesTheSameBytes) {
  // In a batch, lines pile up in the block and are handed over each time it fills. end_batch
  // passes on whatever is left.
  to_file.begin_batch();
  call(0, 0, ps_code::header);
  for (const std::string& l : header) expected += l + "\n";
  call(3, 4, ps_code::move);
  coordinate(3, 4, "moveto");
  // Starts at 1 because the move itself counts as a segment.
  int segments = 1;
  for (int i = 0; i < 3000; ++i) {
    call(i % 7000, 5100 - i % 5101, ps_code::draw);
    coordinate(i % 7000, 5100 - i % 5101, "lineto");
    if (++segments >= PostScriptWriter::max_segments) {
      expected += "stroke\n";
      coordinate(i % 7000, 5100 - i % 5101, "moveto");
      segments = 0;
    }
  }
  to_file.end_batch();
  // 3000 lineto lines of 29 bytes each, about 87000 bytes, is far more than one block holds.
  EXPECT_GT(expected.size(), 20000u);
  EXPECT_EQ(file_bytes(), expected);
  EXPECT_EQ(sink_bytes, expected);
}

// A print file that cannot take the lines: reported once, nothing more
// written until the header opens it again.
TEST_F(PrintFileTest, AFailedWriteToThePrintFileIsReportedOnce) {
  support::inject_write_failure(1, true);
  call(0, 0, ps_code::header);
  // Thousands of draws fill the block over and over after the failure. Each flush that fails must
  // stay silent.
  for (int i = 0; i < 5000; ++i) {
    to_file.apple(i % 600, 7, ps_code::draw, PsAttributes{penwidth, linestyle, device});
  }
  const std::string out = terminal();
  // The report must be the first thing on the terminal, and no later "ERROR" may follow it.
  EXPECT_EQ(out.find(" ERROR:  Cannot write the print file vect.rpl"), 0u) << out;
  EXPECT_EQ(out.find("ERROR", 2), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// Records through the back-end

class BackendTest : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    // Serves device code 11, which by the print-flag test has index 1.
    plot_chan.code = 11;
  }
  void take(const PlotRecord& r, const TextHeader& h = {}, std::string_view text = {}) {
    backend.take(RoutedRecord{r, h, false, std::span<const char>(text.data(), text.size()), 79});
  }

  Lines lines;
  // The back-end feeds its writer lines into `lines` through this sink, so records can be checked
  // as PostScript text.
  PostScriptBackend backend{[this](std::string_view l) {
    lines.emplace_back(l);
    return std::error_code{};
  }};
};

TEST_F(BackendTest, APageOfLinesStylesAndTheEnd) {
  PlotRecord f;
  f.set_opcode(opcode::scale);
  f.set_float_value(1.0f);
  take(f);
  take(rec(opcode::move, -30000, -30000));
  // The origin placed at the current point gives the 0, 0 moveto first seen in the output.
  take(rec(opcode::origin, -30000, -30000));
  take(rec(opcode::move, 600, 600));
  take(rec(opcode::draw, 1200, 600));
  take(rec(opcode::draw, 9000, 600));  // outside: dropped
  plot_linestyle = 3;
  // The style is taken from plot_linestyle. Style 3 gives the "[6 4]" dash.
  take(rec(opcode::line_style, 3, 0));
  take(rec(opcode::draw, 1200, 1200));
  take(rec(opcode::pen_width, 10, 0));
  // The page end writes "stroke showpage" and then grestore and gsave, returning to the saved
  // state.
  take(rec(opcode::end_of_page, 0, 0));
  EXPECT_EQ(lines, (Lines{"    0 nibs     0 nibs moveto",
                          "  600 nibs   600 nibs moveto",
                          " 1200 nibs   600 nibs lineto",
                          "stroke",
                          "[6 4] 0 setdash",
                          " 1200 nibs   600 nibs moveto",
                          " 1200 nibs  1200 nibs lineto",
                          "stroke",
                          "  10 0.072 mul setlinewidth",
                          " 1200 nibs  1200 nibs moveto",
                          "stroke showpage",
                          "grestore",
                          "gsave"}));
}

TEST_F(BackendTest, EndRecordsClearOneDeviceFlagEach) {
  lib_[1] = 1;
  lib_[3] = 1;
  // Each end record clears only the lowest set flag, lib_[1] before lib_[3], and writes no lines.
  take(rec(opcode::end_of_stream));
  EXPECT_EQ(lib_[1], 0);
  EXPECT_EQ(lib_[3], 1);
  take(rec(opcode::end_of_stream));
  EXPECT_EQ(lib_[3], 0);
  take(rec(opcode::end_of_stream));  // nothing left: no harm
  // Three end records cleared both flags, and the extra one changed nothing.
  for (int v : lib_) EXPECT_EQ(v, 0);
  EXPECT_TRUE(lines.empty());
  // The flags are elements 2 to 10: LPS's (8) and the last one are
  // cleared in turn; elements 1 and 11 are none of them.
  lib_[0] = 1;
  lib_[7] = 1;
  lib_[9] = 1;
  lib_[10] = 1;
  take(rec(opcode::end_of_stream));
  EXPECT_EQ(lib_[7], 0);
  EXPECT_EQ(lib_[9], 1);
  take(rec(opcode::end_of_stream));
  EXPECT_EQ(lib_[9], 0);
  take(rec(opcode::end_of_stream));
  EXPECT_EQ(lib_[0], 1);
  // Elements lib_[0] and lib_[10] lie outside the flags, so no end record clears them.
  EXPECT_EQ(lib_[10], 1);
}

TEST(PrintFlags, IndexOfEachPostScriptCode) {
  // 11 and the x11 codes map to 1 to 6 in order, and 9011 maps to 7. Codes 13, -11 and 2 get 0.
  const std::pair<std::int32_t, int> cases[] = {{11, 1},  {211, 2},  {311, 3}, {411, 4}, {511, 5},
                                                {611, 6}, {9011, 7}, {13, 0},  {-11, 0}, {2, 0}};
  for (const auto& [code, index] : cases) EXPECT_EQ(print_flag_index(code), index) << code;
}

}  // namespace
}  // namespace plot
