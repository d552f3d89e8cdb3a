// The call of xyplot: the entry checks and reset, the control words, the
// device step, the end of the page and what the page sends around the
// curves (attributes, pens, title).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graph/entry.hpp"
#include "graph/state.hpp"
#include "plot/devices.hpp"
#include "tests/graph/graph_fixture.hpp"

namespace {

using graph::ScaleMode;
using graph_test::CallArgs;
using graph_test::GraphPage;
using graph_test::only;
namespace op = plot::opcode;

const std::vector<std::pair<float, float>> three{{1, 10}, {2, 20}, {3, 30}};

TEST(ControlWords, ModeFollowsTheFirstRuleThatHolds) {
  struct Case {
    float length, step;
    ScaleMode mode;
  };
  const Case cases[] = {
      {0.0f, 0.0f, ScaleMode::linear_automatic},  {0.0f, 3.0f, ScaleMode::linear_automatic},
      {6.0f, 0.5f, ScaleMode::linear_manual},     {-1.0f, 0.5f, ScaleMode::linear_manual},
      {-1.0f, 0.0f, ScaleMode::antilog_automatic}, {2.0f, 0.0f, ScaleMode::antilog_manual},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graph::decode_scale_mode(c.length, c.step), c.mode) << c.length << " " << c.step;
  }
}

