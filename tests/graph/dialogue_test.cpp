// The axis, label and title dialogue: questions in order, defaults, the
// scale-mode menu asked again, answers that leave no drawable axis refused,
// symbol heights for the curves named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/call.hpp"
#include "graph/dialogue.hpp"
#include "plot/devices.hpp"
#include "plot/tek_driver.hpp"
#include "support/key_buffer.hpp"
#include "graph/log_axis.hpp"
#include "graph/state.hpp"
#include "tests/graph/graph_fixture.hpp"

namespace {

using graph::ScaleMode;
using graph_test::CallArgs;
using graph_test::GraphPage;

// Three points with X 1 to 3 and Y 10 to 30.
const std::vector<std::pair<float, float>> three{{1, 10}, {2, 20}, {3, 30}};

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Searching again from at + 1 also counts overlapping occurrences.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(GraphPage, PromptingCallAsksEveryQuestionAndRefusesUndrawableAxes) {
  type(
      "\n"            // INVERT= X: no (the call's true is not offered)
      "y\n"           // INVERT= Y
      "b\n"           // X_SCALE_MODE=: lower case, asked again
      "B\n"           //
      "0\n"           // X_LOWEST_VALUE=
      "0\n"           // DELTA_X= 0: refused
      "0.5\n"         //
      "0.5\n"         // X_INTERVALS= below 1: refused
      "\n"            // 6.0
      "0\n"           // X_AXIS_LENGTH= 0: refused
      "\n"            // 6.0
      "D\n"           // Y_SCALE_MODE=
      "45.5\n"        // Y_LOWEST_VALUE= beyond 32 bits: refused
      "-2.5\n"        // 0.05
      "0.1\n"         // Y_DECADES= ends below the lowest value: refused
      "3.2\n"         //
      "\n"            // Y_AXIS_LENGTH= 5.0
      "\n"            // X_LABEL= X AXIS
      "Counts\n"      // Y_LABEL=
      "\n"            // TITLE= blank
      "F\n");         // DEVICES=, asked although the call names F
  CallArgs a(10);
  a.curve(three);
  a.prompt = 1;
  // The call passes X inverted, but the blank answer still gives false: the question's default is
  // no, not the call's value.
  a.invert = {true, false};
  a.call();
  const std::string out = terminal();

  // The answers are written back through the call's invert array.
  EXPECT_EQ(a.invert, (std::array<bool, 2>{false, true}));
  // The lower-case "b" brings the scale-mode menu back, so its heading and question appear twice,
  // yet it adds no ERROR line.
  EXPECT_EQ(count(out, "Enter the X scale mode:"), 2u) << out;
  EXPECT_EQ(count(out, "X_SCALE_MODE="), 2u);
  EXPECT_EQ(count(out, "DELTA_X="), 2u);
  EXPECT_EQ(count(out, "X_INTERVALS="), 2u);
  EXPECT_EQ(count(out, "X_AXIS_LENGTH="), 2u);
  EXPECT_EQ(count(out, "Y_LOWEST_VALUE="), 2u);
  EXPECT_EQ(count(out, "Y_DECADES="), 2u);
  // The five refusals are DELTA_X 0, X_INTERVALS 0.5, X_AXIS_LENGTH 0, Y_LOWEST_VALUE 45.5 and
  // Y_DECADES 0.1.
  EXPECT_EQ(count(out, " ERROR:  "), 5u) << out;
  EXPECT_NE(out.find("Enter the label for the X axis:  (default = X AXIS)"), std::string::npos);
  EXPECT_NE(out.find("Enter the title:  (default = blank)"), std::string::npos);
  EXPECT_NE(out.find("DEVICES="), std::string::npos);
  // A single curve added with defaults brings no symbol-height question, unlike the curves in the
  // next test.
  EXPECT_EQ(out.find("SYMBOL_HEIGHT="), std::string::npos);

  const graph::XyplotState& s = graph::xyplot_facts;
  EXPECT_EQ(s.scale_mode[graph::x_axis], ScaleMode::linear_manual);
  // The mirror side takes the X scale mode chosen, since no extra axis is set.
  EXPECT_EQ(s.mirror_mode[graph::x_axis], ScaleMode::linear_manual);
  EXPECT_EQ(s.scale_mode[graph::y_axis], ScaleMode::antilog_manual);
  // The blank answers to X_INTERVALS and X_AXIS_LENGTH both take their default of 6.0.
  EXPECT_EQ(a.xcontrol(0), 6.0f);
  EXPECT_EQ(a.xcontrol(1), 6.0f);
  EXPECT_EQ(a.xcontrol(2), 0.0f);
  EXPECT_EQ(a.xcontrol(3), 0.5f);
  EXPECT_EQ(a.ycontrol(0), 5.0f);
  EXPECT_EQ(a.ycontrol(1), 3.2f);
  // The page turned the lowest-value code into its logarithm.
  EXPECT_EQ(a.ycontrol(2), graph::alogdecode(-2.5f));
  // The state keeps the code as typed, while ycontrol(2) holds the decoded value.
  EXPECT_EQ(s.scale[graph::y_axis].lowest_code, -2.5f);
  EXPECT_EQ(s.xlabel, "X AXIS");
  EXPECT_EQ(s.ylabel, "Counts");
  EXPECT_EQ(s.title, "");
}

TEST_F(GraphPage, FewerSymbolHeightsThanCurvesKeepTheOthers) {
  type("\n\nA\nA\n0.05\n\n\n\nF\n");
  CallArgs a(10);
  // The high 16 bits of each ish give the default height in hundredths of an inch: 0x0A, 0x14 and
  // 0x1E give 0.1, 0.2 and 0.3.
  a.curve(three, 3, 0xFF0000, 0x000A0001)
      .curve(three, -4, 0xFF0000, 0x00140002)
      .curve(three, 0, 0xFF0000, 0x001E0000);
  a.prompt = 1;
  a.call();
  const std::string out = terminal();
  EXPECT_NE(out.find("SYMBOL_HEIGHT="), std::string::npos) << out;
  const auto& h = graph::xyplot_facts.symbol_height;
  ASSERT_EQ(h.size(), 3u);
  // The one typed height replaces the first curve's 0.1; the other curves keep 0.2 and 0.3, the
  // third even with mode 0.
  EXPECT_FLOAT_EQ(h[0], 0.05f);
  EXPECT_FLOAT_EQ(h[1], 0.2f);
  EXPECT_FLOAT_EQ(h[2], 0.3f);
  // The heights go into the state only; the caller's ish codes come back unchanged.
  EXPECT_EQ(a.ish, (std::vector<std::int32_t>{0x000A0001, 0x00140002, 0x001E0000}));
}

TEST(DrawableAnswers, AxisValuesThatGiveNoAxisAreRefused) {
  // A length is drawable only above zero; a step need only be nonzero, so negative steps pass.
  EXPECT_FALSE(graph::drawable_length(0.0f));
  EXPECT_FALSE(graph::drawable_length(-1.0f));
  EXPECT_FALSE(graph::drawable_length(-0.001f));
  EXPECT_TRUE(graph::drawable_length(0.001f));
  EXPECT_FALSE(graph::drawable_step(0.0f));
  EXPECT_TRUE(graph::drawable_step(-0.5f));
  struct Interval {
    float code;
    bool ok;
  };
  // Interval codes pass from 1 to 10000, fractions included, and anything outside is refused.
  for (const Interval c : {Interval{0.0f, false}, Interval{0.99f, false}, Interval{1.0f, true},
                           Interval{6.2525f, true}, Interval{10000.0f, true},
                           Interval{10000.5f, false}, Interval{-6.0f, false},
                           Interval{1.0e30f, false}}) {
    EXPECT_EQ(graph::drawable_interval_code(c.code), c.ok) << c.code;
  }
  struct Antilog {
    float lowest, decades;
    bool ok;
  };
  // The lowest-value and decade codes are judged together: an axis ending below its start, or
  // reaching far enough past either end of the ±38 range, is refused.
  for (const Antilog c : {Antilog{0.1f, 2.1f, true}, Antilog{2.5f, 3.2f, true},
                          Antilog{-3.3f, 4.4f, true}, Antilog{2.5f, 0.1f, false},
                          Antilog{2.5f, 0.5f, false}, Antilog{0.1f, 0.0f, false},
                          Antilog{38.5f, 1.0f, false}, Antilog{-40.1f, 3.0f, false},
                          Antilog{30.1f, 9.1f, false}, Antilog{-30.1f, 60.1f, false},
                          Antilog{-20.1f, 40.1f, false}, Antilog{-36.1f, 38.1f, true},
                          Antilog{-36.1f, 38.9f, false}, Antilog{-30.1f, 39.1f, false},
                          Antilog{0.1f, 3.0f, true},    Antilog{2.5f, 1.05f, true}}) {
    EXPECT_EQ(graph::drawable_decades(c.lowest, c.decades), c.ok) << c.lowest << " " << c.decades;
  }
}

}  // namespace

