// The cursor command loop after an interactive page: keys and crosshair
// reports typed into the memory terminal, records seen by the router tap,
// terminal bytes, the dialogue log and the caller's arrays afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graph/conversions.hpp"
#include "graph/log_axis.hpp"
#include "graph/state.hpp"
#include "plot/record.hpp"
#include "plot/tek_driver.hpp"
#include "support/edit_forms.hpp"
#include "tests/graph/graph_fixture.hpp"

namespace {

using graph::ScaleMode;
using graph_test::CallArgs;
using graph_test::only;
namespace op = plot::opcode;

// A crosshair report of an Xterm: the key, then HiX LoX HiY LoY, each
// 0x20 | five bits, for the terminal point nearest to (x, y) inches.
std::string at(char key, float x, float y) {
  const auto ix = static_cast<int>(std::lround(x * 136.4f - 0.5f));
  const auto iy = static_cast<int>(std::lround(y * 136.4f - 0.5f));
  return {key, static_cast<char>(0x20 | (ix >> 5)), static_cast<char>(0x20 | (ix & 31)),
          static_cast<char>(0x20 | (iy >> 5)), static_cast<char>(0x20 | (iy & 31))};
}

// The page position (inches, plot origin at (1.0, 0.6)) of the terminal
// point a report at (x, y) gives.
float snapped(float v) { return (std::lround(v * 136.4f - 0.5f) + 0.5f) / 136.4f; }

class CursorLoop : public graph_test::GraphPage {
 protected:
  // A call on an Xterm (two-window terminal), interactive, two curves.
  CallArgs xterm_call() {
    CallArgs a(10);
    a.curve({{1, 10}, {2, 20}, {3, 30}, {4, 40}});
    a.curve({{1, 5}, {2, 5}, {3, 5}});
    a.inter = 1;
    a.devs = "X";
    return a;
  }
  std::vector<plot_test::Captured> keys(CallArgs& a, const std::string& typed) {
    type(typed);
    return run(a);
  }
  static int pens(const std::vector<plot_test::Captured>& r, int pen_opcode) {
    return static_cast<int>(only(r, static_cast<std::uint8_t>(pen_opcode)).size());
  }
  // The scale of the page a call draws before any command.
  std::array<graph::AxisScale, 2> first_page_scale(CallArgs a) {
    keys(a, "q");
    return graph::xyplot_facts.scale;
  }
  // The X data values under two crosshair positions (inches) of a page.
  static std::pair<float, float> span_between(const graph::AxisScale& sc, float left, float right) {
    return {graph::cursor_to_data(snapped(left), graph::origin_x, sc, false),
            graph::cursor_to_data(snapped(right), graph::origin_x, sc, false)};
  }
  std::string log() {
    support::close_all_units();
    return read_file("fort.7");
  }
};

// --- Conversions -----------------------------------------------------------

TEST(Conversions, CursorToDataAndBack) {
  struct Case {
    graph::AxisScale scale;
    bool inverted;
    float position;  // inches from the device origin (plot origin at 1.0)
    float value;
  };
  graph::AxisScale plain{6.0f, 6.0f, 0.0f, 10.0f, 2.0f, 0, 0};
  graph::AxisScale lead{6.0f, 6.5f, 0.25f, 10.0f, 2.0f, 0, 0};
  graph::AxisScale antilog{6.0f, 6.0f, 0.0f, -1.0f, 0.5f, 0, 0};  // logs
  const Case cases[] = {
      {plain, false, 1.0f, 10.0f}, {plain, false, 7.0f, 22.0f},  {plain, false, 4.0f, 16.0f},
      {plain, true, 7.0f, 10.0f},  {plain, true, 1.0f, 22.0f},   {lead, false, 1.0f, 9.5f},
      {lead, true, 7.0f, 9.5f},    {antilog, false, 3.0f, 0.0f}, {antilog, true, 3.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const float v = graph::cursor_to_data(c.position, 1.0f, c.scale, c.inverted);
    EXPECT_FLOAT_EQ(v, c.value) << c.position << " inverted " << c.inverted;
    EXPECT_NEAR(graph::data_to_page(v, c.scale, c.inverted), c.position - 1.0f, 1e-5f);
  }
  // The right end of an inverted axis is the lowest value, V0 - F * D.
  EXPECT_EQ(graph::cursor_to_data(7.0f, 1.0f, lead, true), 10.0f - 0.25f * 2.0f);
}

// --- The loop and its dispatch -------------------------------------------

TEST_F(CursorLoop, FirstKeyQStillSendsTheTextPosition) {
  for (const char* first : {"q", "Q", "\r", "\n", ""}) {
    CallArgs a = xterm_call();
    const auto r = keys(a, first);
    const std::string t = terminal();
    EXPECT_NE(t.find("\x1d\x37\x7d\x20\x40\x1f\x0a"), std::string::npos) << int(first[0]);
    // Pen 18 at the end of the page and at its end step: no command ran.
    EXPECT_EQ(pens(r, op::pen18), 2) << int(first[0]);
  }
}

TEST_F(CursorLoop, UnboundKeysSendOnlyPen18AndCaseMatters) {
  CallArgs a = xterm_call();
  const auto r = keys(a, std::string("Z\x7f"
                                     "1#\x02 q"));
  EXPECT_EQ(pens(r, op::pen18), 2 + 6);
  EXPECT_EQ(pens(r, op::end_of_page), 1);  // no command redrew the page
}
TEST_F(CursorLoop, HelpOnAnXtermByteExact) {
  CallArgs a = xterm_call();
  keys(a, "hq");
  const std::string t = terminal();
  const std::string lines[] = {
      "A = Turns on the crosshairs and by pressing the <CR> at chosen X limits,",
      "    the mean Y value will be calculated for each plot",
      "a = Allows the user to enter annotation at the location of the crosshairs",
      "    with the color most recently selected",
      "    ^H (^B on Mac OS) gives a backspace",
      "    ^I (^L on Mac OS) toggles to the Greek alphabet and special symbols",
      "    and back to English",
      "    ^K toggles to subscript, superscript, and back to normal",
      "^A = Prompts user for the height of the annotation",
      "B = Defines a box with the crosshairs placed at the lower left and upper right",
      "    Will replot with this scaling",
      "b = Allows the user to be prompted for the background color, e.g., on SAOimage",
      "C = Turns on the crosshairs and by pressing the <CR>, prints the values at",
      "    that location and puts the values in a common block;  typing - deletes the",
      "    last pair of values from the common block;  and typing Q turns off the",
      "    crosshairs.",
      "c = Allows the user to be prompted for the vector color",
      "F = Allows the user to alter the scaling factor on the current plot device(s)",
      "f = Allows the user to change the fill style for each plot",
      "H = Gives help",
      "h = Gives help",
      "I = Allows the user to be prompted for several of the plotting parameters",
      "    before a replot is done",
      "L = Allows the user to take log(X) and log(Y)",
      "l = Allows the user to take ln(X) and ln(Y)",
      "M = Allows the user to modify the X and Y values by adding increments and",
      "    adjusting by scaling factors",
      "m = Allows the user to modify the X and Y values by adding increments and",
      "    adjusting by scaling factors for a selected plot",
      "O = Redoes the original plot with any new axes, colors, and symbols",
      "o = Redoes the original plot without any new axes or symbols",
      "P = Allows the user to take powers",
      "p = Allows the user to specify the color of each plot",
      "Q = Returns",
      "q = Returns",
      "R = Turns on the crosshairs and by pressing the <CR> at chosen X limits,",
      "    replotting with automatic scaling will be done",
      "S = Allows the user to specify the style of vector",
      "s = Allows the user to specify the symbol for a set of points",
      "V = Draws a vector of the color and vector style most recently selected",
      "v = Allows the user to be prompted for the starting and ending physical",
      "    values of a vector",
      "X = Allows plotting an additional X axis in different linear units",
      "x = Allows plotting an additional X axis in different antilog units",
      "Y = Allows plotting an additional Y axis in different linear units",
      "y = Allows plotting an additional Y axis in different antilog units",
  };
  std::string expected = "\x18\x1b\x03 Help requested\n";
  for (const std::string& l : lines) expected += " " + l + "\n";
  expected += "\x1b[?38h\x1d";
  EXPECT_NE(t.find(expected), std::string::npos) << t.substr(t.find("\x18\x1b\x03"));
  EXPECT_EQ(std::size(lines), 46u);
}

TEST_F(CursorLoop, HelpOnAOneWindowTerminalErasesAndAsksForO) {
  CallArgs a = xterm_call();
  a.devs = "G";
  keys(a, "Hq");
  const std::string t = terminal();
  const auto help = t.find(" A = Turns on the crosshairs");
  ASSERT_NE(help, std::string::npos);
  EXPECT_EQ(t.find(" Help requested"), std::string::npos);
  // The screen is erased (and the page with it), then the text follows.
  EXPECT_EQ(t.rfind("\x1d\x1b\x0c\x18", help), help - 4);
  EXPECT_NE(t.find(" y = Allows plotting an additional Y axis in different antilog units\n"
                   " Press \"O\" or \"o\" to continue\n"),
            std::string::npos);
}

TEST_F(CursorLoop, CoordinatesStoredPrintedAndLogged) {
  CallArgs a = xterm_call();
  type("C" + at(' ', 2.0f, 1.6f) + at('\r', 4.0f, 3.1f) + at('-', 0, 0) + at(' ', 5.0f, 2.2f) +
       at('q', 6.0f, 4.0f) + "q");
  run(a);
  const std::string t = terminal();
  const auto& s = graph::xyplot_facts.scale;
  auto value = [&](float v, graph::Axis ax) {
    return graph::cursor_to_data(
        snapped(v), ax == graph::x_axis ? graph::origin_x : graph::origin_y, s[ax], false);
  };
  const float x1 = value(2.0f, graph::x_axis), y1 = value(1.6f, graph::y_axis);
  const float x3 = value(5.0f, graph::x_axis), y3 = value(2.2f, graph::y_axis);
  EXPECT_EQ(graph::plot_block.x[0], x1);
  EXPECT_EQ(graph::plot_block.y[0], y1);
  // "-" took the second pair back; the third took its place.
  EXPECT_EQ(graph::plot_block.x[1], x3);
  EXPECT_EQ(graph::plot_block.y[1], y3);
  EXPECT_EQ(graph::plot_block.x[2], support::end_marker);
  const std::string line1 =
      " X=" + support::format_g(x1, 15, 7) + "Y=" + support::format_g(y1, 15, 7);
  EXPECT_EQ(line1.size(), 35u);
  // Each pair: the text window (CAN ESC ETX), the line, the graphics window.
  EXPECT_NE(t.find("\x18\x1b\x03" + line1 + "\n\x1b[?38h\x1d"), std::string::npos);
  EXPECT_NE(t.find("\x18\x1b\x03 Coordinates requested\n\x1b[?38h\x1d"), std::string::npos);
  EXPECT_NE(t.find(" Coordinates request canceled\n"), std::string::npos);
  const std::string lg = log();
  EXPECT_NE(lg.find(line1 + "\n"), std::string::npos);
  std::size_t printed = 0;
  for (auto at = t.find(" X="); at != std::string::npos; at = t.find(" X=", at + 1)) ++printed;
  EXPECT_EQ(printed, 3u);
}

// A pair taken back with "-" and not replaced is gone from the block.
TEST_F(CursorLoop, CoordinatesTakenBackLeaveTheBlock) {
  CallArgs a = xterm_call();
  type("C" + at(' ', 2.0f, 1.6f) + at(' ', 4.0f, 3.1f) + at('-', 0, 0) + at('Q', 6.0f, 4.0f) +
       "q");
  run(a);
  EXPECT_EQ(graph::plot_block.x[0],
            graph::cursor_to_data(snapped(2.0f), graph::origin_x, graph::xyplot_facts.scale[0],
                                  false));
  EXPECT_EQ(graph::plot_block.x[1], support::end_marker);
  EXPECT_EQ(graph::plot_block.y[1], support::end_marker);
}

TEST_F(CursorLoop, CoordinatesStopStoringAtTheLimit) {
  CallArgs a = xterm_call();
  std::string typed = "C";
  for (int i = 0; i < 1002; ++i)
    typed += at(' ', 2.0f + 0.001f * static_cast<float>(i % 500), 2.0f);
  typed += at('-', 0, 0) + at(' ', 6.5f, 2.0f) + at('Q', 1, 1) + "q";
  type(typed);
  run(a);
  const std::string t = terminal();
  const std::string limit = " No more than 1000 pairs can be kept; type Q to end\n";
  EXPECT_NE(t.find(limit), std::string::npos);
  EXPECT_EQ(t.find(limit), t.rfind(limit));  // said once
  // The last stored pair was taken back and replaced by the point at 6.5.
  EXPECT_NEAR(
      graph::plot_block.x[999],
      graph::cursor_to_data(snapped(6.5f), graph::origin_x, graph::xyplot_facts.scale[0], false),
      1e-6f);
  EXPECT_EQ(log().find(limit.substr(1)) != std::string::npos, true);
}

TEST_F(CursorLoop, CoordinatesOnAOneWindowTerminalWrapAtTheBottom) {
  CallArgs a = xterm_call();
  a.devs = "G";
  std::string typed = "C";
  for (int i = 0; i < 36; ++i) typed += at(' ', 3.0f, 3.0f) + "\n";
  typed += at('q', 3.0f, 3.0f) + "\nq";
  type(typed);
  run(a);
  // About 34 lines fit below 5.6 inches; then the lines start at the top.
  EXPECT_GE(graph::xyplot_facts.coordinate_line, 2);
  EXPECT_LE(graph::xyplot_facts.coordinate_line, 4);
  // Exactly: the line at 5.6 - 34 x 0.16 inch (a little under one line
  // above the bottom in 32 bits) starts at the top again, so lines 34, 35
  // and 36 are the first three there.
  EXPECT_EQ(graph::xyplot_facts.coordinate_line, 4);
  EXPECT_EQ(graph::plot_block.x[35], graph::plot_block.x[0]);
}

// How each terminal of the two classes comes to its text: a two-window
// terminal leaves its graphics window (US CAN on Versaterm, CAN ESC ETX on an
// Xterm, CAN on an Xgterm); a one-window terminal writes the first
// coordinate line of a page at 5.44 inches (5.34 on a Micro-term, code
// 301): GS, the address of (0, 765) or (0, 751), US, a line feed.
struct TerminalCase {
  const char* devs;
  std::string to_text;
  bool two_window;
  bool reads_a_line;  // after a crosshair report (every class but "NOI")
  std::string back;   // back to graphics after a question
};

std::string one_window(int iy) {
  const auto a = plot::tek_address(0, iy);
  return "\x1d" + std::string(a.begin(), a.end()) + "\x1f\n";
}

class EachTerminal : public CursorLoop, public ::testing::WithParamInterface<TerminalCase> {
 protected:
  CallArgs call() {
    CallArgs a = xterm_call();
    a.devs = GetParam().devs;
    return a;
  }
  std::string report(char key, float x, float y) {
    return at(key, x, y) + (GetParam().reads_a_line ? "\n" : "");
  }
};

TEST_P(EachTerminal, FirstCoordinateLine) {
  CallArgs a = call();
  type("C" + report(' ', 2.0f, 1.6f) + report('q', 6.0f, 4.0f) + "q");
  run(a);
  const std::string line = " X=" + support::format_g(graph::plot_block.x[0], 15, 7) + "Y=" +
                           support::format_g(graph::plot_block.y[0], 15, 7);
  EXPECT_NE(terminal().find(GetParam().to_text + line + "\n"), std::string::npos);
}

// A question: a two-window terminal announces it in its text window and
// comes back to the graphics window (on an Xterm, switching to its Tektronix
// window first); a one-window terminal goes to alpha mode without an
// announcement and back to graphics at the last position after a blank line.
TEST_P(EachTerminal, QuestionsInTextAndBackToGraphics) {
  CallArgs a = call();
  keys(a, "F2\nq");
  const std::string before = GetParam().two_window
                                 ? GetParam().to_text + " Scaling factor requested\n"
                                 : std::string("\x1f");
  EXPECT_NE(terminal().find(before + " Enter the factor:\n FACTOR=" + GetParam().back),
            std::string::npos);
}

TEST_P(EachTerminal, InteractionIsAnnouncedInTheTextWindow) {
  CallArgs a = call();
  keys(a, "I" + std::string(40, '\n') + "q");
  const std::string t = terminal();
  if (GetParam().two_window) {
    EXPECT_NE(t.find(GetParam().to_text + " Interaction requested\n"), std::string::npos);
  } else {
    EXPECT_EQ(t.find("Interaction requested"), std::string::npos);  // no announcement
  }
  EXPECT_NE(t.find("DEVICES="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EachTerminal,
                         ::testing::Values(
                             TerminalCase{"G", one_window(765), false, true, " \n\x1d"},
                             TerminalCase{"G1", one_window(765), false, true, " \n\x1d"},
                             TerminalCase{"G2", one_window(765), false, true, " \n\x1d"},
                             TerminalCase{"G3", one_window(751), false, true, " \n\x1d"},
                             TerminalCase{"G4", "\x1f\x18", true, true, "\x1d"},
                             TerminalCase{"X", "\x18\x1b\x03", true, false, "\x1b[?38h\x1d"},
                             TerminalCase{"XG", "\x18", true, false, "\x1d"}),
                         [](const ::testing::TestParamInfo<TerminalCase>& i) {
                           return std::string(i.param.devs);
                         });

TEST_F(CursorLoop, EndOfInputEndsTheLoopWithoutRescaling) {
  CallArgs reference = xterm_call();
  const auto one_page = only(keys(reference, "q"), op::origin).size();
  for (const std::string& typed :
       {std::string("C") + at(' ', 2, 2) + "\x20", std::string("B") + at(' ', 2, 2),
        std::string("R"), std::string("A") + at(' ', 2, 2), std::string("V"), std::string("a"),
        std::string("Z")}) {
    CallArgs a = xterm_call();
    const auto r = keys(a, typed);
    // One page only: the loop ended and the page ended once.  B and R end
    // the page before they read the box, so its closing origin move is not
    // made after it.
    const bool ended_before = typed[0] == 'B' || typed[0] == 'R';
    EXPECT_EQ(graph::xyplot_facts.scale_mode[0], ScaleMode::linear_automatic) << typed;
    EXPECT_EQ(only(r, op::origin).size(), one_page - (ended_before ? 1 : 0)) << typed;
    EXPECT_EQ(a.x, reference.x) << typed;  // the scale of the one page
    EXPECT_EQ(a.y, reference.y) << typed;
    EXPECT_EQ(pens(r, op::end_of_page), 1) << typed;
  }
}

TEST_F(CursorLoop, BoxBecomesTheManualScale) {
  CallArgs a = xterm_call();
  type("B" + at(' ', 2.0f, 1.6f) + at(' ', 5.0f, 4.1f) + "q");
  const auto first_scale = [&] {
    CallArgs b = xterm_call();
    type("q");
    run(b);
    return graph::xyplot_facts.scale;
  }();
  type("B" + at(' ', 2.0f, 1.6f) + at(' ', 5.0f, 4.1f) + "q");
  const auto r = run(a);
  const float x1 = graph::cursor_to_data(snapped(2.0f), graph::origin_x, first_scale[0], false);
  const float x2 = graph::cursor_to_data(snapped(5.0f), graph::origin_x, first_scale[0], false);
  const float y1 = graph::cursor_to_data(snapped(1.6f), graph::origin_y, first_scale[1], false);
  const float y2 = graph::cursor_to_data(snapped(4.1f), graph::origin_y, first_scale[1], false);
  EXPECT_EQ(graph::xyplot_facts.scale_mode[0], ScaleMode::linear_manual);
  EXPECT_EQ(graph::xyplot_facts.scale_mode[1], ScaleMode::linear_manual);
  EXPECT_EQ(a.xat(9, 1), x1);
  EXPECT_EQ(a.xat(10, 1), (x2 - x1) / 6.0f);
  EXPECT_EQ(a.yat(9, 1), y1);
  EXPECT_EQ(a.yat(10, 1), (y2 - y1) / 5.0f);
  EXPECT_EQ(pens(r, op::end_of_page), 2);  // 999 before the cursor reads, then the end
  const std::string lg = log();
  EXPECT_NE(
      lg.find(" X=" + support::format_g(x1, 15, 7) + "Y=" + support::format_g(y1, 15, 7) +
              "\n X=" + support::format_g(x2, 15, 7) + "Y=" + support::format_g(y2, 15, 7) + "\n"),
      std::string::npos);
  // The log lines are not on the terminal.
  EXPECT_EQ(terminal().find(" X="), std::string::npos);
}

// On an inverted X axis the second position of the box is its lower X
// value: the manual scale still runs upwards from it.
TEST_F(CursorLoop, BoxOnAnInvertedAxisStartsAtItsLowerValue) {
  CallArgs a = xterm_call();
  a.invert = {true, false};
  type("B" + at(' ', 2.0f, 1.6f) + at(' ', 5.0f, 4.1f) + "q");
  run(a);
  EXPECT_EQ(graph::xyplot_facts.scale_mode[0], ScaleMode::linear_manual);
  EXPECT_GT(a.xat(10, 1), 0.0f);
  EXPECT_GT(a.yat(10, 1), 0.0f);
  EXPECT_LT(a.xat(9, 1), 4.0f);  // the data run from 1 to 4
}

// One value without a finite result is said in the singular.
TEST_F(CursorLoop, OneDroppedValueIsSaidInTheSingular) {
  CallArgs a = xterm_call();
  a.y[0] = 0.0f;
  keys(a, "LN\nY\nq");
  EXPECT_EQ(a.yat(1, 1), support::end_marker);
  EXPECT_NE(terminal().find(" 1 value has no finite result and will not be drawn\n"),
            std::string::npos);
}

TEST_F(CursorLoop, BoxWithoutWidthKeepsTheScale) {
  CallArgs reference = xterm_call();
  const auto one_page = only(keys(reference, "q"), op::origin).size();
  CallArgs a = xterm_call();
  type("B" + at(' ', 3.0f, 1.6f) + at(' ', 3.0f, 4.1f) + "q");
  const auto r = run(a);
  EXPECT_NE(terminal().find(" The box has no width or height"), std::string::npos);
  EXPECT_EQ(graph::xyplot_facts.scale_mode[0], ScaleMode::linear_automatic);
  EXPECT_EQ(only(r, op::origin).size(), one_page + 2);  // drawn again
}

TEST_F(CursorLoop, RangeWithNoDataInsideUsesTheExtremesReversed) {
  CallArgs a = xterm_call();
  // Right to left on a normal axis: no point lies between the limits.
  type("R" + at(' ', 6.0f, 2.0f) + at(' ', 2.0f, 2.0f) + "q");
  run(a);
  EXPECT_EQ(graph::xyplot_facts.scale_mode[1], ScaleMode::linear_manual);
  // Y limits 40 and 5 in that order, scaled as a two-point curve.
  const std::string lg = log();
  EXPECT_NE(lg.find("Y=" + support::format_g(40.0f, 15, 7) + "\n"), std::string::npos);
  EXPECT_NE(lg.find("Y=" + support::format_g(5.0f, 15, 7) + "\n"), std::string::npos);
  EXPECT_LE(a.yat(9, 1), 5.0f);
}

// An antilog X axis (data as common logarithms, 0 .. 0.45) on an Xterm.
CallArgs antilog_call(CallArgs a) {
  a.xcontrol(0) = -1.0f;
  for (int i = 0; i < 4; ++i) a.x[static_cast<std::size_t>(i)] = 0.15f * static_cast<float>(i);
  for (int i = 0; i < 3; ++i)
    a.x[static_cast<std::size_t>(a.ndim + i)] = 0.2f * static_cast<float>(i);
  return a;
}

TEST_F(CursorLoop, BoxOnAnAntilogAxisCodesItsLimits) {
  const auto drawn = first_page_scale(antilog_call(xterm_call()));
  CallArgs a = antilog_call(xterm_call());
  keys(a, "B" + at(' ', 2.0f, 1.6f) + at(' ', 5.0f, 4.1f) + "q");
  const float lower = graph::cursor_to_data(snapped(2.0f), graph::origin_x, drawn[0], false);
  const float upper = graph::cursor_to_data(snapped(5.0f), graph::origin_x, drawn[0], false);
  const float step = (upper - lower) / 6.0f;
  EXPECT_EQ(graph::xyplot_facts.scale_mode[0], ScaleMode::antilog_manual);
  EXPECT_EQ(graph::xyplot_facts.scale[0].lowest_code, graph::alogcode(lower, 0));
  EXPECT_EQ(graph::xyplot_facts.scale[0].decades_code, graph::alogdeccode(lower, 6.0f * step, 0));
  EXPECT_EQ(graph::xyplot_facts.scale_mode[1], ScaleMode::linear_manual);
  // The log holds the limits as logarithms.
  EXPECT_NE(log().find(" X=" + support::format_g(lower, 15, 7)), std::string::npos);
}

TEST_F(CursorLoop, RangeOnAnAntilogAxisCoversTheChosenRange) {
  const auto drawn = first_page_scale(antilog_call(xterm_call()));
  CallArgs a = antilog_call(xterm_call());
  keys(a, "R" + at(' ', 2.0f, 2.0f) + at(' ', 5.0f, 2.0f) + "q");
  const float lower = graph::cursor_to_data(snapped(2.0f), graph::origin_x, drawn[0], false);
  const float upper = graph::cursor_to_data(snapped(5.0f), graph::origin_x, drawn[0], false);
  const auto& s = graph::xyplot_facts;
  EXPECT_EQ(s.scale_mode[0], ScaleMode::antilog_manual);
  EXPECT_EQ(s.scale_mode[1], ScaleMode::linear_manual);
  // The new axis starts at or below the lower limit and spans the upper.
  const float from = graph::alogdecode(s.scale[0].lowest_code);
  EXPECT_LE(from, lower);
  EXPECT_GE(from + s.scale[0].step * s.scale[0].intervals, upper - 1e-5f);
  // Y: the range of the data whose X lies inside.
  float low = 1e30f, high = -1e30f;
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= a.npts[static_cast<std::size_t>(k - 1)]; ++i) {
      if (a.xat(i, k) < lower || a.xat(i, k) > upper) continue;
      low = std::min(low, a.yat(i, k));
      high = std::max(high, a.yat(i, k));
    }
  }
  ASSERT_LT(low, high);
  EXPECT_LE(s.scale[1].first, low);
  EXPECT_GE(s.scale[1].first + s.scale[1].step * s.scale[1].intervals, high);
  EXPECT_LT(s.scale[1].first + s.scale[1].step * s.scale[1].intervals, 40.0f);
}

// Wherever the range ends, the new antilog axis reaches past its upper end:
// the top digit is rounded up, never cut.
TEST_F(CursorLoop, RangeOnAnAntilogAxisReachesEveryUpperEnd) {
  const auto drawn = first_page_scale(antilog_call(xterm_call()));
  for (const float end : {3.0f, 3.5f, 4.0f, 4.5f, 5.0f, 5.5f, 6.0f, 6.5f}) {
    CallArgs a = antilog_call(xterm_call());
    keys(a, "R" + at(' ', 1.5f, 2.0f) + at(' ', end, 2.0f) + "q");
    const float upper = graph::cursor_to_data(snapped(end), graph::origin_x, drawn[0], false);
    const auto& s = graph::xyplot_facts.scale[0];
    EXPECT_GE(graph::alogdecode(s.decades_code) + std::trunc(s.lowest_code), upper - 1e-5f) << end;
  }
}

TEST_F(CursorLoop, RangeWhenCurveOneHoldsOnlyEndMarkers) {
  CallArgs a(10);
  a.curve({{support::end_marker, support::end_marker}, {2, support::end_marker}});
  a.curve({{1, 5}, {2, 15}, {3, 25}});
  a.inter = 1;
  a.devs = "X";
  type("R" + at(' ', 1.0f, 2.0f) + at(' ', 7.0f, 2.0f) + "q");
  run(a);
  const auto& y = graph::xyplot_facts.scale[1];
  // The extremes come from the values there are: 5 .. 25.
  EXPECT_LE(y.first, 5.0f);
  EXPECT_GE(y.first + y.step * y.intervals, 25.0f);
  EXPECT_GT(y.first, -10.0f);
}

TEST_F(CursorLoop, OriginalGivesThePageOfTheCallAgain) {
  CallArgs reference = antilog_call(xterm_call());
  reference.ycontrol(0) = 5.0f;
  reference.ycontrol(1) = 5.0f;
  reference.ycontrol(2) = 0.0f;
  reference.ycontrol(3) = 10.0f;
  keys(reference, "q");
  const auto first = graph::xyplot_facts.scale;
  CallArgs a = antilog_call(xterm_call());
  a.ycontrol(0) = 5.0f;
  a.ycontrol(1) = 5.0f;
  a.ycontrol(2) = 0.0f;
  a.ycontrol(3) = 10.0f;
  keys(a, "B" + at(' ', 2.0f, 1.6f) + at(' ', 5.0f, 4.1f) + "Oq");
  const auto& s = graph::xyplot_facts;
  EXPECT_EQ(s.scale_mode[0], ScaleMode::antilog_automatic);
  EXPECT_EQ(s.scale_mode[1], ScaleMode::linear_manual);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(s.scale[k].first, first[k].first) << k;
    EXPECT_EQ(s.scale[k].step, first[k].step) << k;
    EXPECT_EQ(s.scale[k].intervals, first[k].intervals) << k;
  }
  EXPECT_EQ(a.ycontrol(2), 0.0f);
  EXPECT_EQ(a.ycontrol(3), 10.0f);
}

TEST_F(CursorLoop, LogsAnsweredNoThenYes) {
  CallArgs a = xterm_call();
  a.ycontrol(0) = 5.0f;  // a manual Y axis becomes automatic too
  a.ycontrol(1) = 5.0f;
  a.ycontrol(2) = 0.0f;
  a.ycontrol(3) = 10.0f;
  keys(a, "LN\nY\nq");
  EXPECT_EQ(a.xat(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(a.yat(2, 1), std::log10(20.0f));
  EXPECT_EQ(graph::xyplot_facts.scale_mode[1], ScaleMode::linear_automatic);
  // Every value had a logarithm: nothing to say about dropped values.
  EXPECT_EQ(terminal().find("no finite result"), std::string::npos);
}

TEST_F(CursorLoop, NonFiniteResultsBecomeEndMarkers) {
  CallArgs a = xterm_call();
  a.x[0] = 0.0f;
  a.x[1] = -2.0f;
  keys(a, "l\nN\nP\nY\n0.5\nN\nq");
  EXPECT_EQ(a.xat(1, 1), support::end_marker);
  EXPECT_EQ(a.xat(2, 1), support::end_marker);
  EXPECT_FLOAT_EQ(a.xat(3, 1), std::sqrt(std::log(3.0f)));
  const std::string t = terminal();
  EXPECT_NE(t.find(" 2 values have no finite result and will not be drawn\n"), std::string::npos);
  // The pages still got finite scales.
  EXPECT_TRUE(std::isfinite(graph::xyplot_facts.scale[0].first));
  EXPECT_TRUE(std::isfinite(graph::xyplot_facts.scale[0].step));
}

TEST_F(CursorLoop, IntegralPowersKeepTheSignRule) {
  CallArgs a = xterm_call();
  a.y[0] = -3.0f;
  a.y[1] = support::end_marker;
  keys(a, "PN\nY\n3\nq");
  EXPECT_EQ(a.yat(1, 1), -27.0f);
  EXPECT_EQ(a.yat(2, 1), support::end_marker);
  EXPECT_EQ(a.yat(3, 1), 27000.0f);
}

TEST_F(CursorLoop, ModifyAllOrOneCurveAndRefuseShortAnswers) {
  CallArgs a = xterm_call();
  a.curve({{7, 8}});
  a.y[2] = support::end_marker;
  keys(a, "M1\n1 0\n2\n2 1\nm4\n0\n2\n0 -1\n1 2\nq");
  EXPECT_EQ(a.xat(1, 1), 4.0f);   // 2 * (1 + 1)
  EXPECT_EQ(a.yat(1, 1), 10.0f);  // 1 * (10 + 0)
  EXPECT_EQ(a.yat(3, 1), support::end_marker);
  EXPECT_EQ(a.xat(1, 2), 4.0f);
  EXPECT_EQ(a.xat(1, 3), 16.0f);  // 2*(7+1)
  // m for curve 2: x unchanged, y = 2 * (y - 1).
  EXPECT_EQ(a.yat(1, 2), 2.0f * (5.0f - 1.0f));
  EXPECT_EQ(a.yat(1, 3), 8.0f);
  const std::string t = terminal();
  EXPECT_NE(t.find("Please enter 2 values"), std::string::npos);
  EXPECT_NE(t.find("The plot number must lie between 1 and 3"), std::string::npos);
}

TEST_F(CursorLoop, OriginalRestoresWhatTheCallSetUp) {
  CallArgs a = xterm_call();
  a.invert = {true, false};
  a.xlabel = "Wavelength";
  a.ylabel = "Flux";
  keys(a,
       "X2\n0.5\nMicrons\ns1 1 2 3\nL\n\nO"
       "s2 1 1 4\no"
       "q");
  EXPECT_EQ(a.invert[0], true);
  EXPECT_EQ(graph::xyplot_facts.xlabel, "Wavelength");
  EXPECT_EQ(graph::xyplot_facts.ylabel, "Flux");
  EXPECT_FALSE(graph::xyplot_facts.extra[0].linear);
  EXPECT_EQ(graph::xyplot_facts.extra[0].factor, 0.0f);
  EXPECT_EQ(graph::xyplot_facts.override_count, 0);
  EXPECT_FLOAT_EQ(a.xat(2, 1), std::log10(2.0f));  // data stay logarithms
}

// After I has changed the inversion, the labels and the title, O and o
// draw the page with those of the call again, and give the caller's
// inversion flags back.
TEST_F(CursorLoop, OriginalUndoesTheLabelsAndInversionTypedAtI) {
  for (const std::string key : {"O", "o"}) {
    SCOPED_TRACE(key);
    CallArgs a = xterm_call();
    a.invert = {true, false};
    a.xlabel = "Wavelength";
    a.ylabel = "Flux";
    a.title = "NGC 1068";
    // INVERT= twice, both scale modes automatic, the labels and title, DEVICES=.
    const auto r = keys(a, "I\ny\n\n\nTyped X\nTyped Y\nTyped title\nX\n" + key + "q");
    const auto drawn = [&](const std::string& text) {
      return std::count_if(r.begin(), r.end(), [&](const plot_test::Captured& c) {
        return c.record.base_opcode() == op::text && c.text.find(text) == 0;
      });
    };
    // Three pages: the call's, the one after I, the original again.
    EXPECT_EQ(pens(r, op::end_of_page), 3);
    for (const char* typed : {"Typed X", "Typed Y", "Typed title"})
      EXPECT_EQ(drawn(typed), 1) << typed;
    for (const char* call : {"Wavelength", "Flux", "NGC 1068"}) EXPECT_EQ(drawn(call), 2) << call;
    const auto& s = graph::xyplot_facts;
    EXPECT_EQ(s.xlabel, "Wavelength");
    EXPECT_EQ(s.ylabel, "Flux");
    EXPECT_EQ(s.title, "NGC 1068");
    EXPECT_EQ(a.invert, (std::array<bool, 2>{true, false}));
  }
}

TEST_F(CursorLoop, OKeepsExtraAxesAndOverrides) {
  CallArgs a = xterm_call();
  keys(a, "x1.1\n2.1\nAngstrom\nX2\n0.5\nMicrons\ns1 1 2 3\nOq");
  const auto& s = graph::xyplot_facts;
  EXPECT_EQ(s.mirror_mode[0], ScaleMode::linear_automatic);
  EXPECT_TRUE(s.extra[0].linear);
  EXPECT_TRUE(s.extra[0].antilog);
  EXPECT_EQ(s.extra[0].factor, 2.0f);
  EXPECT_EQ(s.extra[0].step, 0.5f);
  EXPECT_EQ(s.extra[0].label, "Microns");
  EXPECT_EQ(s.override_count, 1);
  EXPECT_EQ(s.overrides[0].code, 3);
}

// s gives its own curve's points the symbol asked for, and no other
// curve's: the page drawn again by O has the same markers in the same
// places, the second and third of curve 1 now symbol 3.
TEST_F(CursorLoop, SymbolOverridesMarkTheirOwnCurve) {
  const auto markers_of_last_page = [](const std::vector<plot_test::Captured>& r) {
    std::vector<plot_test::Captured> page;
    for (const auto& c : r) {
      const auto code = c.record.base_opcode();
      if (code == op::end_of_page && &c != &r.back()) page.clear();
      if (code == op::marker || code == op::marker_joined) page.push_back(c);
    }
    return page;
  };
  const auto call = [] {
    CallArgs a(10);
    a.curve({{1, 10}, {2, 20}, {3, 30}, {4, 40}}, -1, 0xFF0000, 1);
    a.curve({{1, 5}, {2, 5}, {3, 5}}, -1, 0xFF0000, 1);
    a.inter = 1;
    a.devs = "X";
    return a;
  };
  CallArgs plain = call();
  const auto before = markers_of_last_page(keys(plain, "q"));
  CallArgs a = call();
  const auto after = markers_of_last_page(keys(a, "s1 2 2 3\nOq"));
  ASSERT_EQ(before.size(), 7u);
  ASSERT_EQ(after.size(), 7u);
  const std::array<int, 7> codes{1, 3, 3, 1, 1, 1, 1};
  for (std::size_t m = 0; m < 7; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(after[m].header.x, before[m].header.x);
    EXPECT_EQ(after[m].header.y, before[m].header.y);
    EXPECT_EQ(before[m].record.word2(), 1);
    EXPECT_EQ(after[m].record.word2(), codes[m]);
  }
}

TEST_F(CursorLoop, RefusedAnswersAreAskedAgain) {
  CallArgs a = xterm_call();
  keys(a,
       "X2\n0\n0.5\nMicrons\n"               // DELTA_X= 0
       "s1 2\n3 1 1 1\n1 1 -1 1\n2 1 0 5\n"  // short, curve 3 of 2, count < 0
       "v1 2 3\n1 10 4 40\n"                 // PARAMETERS= short
       "p7\n"                                // one colour of two
       "F0\n-2\n\n"                          // factor refused, then default
       "q");
  const std::string t = terminal();
  EXPECT_NE(t.find("The value per interval must not be 0"), std::string::npos);
  EXPECT_NE(t.find("Please enter 4 values"), std::string::npos);
  EXPECT_NE(t.find("The plot number must lie between 1 and 2"), std::string::npos);
  EXPECT_NE(t.find("The number of points must not be negative"), std::string::npos);
  EXPECT_NE(t.find("The factor must be a positive number"), std::string::npos);
  const auto& s = graph::xyplot_facts;
  EXPECT_EQ(s.extra[0].step, 0.5f);
  EXPECT_EQ(s.override_count, 1);
  EXPECT_EQ(s.overrides[0].curve, 2);
  EXPECT_EQ(s.overrides[0].code, 5);
  EXPECT_EQ(s.overrides[0].count, 0);  // no point is no error
  EXPECT_EQ(a.icolor[0], 7);
  EXPECT_EQ(a.icolor[1], 0xFF0000);  // kept
  EXPECT_EQ(s.factor, 1.0f);
  EXPECT_TRUE(s.factor_pending);
}

TEST_F(CursorLoop, FactorReachesOnlyTheNextPage) {
  CallArgs a = xterm_call();
  const auto r = keys(a, "F0.5\nOq");
  // One factor record, on the second page (after the first page's end).
  std::size_t pages_before = 0;
  int halves = 0;
  for (const auto& c : r) {
    if (c.record.base_opcode() == op::end_of_page) ++pages_before;
    if (c.record.base_opcode() == op::scale && c.record.float_value() == 0.5f) {
      ++halves;
      EXPECT_EQ(pages_before, 1u);
      EXPECT_EQ(c.unit, 7);
    }
  }
  EXPECT_EQ(halves, 1);
  EXPECT_EQ(graph::xyplot_facts.factor, 0.5f);
  EXPECT_FALSE(graph::xyplot_facts.factor_pending);
  // The next call offers the factor entered last.
  CallArgs b = xterm_call();
  keys(b, "F\nq");
  EXPECT_EQ(graph::xyplot_facts.factor, 0.5f);
  graph::xyplot_facts.factor = 1.0f;
}

TEST_F(CursorLoop, SymbolOverridesFillTheTableThenReplaceTheLast) {
  CallArgs a = xterm_call();
  std::string typed;
  for (int i = 1; i <= 101; ++i)
    typed += "s1 " + std::to_string(i) + " 1 " + std::to_string(i % 10) + "\n";
  keys(a, typed + "q");
  const auto& s = graph::xyplot_facts;
  EXPECT_EQ(s.override_count, 100);
  EXPECT_EQ(s.overrides[99].first, 101);
  EXPECT_EQ(s.overrides[98].first, 99);
}

TEST_F(CursorLoop, AnnotationHeightDefaultIsAlways014) {
  CallArgs a = xterm_call();
  keys(a, std::string("\x01") + "0.3\n\x01\nq");
  EXPECT_EQ(graph::xyplot_facts.annotation_height, 0.14f);
}

// Heights the 16-bit height field of a text record cannot carry are asked
// again; the text then drawn has the height answered last.
TEST_F(CursorLoop, AnnotationHeightsThatCannotBeDrawnAreAskedAgain) {
  CallArgs a = xterm_call();
  const auto r = keys(a, std::string("\x01") + "60\n-1\n0\n0.5\na" + at(' ', 3.0f, 3.0f) +
                             "Hi\nq");
  const std::string t = terminal();
  std::size_t refusals = 0;
  for (std::size_t at_ = t.find("The annotation height must lie between"); at_ != std::string::npos;
       at_ = t.find("The annotation height must lie between", at_ + 1))
    ++refusals;
  EXPECT_EQ(refusals, 3u) << t;
  EXPECT_EQ(graph::xyplot_facts.annotation_height, 0.5f);
  int texts = 0;
  for (const auto& c : only(r, op::text)) {
    if (c.text != "Hi") continue;
    ++texts;
    EXPECT_EQ(c.record.word1(), 300);
  }
  EXPECT_EQ(texts, 1);
  // The largest height the field holds is taken.
  CallArgs b = xterm_call();
  keys(b, std::string("\x01") + "54.6\nq");
  EXPECT_EQ(graph::xyplot_facts.annotation_height, 54.6f);
}

TEST_F(CursorLoop, AverageLinesInG13) {
  CallArgs a = xterm_call();
  type("A" + at(' ', 1.5f, 2.0f) + at(' ', 4.5f, 2.0f) + "q");
  run(a);
  const auto [lo, hi] = span_between(graph::xyplot_facts.scale[0], 1.5f, 4.5f);
  float sum1 = 0, sum2 = 0;
  int n1 = 0, n2 = 0;
  for (int i = 1; i <= 4; ++i) {
    if (a.xat(i, 1) >= lo && a.xat(i, 1) <= hi) sum1 += a.yat(i, 1), ++n1;
  }
  for (int i = 1; i <= 3; ++i) {
    if (a.xat(i, 2) >= lo && a.xat(i, 2) <= hi) sum2 += a.yat(i, 2), ++n2;
  }
  ASSERT_GT(n1, 0);
  ASSERT_GT(n2, 0);
  const std::string l1 = support::format_g(lo, 13, 6) + support::format_g(hi, 13, 6) +
                         support::format_g(sum1 / static_cast<float>(n1), 13, 6);
  EXPECT_EQ(l1.size(), 39u);
  const std::string t = terminal();
  EXPECT_NE(t.find("\x18\x1b\x03   XSTART         XEND     YAVERAGE\n" + l1 + "\n"),
            std::string::npos);
  EXPECT_NE(log().find(l1 + "\n"), std::string::npos);
}

// Points on either end of the chosen range count for the average; a curve
// with no point in the range gets no line.
TEST_F(CursorLoop, AverageTakesThePointsAtBothEnds) {
  const auto sc = first_page_scale(xterm_call())[0];
  const auto [lo, hi] = span_between(sc, 1.5f, 4.5f);
  ASSERT_GT(lo, 1.0f);
  ASSERT_LT(hi, 4.0f);
  CallArgs a(10);
  a.curve({{1, 10}, {2, 20}, {3, 30}, {4, 40}});
  a.curve({{lo, 5}, {hi, 7}, {4, 100}});
  a.curve({{1, 50}, {4, 60}});
  a.inter = 1;
  a.devs = "X";
  type("A" + at(' ', 1.5f, 2.0f) + at(' ', 4.5f, 2.0f) + "q");
  run(a);
  EXPECT_EQ(graph::xyplot_facts.scale[0].first, sc.first);  // the same page
  const std::string limits = support::format_g(lo, 13, 6) + support::format_g(hi, 13, 6);
  const std::string t = terminal();
  EXPECT_NE(t.find(limits + support::format_g(6.0f, 13, 6) + "\n"), std::string::npos) << t;
  std::size_t lines = 0;
  for (auto at = t.find(limits); at != std::string::npos; at = t.find(limits, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << t;
}

// Points lying exactly on either X limit of R count for the Y range; points
// one step of the floats outside do not.
TEST_F(CursorLoop, RangeTakesThePointsOnBothLimits) {
  const auto sc = first_page_scale(xterm_call())[0];
  const auto [lo, hi] = span_between(sc, 1.5f, 4.5f);
  ASSERT_GT(lo, 1.0f);
  ASSERT_LT(hi, 4.0f);
  CallArgs a(10);
  a.curve({{1, 10}, {2, 20}, {3, 30}, {4, 40}});
  a.curve({{lo, -50}, {hi, 500}, {std::nextafter(lo, 0.0f), -1000}, {std::nextafter(hi, 9.0f), 1000}});
  a.inter = 1;
  a.devs = "X";
  type("R" + at(' ', 1.5f, 2.0f) + at(' ', 4.5f, 2.0f) + "q");
  run(a);
  const std::string lg = log();
  EXPECT_NE(lg.find(" X=" + support::format_g(lo, 15, 7) + "Y=" + support::format_g(-50.0f, 15, 7) +
                    "\n X=" + support::format_g(hi, 15, 7) + "Y=" +
                    support::format_g(500.0f, 15, 7) + "\n"),
            std::string::npos)
      << lg;
}

// A point whose Y is the end marker does not count for the average.
TEST_F(CursorLoop, AverageLeavesOutEndMarkers) {
  const auto sc = first_page_scale(xterm_call())[0];
  const auto [lo, hi] = span_between(sc, 1.5f, 4.5f);
  CallArgs a = xterm_call();
  a.x[2] = 2.5f;  // curve 1: x = 2 and 2.5 in the range, the latter marked
  a.y[2] = support::end_marker;
  type("A" + at(' ', 1.5f, 2.0f) + at(' ', 4.5f, 2.0f) + "q");
  run(a);
  float sum = 0.0f;
  int n = 0;
  for (int i = 1; i <= 4; ++i) {
    if (a.xat(i, 1) >= lo && a.xat(i, 1) <= hi && a.yat(i, 1) != support::end_marker) {
      sum += a.yat(i, 1);
      ++n;
    }
  }
  ASSERT_GT(n, 0);
  const std::string line = support::format_g(lo, 13, 6) + support::format_g(hi, 13, 6) +
                           support::format_g(sum / static_cast<float>(n), 13, 6) + "\n";
  EXPECT_NE(terminal().find(line), std::string::npos) << line;
}

// a: the text where the crosshair was, horizontal, from the plot origin.
TEST_F(CursorLoop, AnnotationStandsAtTheCrosshair) {
  CallArgs a = xterm_call();
  const auto r = keys(a, "a" + at(' ', 3.0f, 2.5f) + "Hello\nq");
  const auto units = [](float inches) { return static_cast<int>(std::lround(600.0f * inches)); };
  const auto text = std::find_if(r.begin(), r.end(), [](const plot_test::Captured& c) {
    return c.record.base_opcode() == op::text && c.text == "Hello";
  });
  ASSERT_NE(text, r.end());
  EXPECT_EQ(text->header.x, units(snapped(3.0f) - graph::origin_x));
  EXPECT_EQ(text->header.y, units(snapped(2.5f) - graph::origin_y));
  EXPECT_EQ(text->header.angle, 0);
}

// V on a terminal: the line, then graphics again at the last position
// (a blank line more than an unbound key gives).
TEST_F(CursorLoop, VectorFromTheCursorThenGraphicsAgain) {
  CallArgs a = xterm_call();
  const auto r = keys(a, "V" + at(' ', 2.0f, 2.0f) + at(' ', 4.0f, 3.0f) + "q");
  EXPECT_EQ(pens(r, op::pen18), 2 + 1 + 1);
}

// A first device of the image display's class that delivers no key (TR):
// the loop asks it, not the keyboard, and ends at once.
TEST_F(CursorLoop, DisplayClassDeviceIsAskedForItsKey) {
  CallArgs a = xterm_call();
  a.devs = "TR";
  keys(a, "Hq");
  EXPECT_EQ(terminal().find("A = Turns on the crosshairs"), std::string::npos);
}

TEST_F(CursorLoop, ThousandsOfRedrawsInOneFlatLoop) {
  CallArgs a = xterm_call();
  const auto r = keys(a, std::string(3000, 'O') + "q");
  EXPECT_EQ(pens(r, op::end_of_page), 3001);
}

TEST_F(CursorLoop, InteractionAsksTheDialogueAgain) {
  CallArgs a = xterm_call();
  keys(a, "I" + std::string(40, '\n') + "q");
  const std::string t = terminal();
  EXPECT_NE(t.find(" Interaction requested\n"), std::string::npos);
  EXPECT_NE(t.find("DEVICES="), std::string::npos);
}

// Each question of the commands that leave the page as it is: its
// announcement in the Xterm's text window, and the label question of the
// additional axes naming its own axis.
TEST_F(CursorLoop, EachCommandAnnouncesItself) {
  struct Case {
    const char* typed;
    const char* announced;
    const char* question;
  };
  const Case cases[] = {
      {"X2\n0.5\nB\n", "Additional X axis requested", "Enter the X label:"},
      {"x0.1\n1.1\nA\n", "Additional antilog labeled axis requested", "Enter the X label:"},
      {"Y2\n0.5\nD\n", "Additional Y axis requested", "Enter the Y label:"},
      {"y0.1\n1.1\nC\n", "Additional Y antilog axis requested", "Enter the Y label:"},
      {"\x01\n", "Annotation height requested",
       "Enter the annotation height in inches:  (default = 0.14)"},
      {"F2\n", "Scaling factor requested", "Enter the factor:"},
      {"s1 1 1 1\n", "Symbols of set of points requested",
       "Enter the plot, starting point, number of points, and symbol:"},
      {"v1 10 4 40\n", "Vectors from physical values requested",
       "Enter start x, y and end x, y in physical units:"},
      {"L\n\n", "Logs requested", "Do you want to take log(y)?  (default = Y)"},
      {"l\n\n", "Natural logs requested", "Do you want to take ln(x)?  (default = Y)"},
      {"P\n2\n\n2\n", "Powers requested", "Do you want to take a power of y)?  (default = Y)"},
      {"M0 0\n1 1\n", "Modification of values requested",
       "Enter the factors for the X and Y values:"},
      {"m2\n0 0\n1 1\n", "Modification of values requested", "Enter the plot number:"},
  };
  for (const Case& c : cases) {
    CallArgs a = xterm_call();
    keys(a, std::string(c.typed) + "q");
    const std::string t = terminal();
    EXPECT_NE(t.find(std::string("\x18\x1b\x03 ") + c.announced + "\n"), std::string::npos)
        << c.announced;
    EXPECT_NE(t.find(std::string(" ") + c.question + "\n"), std::string::npos) << c.question;
  }
}

// m on the last curve: it is taken, and it alone changes.
TEST_F(CursorLoop, ModifyTheLastCurve) {
  CallArgs a = xterm_call();
  keys(a, "m2\n1 0\n1 1\nq");
  EXPECT_EQ(terminal().find("The plot number must lie"), std::string::npos);
  EXPECT_EQ(a.xat(1, 2), 2.0f);
  EXPECT_EQ(a.xat(1, 1), 1.0f);
}

// A transformation on an antilog axis leaves it antilog, automatic again.
TEST_F(CursorLoop, TransformedAntilogAxisStaysAntilog) {
  CallArgs a = antilog_call(xterm_call());
  keys(a, "M0 0\n1 1\nq");
  EXPECT_EQ(graph::xyplot_facts.scale_mode[0], ScaleMode::antilog_automatic);
  EXPECT_EQ(graph::xyplot_facts.scale_mode[1], ScaleMode::linear_automatic);
}

// o takes the antilog axis asked for with x away: the mirror side is the
// call's again.
TEST_F(CursorLoop, OriginalWithoutExtrasGivesTheMirrorBack) {
  CallArgs a = xterm_call();
  keys(a, "x0.1\n1.1\nA\noq");
  EXPECT_EQ(graph::xyplot_facts.mirror_mode[0], ScaleMode::linear_automatic);
  EXPECT_FALSE(graph::xyplot_facts.extra[0].antilog);
}

// O on an antilog manual axis gives it its decades code again.
TEST_F(CursorLoop, OriginalGivesAnAntilogManualAxisItsCodes) {
  CallArgs a = antilog_call(xterm_call());
  a.xcontrol(0) = 6.0f;
  a.xcontrol(1) = 1.5f;   // decades
  a.xcontrol(2) = -0.9f;  // lowest: 0.9
  a.xcontrol(3) = 0.0f;   // antilog manual
  keys(a, "B" + at(' ', 2.0f, 1.6f) + at(' ', 5.0f, 4.1f) + "Oq");
  const auto& s = graph::xyplot_facts;
  EXPECT_EQ(s.scale_mode[0], ScaleMode::antilog_manual);
  EXPECT_EQ(s.scale[0].decades_code, 1.5f);
  EXPECT_EQ(s.scale[0].lowest_code, -0.9f);
  EXPECT_EQ(a.xcontrol(1), 1.5f);
}

// B on a manual axis whose length and interval count differ: the new step
// spreads the box over the length.
TEST_F(CursorLoop, BoxOnAManualAxisSpreadsOverItsLength) {
  const auto manual = [this] {
    CallArgs a = xterm_call();
    a.xcontrol(0) = 6.0f;
    a.xcontrol(1) = 3.0f;
    a.xcontrol(2) = 0.0f;
    a.xcontrol(3) = 2.0f;
    return a;
  };
  const auto drawn = first_page_scale(manual());
  CallArgs a = manual();
  keys(a, "B" + at(' ', 2.0f, 1.6f) + at(' ', 5.0f, 4.1f) + "q");
  const float x1 = graph::cursor_to_data(snapped(2.0f), graph::origin_x, drawn[0], false);
  const float x2 = graph::cursor_to_data(snapped(5.0f), graph::origin_x, drawn[0], false);
  EXPECT_EQ(a.xat(9, 1), x1);
  EXPECT_EQ(a.xat(10, 1), (x2 - x1) / 6.0f);
}

// The additional X axis on top writes its values along it, as the X axis
// below does; the Y axes write theirs across.
TEST_F(CursorLoop, AdditionalXAxisWritesItsValuesAlongIt) {
  CallArgs a = xterm_call();
  const auto r = keys(a, "X2\n0.5\nMicrons\nOq");
  int along = 0;
  for (const plot_test::Captured& c : r) {
    if (c.record.base_opcode() != op::text) continue;
    EXPECT_TRUE(c.header.angle == 0 || c.header.angle == 90) << c.text << " " << c.header.angle;
    if (c.text == "Microns") along += c.header.angle == 0;
  }
  EXPECT_EQ(along, 1);
}

// A Y axis inverted alone: the curves run down from its top, X as ever.
TEST_F(CursorLoop, CurvesFollowAnInvertedYAxis) {
  CallArgs a = xterm_call();
  a.invert = {false, true};
  const auto r = keys(a, "q");
  const auto& sc = graph::xyplot_facts.scale;
  const auto units = [](float inches) { return static_cast<int>(std::lround(600.0f * inches)); };
  const int x = units(graph::data_to_page(1.0f, sc[0], false));
  const int y = units(graph::data_to_page(10.0f, sc[1], true));
  EXPECT_NE(std::find_if(r.begin(), r.end(),
                         [&](const plot_test::Captured& c) {
                           return c.record.opcode() == op::move && c.record.word1() == x &&
                                  c.record.word2() == y;
                         }),
            r.end());
}

// v: the start and end of the line at the data values, each axis by its
// own scale.
TEST_F(CursorLoop, VectorFromValuesAtItsDataValues) {
  CallArgs a = xterm_call();
  const auto r = keys(a, "v1.5 12 3.5 33\nq");
  const auto& sc = graph::xyplot_facts.scale;
  const auto units = [](float inches) { return static_cast<int>(std::lround(600.0f * inches)); };
  const int x1 = units(graph::data_to_page(1.5f, sc[0], false));
  const int y1 = units(graph::data_to_page(12.0f, sc[1], false));
  const int x2 = units(graph::data_to_page(3.5f, sc[0], false));
  const int y2 = units(graph::data_to_page(33.0f, sc[1], false));
  bool found = false;
  for (std::size_t i = 0; i + 1 < r.size() && !found; ++i) {
    const auto& m = r[i].record;
    const auto& d = r[i + 1].record;
    found = m.opcode() == op::move && m.word1() == x1 && m.word2() == y1 &&
            d.opcode() == op::draw && d.word1() == x2 && d.word2() == y2;
  }
  EXPECT_TRUE(found);
}

// The image display among the devices, not first: its vectors are still
// of kind 3 during the loop.
TEST_F(CursorLoop, DisplayAmongTheDevicesGetsItsVectorKind) {
  CallArgs a = xterm_call();
  a.devs = "X S";
  ::testing::internal::CaptureStderr();
  const auto r = keys(a, "q");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(pens(r, op::pen13), 1);
  EXPECT_EQ(pens(r, op::pen14), 1);  // at the start of the page
  EXPECT_EQ(pens(r, op::pen15), 2);  // after the axes, after the curves
}

TEST_F(CursorLoop, ColoursStylesAndFillStyles) {
  CallArgs a = xterm_call();
  a.ish = {0x00120300, 0x00000001};
  const auto r = keys(a, "c0 255 0\nb255\nS3\np0 255\nf4 5\nq");
  const auto& s = graph::xyplot_facts;
  EXPECT_EQ(s.colour_value, 255);  // b came last
  EXPECT_EQ(s.line_style_value, 3);
  EXPECT_EQ(a.icolor[0], 0);
  EXPECT_EQ(a.icolor[1], 255);
  EXPECT_EQ(a.ish[0], 0x00120304);  // the low byte only
  EXPECT_EQ(a.ish[1], 0x00000005);
  // The drawing colour, background and line style went to the devices at
  // once, after the first page.
  const auto colours = only(r, op::colour);
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours.back().record.int_value(), 0x00FF00);
  EXPECT_EQ(only(r, op::background).size(), 1u);
  const std::string t = terminal();
  for (const char* announced :
       {" Color requested\n", " Background color requested\n", " Vector styles requested\n",
        " Colors of plots requested\n", " Fill style requested\n"}) {
    EXPECT_NE(t.find(std::string("\x18\x1b\x03") + announced), std::string::npos) << announced;
  }
  // Factor, colour value and line style outlive the call.
  CallArgs b = xterm_call();
  keys(b, "q");
  EXPECT_EQ(s.colour_value, 255);
  EXPECT_EQ(s.line_style_value, 3);
}

}  // namespace