TEST_F(GraphPage, EntryResetsStateFromTheCall) {
  graph::plot_block.x[3] = 1.0f;
  graph::plot_block.y[999] = 2.0f;
  graph::xyplot_facts.override_count = 5;
  graph::xyplot_facts.dialogue_again = true;
  CallArgs a(10);
  a.curve(three, 0, 0xFF0000, 0x000A0003).curve(three, -3, 0xFF0000, 3);
  a.xcontrol(0) = -1.0f;  // antilog automatic X
  a.xcontrol(3) = 0.0f;
  a.ycontrol(0) = 5.0f;  // linear manual Y
  a.ycontrol(1) = 5.0f;
  a.ycontrol(2) = 0.0f;
  a.ycontrol(3) = 10.0f;
  a.invert = {true, false};
  a.call();

  const graph::XyplotState& s = graph::xyplot_facts;
  EXPECT_TRUE(std::all_of(graph::plot_block.x.begin(), graph::plot_block.x.end(),
                          [](float v) { return v == support::end_marker; }));
  EXPECT_TRUE(std::all_of(graph::plot_block.y.begin(), graph::plot_block.y.end(),
                          [](float v) { return v == support::end_marker; }));
  EXPECT_EQ(s.override_count, 0);
  EXPECT_FALSE(s.dialogue_again);
  EXPECT_TRUE(s.symbols_present);
  ASSERT_EQ(s.symbol_height.size(), 2u);
  EXPECT_FLOAT_EQ(s.symbol_height[0], 0.10f);
  EXPECT_FLOAT_EQ(s.symbol_height[1], 0.14f);
  EXPECT_EQ(s.saved_symbol_height, s.symbol_height);
  EXPECT_EQ(s.scale_mode[graph::x_axis], ScaleMode::antilog_automatic);
  EXPECT_EQ(s.mirror_mode[graph::x_axis], ScaleMode::antilog_automatic);
  EXPECT_EQ(s.scale_mode[graph::y_axis], ScaleMode::linear_manual);
  EXPECT_EQ(s.saved_scale_mode, s.scale_mode);
  EXPECT_EQ(s.saved_control[graph::y_axis].step, 10.0f);
  EXPECT_EQ(s.saved_control[graph::x_axis].length, 6.0f);
  EXPECT_EQ(s.saved_invert, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(s.title, "Untitled");
  EXPECT_EQ(s.caller_xlabel, "X");
  EXPECT_FLOAT_EQ(s.annotation_height, 0.14f);
}

TEST_F(GraphPage, SymbolsPresentOnlyForSymbolModes) {
  CallArgs a(10);
  a.curve(three, 0).curve(three, 997).curve(three, 0).curve(three, 998).curve(three, 999);
  a.call();
  EXPECT_FALSE(graph::xyplot_facts.symbols_present);
}

// Counts that do not fit the arrays: refused at level -3, nothing drawn,
// nothing written back.
TEST_F(GraphPage, CountsThatDoNotFitAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(CallArgs&);
  };
  const Case cases[] = {
      {"points beyond NDIM - 4", [](CallArgs& a) { a.npts[1] = 7; }},
      {"NDIM below 4", [](CallArgs& a) { a.ndim = 3; }},
      {"X shorter than NDIM x NPLOT", [](CallArgs& a) { a.x.resize(15); }},
      {"Y shorter than NDIM x NPLOT", [](CallArgs& a) { a.y.resize(19); }},
      {"too few colours", [](CallArgs& a) { a.icolor.pop_back(); }},
      {"too few modes", [](CallArgs& a) { a.mode.pop_back(); }},
  };
  for (const Case& c : cases) {
    CallArgs a(10);
    a.curve(three).curve(three);
    c.spoil(a);
    const std::vector<float> x = a.x, y = a.y;
    plot_test::RecordTap tap;
    if (a.npts.size() > a.icolor.size() || a.npts.size() > a.mode.size()) {
      // nplot from npts, the short array from the case.
      graph::xyplot(a.x, a.y, a.ndim, 2, a.npts, a.style, a.inc, a.mode, a.ish, a.invert,
                    a.icolor, 0, 0, "X", "Y", "T", "F", 0);
    } else {
      a.call();
    }
    EXPECT_TRUE(tap.records.empty()) << c.what;
    EXPECT_EQ(a.x, x) << c.what;
    EXPECT_EQ(a.y, y) << c.what;
    const std::string out = terminal();
    EXPECT_NE(out.find(" ERROR:  XYPLOT: "), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(out.find("DEVICES="), std::string::npos) << c.what;
  }
}

TEST_F(GraphPage, MoreThanAThousandCurvesAreDrawn) {
  CallArgs a(6);
  for (int k = 0; k < 1200; ++k) a.curve({{static_cast<float>(k), 1.0f}}, 3, 0x00FF00, 0x00140001);
  const auto records = run(a);
  EXPECT_EQ(graph::xyplot_facts.symbol_height.size(), 1200u);
  EXPECT_FLOAT_EQ(graph::xyplot_facts.symbol_height[1199], 0.2f);
  EXPECT_EQ(only(records, op::end_of_page).size(), 1u);
  // The scale reaches the last column too.
  EXPECT_EQ(a.xat(5, 1200), a.xat(5, 1));
  EXPECT_EQ(a.yat(6, 1200), a.yat(6, 1));
}

// The device step: codes named by the call are registered without a
// question; a blank list, a prompting call or a wrong code asks.
TEST_F(GraphPage, DeviceStep) {
  struct Case {
    std::string devs;
    std::int32_t prompt;
    std::string typed;
    bool asked;
  };
  const Case cases[] = {
      {"F", 0, "", false},
      {" F", 0, "", false},
      {"   ", 0, "F\n", true},
      {"", 0, "F\n", true},
      {"Q", 0, "F\n", true},
  };
  for (const Case& c : cases) {
    restart();
    type(c.typed);
    CallArgs a(10);
    a.curve(three);
    a.devs = c.devs;
    a.prompt = c.prompt;
    a.call();
    const std::string out = terminal();
    EXPECT_EQ(out.find("DEVICES=") != std::string::npos, c.asked) << "[" << c.devs << "]\n" << out;
    EXPECT_EQ(plot::plot_devices.count, 1) << c.devs;
    EXPECT_EQ(plot::plot_char_devices[0], plot::make_letter("F")) << c.devs;
    EXPECT_EQ(graph::xyplot_facts.device_codes[0], plot::make_letter("F")) << c.devs;
    EXPECT_EQ(graph::xyplot_facts.device_codes[1], plot::make_letter("")) << c.devs;
  }
}

TEST_F(GraphPage, WrongNamedCodeIsReportedThenAsked) {
  type("F\n");
  CallArgs a(10);
  a.curve(three);
  a.devs = "F  Q";
  a.call();
  const std::string out = terminal();
  EXPECT_NE(out.find("Impossible device selected"), std::string::npos) << out;
  EXPECT_NE(out.find("DEVICES="), std::string::npos) << out;
  EXPECT_EQ(plot::plot_devices.count, 1);
}

TEST_F(GraphPage, KeepZeroEndsThePageAndMovesTheOriginBack) {
  CallArgs a(10);
  a.curve(three);
  const auto r = run(a);
  ASSERT_GE(r.size(), 5u);
  const auto tail = std::vector<plot_test::Captured>(r.end() - 5, r.end());
  EXPECT_EQ(tail[0].record.base_opcode(), op::pen18);
  EXPECT_EQ(tail[1].record.base_opcode(), op::pen18);
  EXPECT_EQ(tail[2].record, plot_test::rec(op::move, -600, -360));
  EXPECT_EQ(tail[3].record, plot_test::rec(op::origin, -600, -360));
  EXPECT_EQ(tail[4].record.base_opcode(), op::end_of_page);
  // The page's own origin came before: (1.0, 0.6) inch.
  const auto origins = only(r, op::origin);
  ASSERT_GE(origins.size(), 2u);
  EXPECT_EQ(origins[origins.size() - 2].record, plot_test::rec(op::origin, 600, 360));
}

TEST_F(GraphPage, KeepLeavesThePageOpenAtItsOrigin) {
  CallArgs a(10);
  a.curve(three);
  a.keep = 1;
  const auto r = run(a);
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[r.size() - 1].record.base_opcode(), op::pen18);
  EXPECT_EQ(r[r.size() - 2].record.base_opcode(), op::pen18);
  EXPECT_TRUE(only(r, op::end_of_page).empty());
  EXPECT_EQ(only(r, op::origin).back().record, plot_test::rec(op::origin, 600, 360));
}