namespace {

// The dialogue as the command I runs it: the call does not prompt, the
// dialogue-again flag is set, a page is on an Xterm.
class DialogueAgain : public GraphPage {
 protected:
  void SetUp() override {
    GraphPage::SetUp();
    args.curve(three);
    args.xlabel = "Time";
    args.ylabel = "Flux";
    args.title = "Call title";
    // After this call the state holds the call's labels and devices, and reading terminal() here
    // leaves only the dialogue's output for the checks.
    args.call();  // the state of a call, devices "F"
    terminal();
    graph::xyplot_facts.dialogue_again = true;
  }
  graph::Call call() {
    graph::Call c;
    c.x = args.x;
    c.y = args.y;
    c.ndim = args.ndim;
    c.nplot = args.nplot();
    c.npts = args.npts;
    c.style = args.style;
    c.inc = args.inc;
    c.mode = args.mode;
    c.ish = args.ish;
    // The invert flags go by pointer, so the dialogue's answers land in args.invert.
    c.invert = &args.invert;
    c.icolor = args.icolor;
    c.xlabel = args.xlabel;
    c.ylabel = args.ylabel;
    c.title = args.title;
    c.devs = args.devs;
    return c;
  }
  CallArgs args{10};
};

TEST_F(DialogueAgain, EmptyAnswersGiveTheCallersLabelsBack) {
  graph::xyplot_facts.title = "A";  // typed at an earlier command I
  graph::xyplot_facts.ylabel = "B";
  graph::xyplot_facts.xlabel = "C";
  // Every answer is blank, so each default offered is taken.
  type("\n\n\n\n\n\n\n");
  graph::axis_dialogue(call());
  const std::string out = terminal();
  EXPECT_NE(out.find("Enter the label for the X axis:  (default = old label)"), std::string::npos);
  EXPECT_NE(out.find("Enter the label for the Y axis:  (default = old label)"), std::string::npos);
  EXPECT_NE(out.find("Enter the title:  (default = old title)"), std::string::npos);
  // Each axis is offered its own label of the call.
  EXPECT_EQ(graph::xyplot_facts.title, "Call title");
  EXPECT_EQ(graph::xyplot_facts.xlabel, "Time");
  EXPECT_EQ(graph::xyplot_facts.ylabel, "Flux");
}

// An extra axis asked for keeps the mirror side's mode (so it stays drawn);
// without one the mirror follows the new scale mode.
TEST_F(DialogueAgain, ExtraAxesKeepTheMirrorMode) {
  struct Case {
    bool antilog, linear;
    graph::ScaleMode mirror;
  };
  const Case cases[] = {{false, false, graph::ScaleMode::linear_manual},
                        {true, false, graph::ScaleMode::antilog_automatic},
                        {false, true, graph::ScaleMode::antilog_automatic}};
  for (const Case& c : cases) {
    auto& s = graph::xyplot_facts;
    s.extra[0].antilog = c.antilog;
    s.extra[0].linear = c.linear;
    s.mirror_mode[0] = graph::ScaleMode::antilog_automatic;
    // X scale mode B, lowest value 0 and step 1, then blanks for the rest.
    type("\n\nB\n0\n1\n\n\n\n\n\n\n");
    graph::axis_dialogue(call());
    EXPECT_EQ(s.scale_mode[0], graph::ScaleMode::linear_manual);
    EXPECT_EQ(s.mirror_mode[0], c.mirror) << c.antilog << c.linear;
    // Clearing the extra-axis flags keeps one case from carrying into the next.
    s.extra[0].antilog = false;
    s.extra[0].linear = false;
  }
}

TEST_F(DialogueAgain, TwoWindowTerminalLeavesGraphicsFirst) {
  plot::plot_char_devices[0] = plot::make_letter("X");
  // With a letter-X device and channel code 10001, Tek bytes go out before the first question,
  // which is then preceded by a newline.
  plot::plot_chan.code = 10001;
  std::string bytes;
  plot::set_tek_byte_sink([&](unsigned char b) { bytes += static_cast<char>(b); });
  type("\n\n\n\n\n\n\n");
  graph::axis_dialogue(call());
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(terminal().rfind("\n Do you wish to invert the X axis?", 0), 0u);
}

TEST_F(DialogueAgain, ImageDisplayFirstGivesAnEmptyLine) {
  // A letter-S device first gets only the empty line before the first question.
  plot::plot_char_devices[0] = plot::make_letter("S");
  type("\n\n\n\n\n\n\n");
  graph::axis_dialogue(call());
  EXPECT_EQ(terminal().rfind("\n Do you wish to invert the X axis?", 0), 0u);
}

TEST_F(DialogueAgain, NoDeviceYetNothingBeforeTheQuestions) {
  // With no device open, the first question is the very first output.
  restart();
  type("\n\n\n\n\n\n\n");
  graph::axis_dialogue(call());
  EXPECT_EQ(terminal().rfind(" Do you wish to invert the X axis?", 0), 0u);
}

}  // namespace

namespace {

TEST_F(GraphPage, RefusedPresetAnswerIsAskedAgainOnTheTerminal) {
  // The preset answers give the X scale mode as B and DELTA_X as 0; the refused 0 is then asked
  // for again on the terminal, and 0.5 is typed there.
  support::strkey("(X_SCALE_MODE=B DELTA_X=0)");
  type("\n\n1\n0.5\n\n\nA\n\n\n\nF\n");
  CallArgs a(10);
  a.curve(three);
  a.prompt = 1;
  a.call();
  // Emptying the preset answers keeps them out of later tests.
  support::strkey("");
  const std::string out = terminal();
  EXPECT_EQ(count(out, "DELTA_X="), 2u) << out;
  EXPECT_EQ(a.xcontrol(3), 0.5f);
  // The typed 1 is taken as the X lowest value.
  EXPECT_EQ(a.xcontrol(2), 1.0f);
}

}  // namespace