TEST_F(GraphPage, NoDisplayNoDisplayPens) {
  CallArgs a(10);
  a.curve(three);
  const auto r = run(a);
  EXPECT_TRUE(only(r, op::pen14).empty());
  EXPECT_TRUE(only(r, op::pen15).empty());
}

// The colours set for the curves, in order, before the title's red.
std::vector<std::int32_t> curve_colours(const std::vector<plot_test::Captured>& r) {
  std::vector<std::int32_t> out;
  bool page_started = false;
  for (const auto& c : r) {
    if (c.record.base_opcode() == op::origin) page_started = true;
    if (page_started && c.record.base_opcode() == op::colour) out.push_back(c.record.int_value());
  }
  return out;
}

TEST_F(GraphPage, ErrorBarPairTakesNoNewPenAndItsExtentsColumnIsNoCurve) {
  CallArgs a(10);
  a.curve(three, 0, 0x111111).curve(three, 997, 0x222222).curve(three, 0, 0x333333);
  const auto r = run(a);
  // Curve 2 (error bars) gets no new pen; only the title's newpen remains.
  EXPECT_EQ(only(r, op::new_pen).size(), 1u);
  const auto colours = curve_colours(r);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x333333), 0);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x222222), 1);
}

TEST_F(GraphPage, UndrawnErrorBarCurveKeepsItsExtentsColumn) {
  CallArgs a(10);
  a.curve(three, 0, 0x111111).curve(three, 997, 0).curve(three, 0, 0x333333)
      .curve(three, 0, 0x444444);
  const auto r = run(a);
  const auto colours = curve_colours(r);
  // Curve 2 sets its attributes (colour 0) and is skipped with column 3;
  // curve 4 is the next curve, after a new pen.
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x333333), 0);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0), 1);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x444444), 1);
  EXPECT_EQ(only(r, op::new_pen).size(), 2u);  // curve 4 and the title
}

TEST_F(GraphPage, OneCurveTakesNoNewPenAtAll) {
  CallArgs a(10);
  a.curve(three);
  EXPECT_TRUE(only(run(a), op::new_pen).empty());
}

TEST_F(GraphPage, StyleWordGivesLineStyleAndPenWidth) {
  CallArgs a(10);
  a.curve(three);
  a.style[0] = 0x0302;
  const auto r = run(a);
  const auto styles = only(r, op::line_style);
  const auto widths = only(r, op::pen_width);
  EXPECT_TRUE(std::any_of(styles.begin(), styles.end(),
                          [](const auto& c) { return c.record.word1() == 2; }));
  EXPECT_TRUE(std::any_of(widths.begin(), widths.end(),
                          [](const auto& c) { return c.record.word1() == 3; }));
}

// The title record: red, pen width 20, height 0.3, ending near the right
// end of the top axis; lowered 0.1 inch when it holds raised text.
plot_test::Captured title_record(const std::vector<plot_test::Captured>& r) {
  const auto texts = only(r, op::text);
  return texts.empty() ? plot_test::Captured{} : texts.back();
}

TEST_F(GraphPage, TitleIsLoweredOnlyForRaisedText) {
  struct Case {
    std::string title;
    int printed;
    bool lowered;
  };
  const Case cases[] = {
      {"T2", 2, false},
      {std::string("T\x0b\x0b" "2"), 2, true},
      {std::string("T\x0b" "2"), 2, false},
      {"Untitled", 8, false},
  };
  for (const Case& c : cases) {
    CallArgs a(10);
    a.curve(three);
    a.title = c.title;
    const auto t = title_record(run(a));
    ASSERT_TRUE(t.has_header) << c.title;
    const float x = 6.0f - 0.05f - 0.2475f * static_cast<float>(c.printed);
    const float y = 5.0f - 0.42f - (c.lowered ? 0.1f : 0.0f);
    EXPECT_EQ(t.header.x, *plot::to_record_units(x)) << c.title;
    EXPECT_EQ(t.header.y, *plot::to_record_units(y)) << c.title;
    EXPECT_EQ(t.text.substr(0, c.title.size()), c.title);
  }
}

// The title is red; one too long to end near the top axis's right end and
// start inside the frame starts 0.05 inch in, made smaller to end there.
TEST_F(GraphPage, TitleColourAndALongTitle) {
  CallArgs a(10);
  a.curve(three);
  a.title = std::string(40, 'W');
  const auto r = run(a);
  const auto t = title_record(r);
  ASSERT_TRUE(t.has_header);
  EXPECT_EQ(t.header.x, *plot::to_record_units(0.05f));
  const float height = 0.3f * (6.0f - 0.05f - 0.05f) / (0.2475f * 40.0f);
  EXPECT_EQ(t.record.word1(), *plot::to_record_units(height));
  const auto colours = only(r, op::colour);
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours.back().record.int_value(), 0xFF0000);
}

TEST_F(GraphPage, AutomaticAxesWriteTheirScaleBack) {
  CallArgs a(10);
  a.curve(three).curve(three);
  a.xcontrol(1) = 99.0f;
  a.call();
  EXPECT_EQ(a.xcontrol(0), 6.0f);
  EXPECT_EQ(a.xcontrol(1), 6.0f);
  EXPECT_EQ(a.ycontrol(0), 5.0f);
  EXPECT_EQ(a.ycontrol(1), 5.0f);
  for (int col = 1; col <= 2; ++col) {
    EXPECT_EQ(a.xat(9, col), graph::xyplot_facts.scale[graph::x_axis].first);
    EXPECT_EQ(a.xat(10, col), graph::xyplot_facts.scale[graph::x_axis].step);
    EXPECT_EQ(a.yat(9, col), graph::xyplot_facts.scale[graph::y_axis].first);
    EXPECT_EQ(a.yat(10, col), graph::xyplot_facts.scale[graph::y_axis].step);
  }
  // Nothing else of the data moved.
  EXPECT_EQ(a.xat(1, 2), 1.0f);
  EXPECT_EQ(a.yat(3, 2), 30.0f);
}

TEST_F(GraphPage, ManualLinearAxisKeepsItsControlWords) {
  CallArgs a(10);
  a.curve(three);
  a.xcontrol(0) = 4.0f;
  a.xcontrol(1) = 6.25f;
  a.xcontrol(2) = 0.5f;
  a.xcontrol(3) = 0.25f;
  a.call();
  const graph::AxisScale& sx = graph::xyplot_facts.scale[graph::x_axis];
  EXPECT_EQ(sx.length, 4.0f);
  EXPECT_FLOAT_EQ(sx.intervals, 6.25f);
  EXPECT_FLOAT_EQ(sx.lead_in, 0.25f);
  EXPECT_EQ(sx.first, 0.5f);
  EXPECT_EQ(sx.step, 0.25f);
  EXPECT_EQ(a.xcontrol(0), 4.0f);
  EXPECT_EQ(a.xcontrol(1), 6.25f);
}

// The positions along an axis of its tick marks' inner ends: the move and
// draw points a tick length (0.07 inch) inside the frame from the line of
// the axis, in record units: y = `inside` for an X axis, x for a Y axis.
std::vector<int> tick_ends(const std::vector<plot_test::Captured>& r, graph::Axis a, int inside) {
  std::vector<int> along;
  for (const auto& c : r) {
    const auto code = c.record.base_opcode();
    if (code != op::move && code != op::draw) continue;
    const bool x = a == graph::x_axis;
    if (std::abs((x ? c.record.word2() : c.record.word1()) - inside) > 1) continue;
    along.push_back(x ? c.record.word1() : c.record.word2());
  }
  std::sort(along.begin(), along.end());
  return along;
}

// With one axis inverted, each axis and the mirror axis opposite runs the
// way its own flag says: manual axes with a lead-in of a quarter interval
// have their first tick that far from the start, or from the far end when
// inverted, and the top and right axes have their ticks where the bottom
// and left axes have theirs.
TEST_F(GraphPage, EachAxisAndItsMirrorFollowTheirOwnInvertFlag) {
  for (const std::array<bool, 2> invert : {std::array{true, false}, std::array{false, true}}) {
    SCOPED_TRACE(testing::Message() << "X inverted " << invert[0] << ", Y " << invert[1]);
    CallArgs a(10);
    a.curve(three);
    a.xcontrol(0) = 6.0f;  // 6 inches, 6 intervals after a lead-in of 0.25
    a.xcontrol(1) = 6.25f;
    a.xcontrol(2) = 0.0f;
    a.xcontrol(3) = 1.0f;
    a.ycontrol(0) = 5.0f;  // 5 inches, 5 intervals after a lead-in of 0.25
    a.ycontrol(1) = 5.25f;
    a.ycontrol(2) = 0.0f;
    a.ycontrol(3) = 10.0f;
    a.invert = invert;
    const auto r = run(a);
    const auto bottom = tick_ends(r, graph::x_axis, 42);
    const auto top = tick_ends(r, graph::x_axis, 3000 - 42);
    const auto left = tick_ends(r, graph::y_axis, 42);
    const auto right = tick_ends(r, graph::y_axis, 3600 - 42);
    ASSERT_EQ(bottom.size(), 7u);
    ASSERT_EQ(left.size(), 6u);
    // An inverted axis ends its last interval at the origin.
    EXPECT_NEAR(bottom.front(), invert[0] ? 0 : 144, 1);
    EXPECT_NEAR(left.front(), invert[1] ? 0 : 143, 1);
    EXPECT_EQ(top, bottom);
    EXPECT_EQ(right, left);
  }
}

}  // namespace

namespace {

TEST_F(GraphPage, HistogramCurvesAreLeftToTheHistogramAlone) {
  CallArgs a(10);
  a.curve(three, 999, 0x00AA00).curve(three, 999, 0x0000AA);
  a.style = {0x0005, 0x0007};
  const auto r = run(a);
  // One line-style setting each, by the histogram's outlines; the curve
  // loop sets nothing for them.
  for (const int style : {5, 7}) {
    const auto styles = only(r, op::line_style);
    EXPECT_EQ(std::count_if(styles.begin(), styles.end(),
                            [&](const auto& c) { return c.record.word1() == style; }),
              1)
        << style;
  }
  EXPECT_FALSE(only(r, op::pen9).empty());  // the bars were filled
}

}  // namespace
