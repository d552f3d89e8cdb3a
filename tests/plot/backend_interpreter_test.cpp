// The record interpreter on its three device configurations: device points,
// clipping, moves clamped, draws outside dropped, origin and scale records,
// text and markers stroke by stroke, attribute records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "plot/attributes.hpp"
#include "plot/fonts.hpp"
#include "plot/interpreter.hpp"
#include "plot/record.hpp"
#include "plot_fixture.hpp"

namespace plot {
namespace {

struct Call {
  std::int32_t x, y, code;
  friend bool operator==(const Call&, const Call&) = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "(" << c.x << "," << c.y << " code " << c.code << ")";
}

class Recorder : public DeviceCalls {
 public:
  void device_call(std::int32_t x, std::int32_t y, std::int32_t code) override {
    calls.push_back({x, y, code});
  }
  void end_of_stream() override { ++ends; }
  std::vector<Call> calls;
  int ends = 0;
};

using plot_test::rec;

PlotRecord rec32(std::uint8_t op, std::int32_t v) {
  PlotRecord r;
  r.set_opcode(op);
  r.set_int_value(v);
  return r;
}

PlotRecord scale_rec(float f) {
  PlotRecord r;
  r.set_opcode(opcode::scale);
  r.set_float_value(f);
  return r;
}

class InterpreterTest : public plot_test::PlotState {
 protected:
  void run(Interpreter& in, const PlotRecord& r, const TextHeader& h = {}, const std::string& t = {}) {
    in.interpret(r, h, std::span<const char>(t.data(), t.size()));
  }
  Recorder dev;
};

TEST_F(InterpreterTest, TektronixPointsTruncateAndClip) {
  Interpreter tek(tektronix_config, dev);
  run(tek, rec(opcode::move, 0, 0));
  run(tek, rec(opcode::draw, 4500, 100));  // 1022.9999 truncated
  run(tek, rec(opcode::draw, 4501, 100));  // 1023
  run(tek, rec(opcode::draw, 4505, 100));  // 1024: outside, dropped
  run(tek, rec(opcode::draw, 600, 3427));  // y 779.07 -> 779
  run(tek, rec(opcode::draw, 600, 3432));  // y 780.2: outside
  EXPECT_EQ(dev.calls, (std::vector<Call>{{0, 0, 3}, {1022, 22, 2}, {1023, 22, 2}, {136, 779, 2}}));
  EXPECT_EQ(tek.state().pen_x, 600);
  EXPECT_EQ(tek.state().pen_y, 3432);
}

TEST_F(InterpreterTest, SaoimageAndPostScriptPoints) {
  Interpreter sao(saoimage_config, dev);
  run(sao, rec(opcode::move, 600, 600));
  run(sao, rec(opcode::move, 5046, 5047));  // 798.95 and 799.11 -> 798, 799
  run(sao, rec(opcode::draw, 5060, 0));     // 801: dropped
  run(sao, rec(opcode::draw, 600, 5053));   // y 800: dropped
  EXPECT_EQ(dev.calls, (std::vector<Call>{{94, 94, 3}, {798, 799, 3}}));

  dev.calls.clear();
  Interpreter ps(postscript_config, dev);
  run(ps, rec(opcode::move, 6600, 5100));
  run(ps, rec(opcode::draw, 6601, 5100));  // outside
  run(ps, rec(opcode::draw, -1, 0));       // outside
  run(ps, rec(opcode::draw, 0, 0));
  EXPECT_EQ(dev.calls, (std::vector<Call>{{6600, 5100, 3}, {0, 0, 2}}));
}

TEST_F(InterpreterTest, PostScriptRoundsOnceHalvesAwayFromZero) {
  Interpreter ps(postscript_config, dev);
  run(ps, scale_rec(0.5f));
  run(ps, rec(opcode::move, 3, 5));  // 1.5 and 2.5 -> 2 and 3
  Interpreter tek(tektronix_config, dev);
  run(tek, scale_rec(0.5f));
  run(tek, rec(opcode::move, 4399, 9));  // 2199.5 * 0.2273333 = 500.02 -> 500; 4.5 * K = 1.02 -> 1
  EXPECT_EQ(dev.calls, (std::vector<Call>{{2, 3, 3}, {500, 1, 3}}));
}

TEST_F(InterpreterTest, MovesAreClampedDrawsOutsideDropped) {
  Interpreter tek(tektronix_config, dev);
  run(tek, rec(opcode::move, -30000, -30000));
  run(tek, rec(opcode::origin, -30000, -30000));
  EXPECT_EQ(dev.calls, (std::vector<Call>{{0, 0, 3}}));
  EXPECT_EQ(tek.state().origin_x, 0);
  EXPECT_EQ(tek.state().origin_y, 0);

  dev.calls.clear();
  // Inside, out, back inside: the line back starts from the last point drawn
  // (the device's beam never went to the window edge).
  run(tek, rec(opcode::move, 1000, 1000));
  run(tek, rec(opcode::draw, 2000, 1000));
  run(tek, rec(opcode::draw, 9000, 1000));
  run(tek, rec(opcode::draw, 2000, 2000));
  run(tek, rec(opcode::move, 9000, -5));
  EXPECT_EQ(dev.calls,
            (std::vector<Call>{{227, 227, 3}, {454, 227, 2}, {454, 454, 2}, {1023, 0, 3}}));
}

TEST_F(InterpreterTest, OriginAndScaleRecords) {
  Interpreter tek(tektronix_config, dev);
  run(tek, scale_rec(2.0f));
  run(tek, rec(opcode::origin, 600, 300));
  EXPECT_EQ(tek.state().origin_x, 1200);
  EXPECT_EQ(tek.state().origin_y, 600);
  run(tek, rec(opcode::origin, 10, -20));
  EXPECT_EQ(tek.state().origin_x, 1220);
  EXPECT_EQ(tek.state().origin_y, 560);
  run(tek, rec(opcode::move, 100, 100));  // 200 + 1220 = 1420, 200 + 560 = 760
  EXPECT_EQ(dev.calls.back(), (Call{322, 172, 3}));

  run(tek, rec(opcode::origin, -12700, 0));  // metric: origin reset, scale x 600/254
  EXPECT_EQ(tek.state().origin_x, 0);
  EXPECT_EQ(tek.state().origin_y, 0);
  EXPECT_FLOAT_EQ(tek.state().scale, 2.0f * 2.3622050f);
  run(tek, scale_rec(1.0f));
  run(tek, rec(opcode::origin, -30000, 5));
  EXPECT_EQ(tek.state().origin_x, 0);
  EXPECT_FLOAT_EQ(tek.state().scale, 1.0f);
}

TEST_F(InterpreterTest, NonFiniteScaleNeverReachesAnIntegerConversionUnchecked) {
  Interpreter tek(tektronix_config, dev);
  run(tek, scale_rec(std::numeric_limits<float>::quiet_NaN()));
  run(tek, rec(opcode::move, 100, 100));
  run(tek, scale_rec(std::numeric_limits<float>::infinity()));
  run(tek, rec(opcode::move, 100, 100));
  run(tek, rec(opcode::draw, 100, 100));  // +inf: clamped, so outside: dropped
  run(tek, rec(opcode::origin, 100, 100));
  ASSERT_EQ(dev.calls.size(), 2u);
  EXPECT_EQ(dev.calls[1], (Call{1023, 779, 3}));
}

TEST_F(InterpreterTest, TextTwoCharactersCellAdvance) {
  Interpreter ps(postscript_config, dev);
  const TextHeader h{0, 600, 600};
  run(ps, rec(opcode::text, 84, 2), h, "--");
  // '-' is 04 A4: a move to (0, 4) and a draw to (4, 4) on the grid; one
  // unit is 0.14 * 84 = 11.76 record units.
  EXPECT_EQ(dev.calls, (std::vector<Call>{
                           {600, 600, 3},
                           {600, 647, 3}, {647, 647, 2}, {670, 600, 3},  // first cell
                           {670, 647, 3}, {717, 647, 2}, {740, 600, 3},  // second cell
                       }));
  EXPECT_EQ(ps.state().pen_x, 740);  // trunc(70.56 + 670)
  EXPECT_EQ(ps.state().pen_y, 600);

  // A continued text starts where the last one ended.
  dev.calls.clear();
  PlotRecord cont = rec(opcode::text | opcode::continue_flag, 84, 1);
  run(ps, cont, TextHeader{0, 0, 0}, "-");
  EXPECT_EQ(dev.calls.front(), (Call{740, 600, 3}));
  EXPECT_EQ(dev.calls[1], (Call{740, 647, 3}));
  // A continued text that starts lowered starts 2 units (23) below that.
  dev.calls.clear();
  PlotRecord lowered = rec(opcode::text | opcode::continue_flag, 84, 2);
  run(ps, lowered, TextHeader{0, 0, 0}, "\x0a-");
  EXPECT_EQ(dev.calls.front(), (Call{810, 577, 3}));
  // Turned by 90 degrees, lowered is to the right: 23 along x.
  dev.calls.clear();
  Interpreter turned(postscript_config, dev);
  run(turned, rec(opcode::move, 1000, 1000));
  run(turned, lowered, TextHeader{90, 0, 0}, "\x0a-");
  EXPECT_EQ(dev.calls[1], (Call{1023, 1000, 3}));
}

TEST_F(InterpreterTest, TextStrokesOfALetterOnTheTerminal) {
  Interpreter tek(tektronix_config, dev);
  // 'L' at (1000, 1000), height 100 (a unit of 14): 20 80 87.
  run(tek, rec(opcode::text, 100, 1), TextHeader{0, 1000, 1000}, "L");
  // 1000 -> 227, 1056 -> 240, 1098 -> 249, 1084 -> 246, 1084 (advance).
  EXPECT_EQ(dev.calls, (std::vector<Call>{{227, 227, 3},
                                          {240, 227, 3},
                                          {227, 227, 2},
                                          {227, 249, 2},
                                          {246, 227, 3}}));
}

// Texts and markers turned by a quarter, a half and three quarters: at 90
// degrees a text runs up the page, at 180 leftwards, at 270 (and -90)
// downwards, and a marker turns with it.  'L' (20 80 87) and marker 6, the
// arrow pointing up (18 9E 83 B3 9E), at (1000, 1000), height 100 (a grid
// unit of 14, a cell of 84), on the page.
struct Turn {
  std::int16_t angle;
  std::vector<Call> letter;  // start, three strokes, the next cell
  std::vector<Call> arrow;   // the centre, five strokes, back to the centre
};

class TurnedTexts : public InterpreterTest, public ::testing::WithParamInterface<Turn> {};

TEST_P(TurnedTexts, RunAndPointTheirWay) {
  const Turn& t = GetParam();
  Interpreter ps(postscript_config, dev);
  run(ps, rec(opcode::text, 100, 1), TextHeader{t.angle, 1000, 1000}, "L");
  EXPECT_EQ(dev.calls, t.letter);
  dev.calls.clear();
  run(ps, rec(opcode::marker, 100, 6), TextHeader{t.angle, 1000, 1000});
  EXPECT_EQ(dev.calls, t.arrow);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, TurnedTexts,
    ::testing::Values(
        Turn{0,
             {{1000, 1000, 3}, {1056, 1000, 3}, {1000, 1000, 2}, {1000, 1098, 2}, {1084, 1000, 3}},
             {{1000, 1000, 3}, {1000, 958, 3}, {1000, 1042, 2}, {958, 1000, 2}, {1042, 1000, 2},
              {1000, 1042, 2}, {1000, 1000, 3}}},
        Turn{90,
             {{1000, 1000, 3}, {1000, 1056, 3}, {1000, 1000, 2}, {902, 1000, 2}, {1000, 1084, 3}},
             {{1000, 1000, 3}, {1042, 1000, 3}, {958, 1000, 2}, {1000, 958, 2}, {1000, 1042, 2},
              {958, 1000, 2}, {1000, 1000, 3}}},
        Turn{180,
             {{1000, 1000, 3}, {944, 1000, 3}, {1000, 1000, 2}, {1000, 902, 2}, {916, 1000, 3}},
             {{1000, 1000, 3}, {1000, 1042, 3}, {1000, 958, 2}, {1042, 1000, 2}, {958, 1000, 2},
              {1000, 958, 2}, {1000, 1000, 3}}},
        Turn{270,
             {{1000, 1000, 3}, {1000, 944, 3}, {1000, 1000, 2}, {1098, 1000, 2}, {1000, 916, 3}},
             {{1000, 1000, 3}, {958, 1000, 3}, {1042, 1000, 2}, {1000, 1042, 2}, {1000, 958, 2},
              {1042, 1000, 2}, {1000, 1000, 3}}},
        Turn{-90,
             {{1000, 1000, 3}, {1000, 944, 3}, {1000, 1000, 2}, {1098, 1000, 2}, {1000, 916, 3}},
             {{1000, 1000, 3}, {958, 1000, 3}, {1042, 1000, 2}, {1000, 1042, 2}, {1000, 958, 2},
              {1042, 1000, 2}, {1000, 1000, 3}}},
        Turn{-180,
             {{1000, 1000, 3}, {944, 1000, 3}, {1000, 1000, 2}, {1000, 902, 2}, {916, 1000, 3}},
             {{1000, 1000, 3}, {1000, 1042, 3}, {1000, 958, 2}, {1042, 1000, 2}, {958, 1000, 2},
              {1000, 958, 2}, {1000, 1000, 3}}}),
    [](const ::testing::TestParamInfo<Turn>& i) {
      return (i.param.angle < 0 ? "minus" : "") + std::to_string(std::abs(i.param.angle));
    });

TEST_F(InterpreterTest, CountZeroOnlyMovesAndControlCodesAreNotDrawn) {
  Interpreter ps(postscript_config, dev);
  run(ps, rec(opcode::text, 84, 0), TextHeader{0, 300, 400}, "ABC");
  EXPECT_EQ(dev.calls, (std::vector<Call>{{300, 400, 3}}));

  dev.calls.clear();
  // H, backspace, underscore: the underscore stands under the H and the
  // next character in the cell after the H.
  run(ps, rec(opcode::text, 100, 4), TextHeader{0, 1000, 1000}, "H\x08_-");
  // H's legs end on the baseline at x 1000 and 1056; the underscore A0 is
  // a draw from the cell origin (1000) to (1056, 1000).
  EXPECT_NE(std::find(dev.calls.begin(), dev.calls.end(), Call{1056, 1000, 2}), dev.calls.end());
  EXPECT_EQ(ps.state().pen_x, 1000 + 2 * 84);
}

// A count beyond the characters the record carries draws those there are.
TEST_F(InterpreterTest, CountBeyondTheCharactersDrawsThoseThere) {
  Interpreter ps(postscript_config, dev);
  run(ps, rec(opcode::text, 100, 5), TextHeader{0, 0, 0}, "--");
  EXPECT_EQ(ps.state().pen_x, 2 * 84);
  EXPECT_EQ(dev.calls.size(), 1u + 2u * 3u);
}

TEST_F(InterpreterTest, OutOfRangeCharactersStillAdvance) {
  Interpreter ps(postscript_config, dev);
  run(ps, rec(opcode::text, 100, 3), TextHeader{0, 0, 0}, std::string("\x7f\x01\xff", 3));
  // Code 1 is no control code: three empty cells.
  EXPECT_EQ(dev.calls, (std::vector<Call>{{0, 0, 3}, {84, 0, 3}, {168, 0, 3}, {252, 0, 3}}));
}

TEST_F(InterpreterTest, GreekAndLevelsOnThePage) {
  Interpreter ps(postscript_config, dev);
  // Code 9, then the digit 3: the plus marker as a character, placed on
  // the marker grid's lower left corner at the character origin.
  run(ps, rec(opcode::text, 100, 2), TextHeader{0, 1000, 1000}, "\x09" "3");
  EXPECT_EQ(dev.calls, (std::vector<Call>{{1000, 1000, 3},
                                          {1042, 1000, 3},
                                          {1042, 1084, 2},
                                          {1000, 1042, 3},
                                          {1084, 1042, 2},
                                          {1084, 1000, 3}}));
}

TEST_F(InterpreterTest, FontSwitchesDrawAGreekAlphaBetweenTwoLatinA) {
  Interpreter ps(postscript_config, dev);
  // H = 100: a grid unit of 14, cells of 84.
  run(ps, rec(opcode::text, 100, 5), TextHeader{0, 0, 1000}, "a\x09" "a\x09" "a");
  // Start, then per character its strokes and the move to the next cell:
  // Latin a has 11 strokes, the Greek alpha 8.
  ASSERT_EQ(dev.calls.size(), 1u + 12u + 9u + 12u);
  // Latin a begins 0C (move to (1, 4)), alpha 24 (move to (4, 4)).
  EXPECT_EQ(dev.calls[1], (Call{14, 1056, 3}));
  EXPECT_EQ(dev.calls[13], (Call{84 + 56, 1056, 3}));
  EXPECT_EQ(dev.calls[22], (Call{168 + 14, 1056, 3}));
  EXPECT_EQ(dev.calls.back(), (Call{252, 1000, 3}));
}

TEST_F(InterpreterTest, PostScriptRaisedCharacterAtThreeQuartersWidth) {
  std::vector<std::int32_t> widths;
  class WidthRecorder : public DeviceCalls {
   public:
    explicit WidthRecorder(std::vector<std::int32_t>& w) : w_(w) {}
    void device_call(std::int32_t, std::int32_t, std::int32_t code) override {
      if (code == 12) w_.push_back(plot_penwidth);
    }
    std::vector<std::int32_t>& w_;
  } rec_widths(widths);
  Interpreter ps2(postscript_config, rec_widths);
  plot_penwidth = 0;
  // Raised for the a, back to normal for the b.
  ps2.interpret(rec(opcode::text, 84, 5), TextHeader{0, 600, 600},
                std::string_view("\x0b\x0b" "a" "\x0b" "b"));
  EXPECT_EQ(widths, (std::vector<std::int32_t>{15, 20}));
  EXPECT_EQ(plot_penwidth, 20);

  // The terminal draws level text at full width: no width calls at all.
  Interpreter tek(tektronix_config, dev);
  run(tek, rec(opcode::text, 84, 2), TextHeader{0, 600, 600}, "\x0a" "a");
  for (const Call& c : dev.calls) EXPECT_NE(c.code, 12);
}

TEST_F(InterpreterTest, MarkersStrokeByStrokeAndJoined) {
  Interpreter ps(postscript_config, dev);
  // Marker 4 (cross: 00 B6 06 B0) at (1000, 1000), height 100: strokes at
  // (x - 3, y - 3) * 14.
  run(ps, rec(opcode::marker, 100, 4), TextHeader{0, 1000, 1000});
  EXPECT_EQ(dev.calls, (std::vector<Call>{{1000, 1000, 3},
                                          {958, 958, 3},
                                          {1042, 1042, 2},
                                          {958, 1042, 3},
                                          {1042, 958, 2},
                                          {1000, 1000, 3}}));
  // Continued: no move, centred on the pen.
  dev.calls.clear();
  run(ps, rec(opcode::marker | opcode::continue_flag, 100, 13), TextHeader{0, 0, 0});
  EXPECT_EQ(dev.calls, (std::vector<Call>{{1000, 958, 3}, {1000, 1042, 2}, {1000, 1000, 3}}));
  // A marker number without a symbol: only the joins.
  dev.calls.clear();
  run(ps, rec(opcode::marker_joined, 100, 14), TextHeader{0, 2000, 2000});
  EXPECT_EQ(dev.calls, (std::vector<Call>{{2000, 2000, 2}, {2000, 2000, 3}}));
}

TEST_F(InterpreterTest, JoinedMarkerOutsideDrawsToTheEdgeButNotItsStrokes) {
  Interpreter tek(tektronix_config, dev);
  run(tek, rec(opcode::move, 1000, 1000));
  run(tek, rec(opcode::marker_joined, 100, 3), TextHeader{0, 5000, 1000});
  // The join goes to the clamped point; the plus strokes: the pen-up ones
  // are moves to the edge, the pen-down ones (outside) are dropped.
  EXPECT_EQ(dev.calls, (std::vector<Call>{{227, 227, 3},
                                          {1023, 227, 2},
                                          {1023, 217, 3},
                                          {1023, 227, 3},
                                          {1023, 227, 3}}));
}

struct ControlCase {
  const DeviceConfig* config;
  std::uint8_t op;
  std::vector<Call> calls;
};

TEST_F(InterpreterTest, AttributeTablesPerDevice) {
  const ControlCase cases[] = {
      {&tektronix_config, opcode::end_of_picture, {{0, 0, 0}, {0, 0, 4}}},
      {&saoimage_config, opcode::end_of_picture, {{0, 0, 0}}},
      {&postscript_config, opcode::end_of_picture, {}},
      {&tektronix_config, opcode::line_style, {{0, 0, 5}}},
      {&saoimage_config, opcode::line_style, {}},
      {&postscript_config, opcode::line_style, {{0, 0, 5}}},
      {&tektronix_config, opcode::colour, {{0, 0, 6}}},
      {&saoimage_config, opcode::colour, {{0, 0, 6}}},
      {&postscript_config, opcode::colour, {}},
      {&tektronix_config, opcode::data_level, {{0, 0, 8}}},
      {&saoimage_config, opcode::data_level, {{0, 0, 8}}},
      {&postscript_config, opcode::data_level, {{0, 0, 8}}},
      {&tektronix_config, opcode::point_plot, {{0, 0, 1}}},
      {&saoimage_config, opcode::point_plot, {{0, 0, 1}}},
      {&postscript_config, opcode::point_plot, {{0, 0, 1}}},
      {&tektronix_config, opcode::pen7, {{0, 0, 7}}},
      {&saoimage_config, opcode::pen7, {}},
      {&postscript_config, opcode::pen7, {}},
      {&tektronix_config, opcode::pen10, {{0, 0, 10}}},
      {&saoimage_config, opcode::pen10, {}},
      {&postscript_config, opcode::pen10, {{0, 0, 10}}},
      {&tektronix_config, opcode::pen9, {{0, 0, 9}}},
      {&saoimage_config, opcode::pen9, {{0, 0, 9}}},
      {&postscript_config, opcode::pen9, {{0, 0, 9}}},
      {&tektronix_config, opcode::fill_style, {{0, 0, 11}}},
      {&saoimage_config, opcode::fill_style, {}},
      {&postscript_config, opcode::fill_style, {}},
      {&tektronix_config, opcode::pen_width, {{0, 0, 12}}},
      {&saoimage_config, opcode::pen_width, {}},
      {&postscript_config, opcode::pen_width, {{0, 0, 12}}},
      {&tektronix_config, opcode::pen13, {}},
      {&saoimage_config, opcode::pen13, {{0, 0, 13}}},
      {&saoimage_config, opcode::pen14, {{0, 0, 14}}},
      {&saoimage_config, opcode::pen15, {{0, 0, 15}}},
      {&postscript_config, opcode::pen15, {}},
      {&tektronix_config, opcode::pen18, {{0, 0, 18}}},
      {&saoimage_config, opcode::pen18, {}},
      {&postscript_config, opcode::pen18, {}},
      {&tektronix_config, opcode::background, {}},
      {&saoimage_config, opcode::background, {{0, 0, 19}}},
      {&postscript_config, opcode::background, {}},
      {&tektronix_config, opcode::new_pen, {}},
      {&postscript_config, 23, {}},
      {&postscript_config, 127, {}},
      {&tektronix_config, opcode::end_of_page, {}},
      {&saoimage_config, opcode::end_of_page, {}},
      {&postscript_config, opcode::end_of_page, {{0, 0, 15}, {0, 0, 4}}},
  };
  for (const ControlCase& c : cases) {
    Recorder r;
    Interpreter in(*c.config, r);
    in.interpret(rec(c.op, 7, 9), TextHeader{}, {});
    EXPECT_EQ(r.calls, c.calls) << c.config->name << " opcode " << int(c.op);
  }
}

TEST_F(InterpreterTest, AttributeRecordsStoreTheirValues) {
  Recorder r;
  Interpreter tek(tektronix_config, r);
  tek.interpret(rec(opcode::line_style, 3, 99), {}, {});
  tek.interpret(rec32(opcode::colour, 0xFF8000), {}, {});
  tek.interpret(rec(opcode::data_level, -2, 0), {}, {});  // sign-extended
  tek.interpret(rec(opcode::fill_style, 174, 0), {}, {});
  tek.interpret(rec(opcode::pen_width, 36, 0), {}, {});
  EXPECT_EQ(plot_linestyle, 3);
  EXPECT_EQ(plot_color.foreground, 0xFF8000);
  EXPECT_EQ(plot_datalevel, -2);
  EXPECT_EQ(plot_fillstyle, 174);
  EXPECT_EQ(plot_penwidth, 36);

  // The terminal leaves the background alone; the display takes it.
  tek.interpret(rec32(opcode::background, 0x123456), {}, {});
  EXPECT_EQ(plot_color.background, 0);
  Interpreter sao(saoimage_config, r);
  sao.interpret(rec32(opcode::background, 0x123456), {}, {});
  EXPECT_EQ(plot_color.background, 0x123456);

  // PostScript scales the pen width by the transform's scale; the end
  // record goes to the device's end hook.
  Interpreter ps(postscript_config, r);
  ps.interpret(rec(opcode::pen_width, 30, 0), {}, {}, Transform{0, 0, 1.5f, 1.0f, 0.0f});
  EXPECT_EQ(plot_penwidth, 45);
  ps.interpret(rec(opcode::end_of_stream), {}, {});
  EXPECT_EQ(r.ends, 1);
}

TEST_F(InterpreterTest, TransformOffsetsScaleAndRotation) {
  Interpreter ps(postscript_config, dev);
  // Rotated by 90 degrees: (x, y) -> (-y, x), then clipped.
  ps.interpret(rec(opcode::move, 1000, 2000), {}, {}, Transform{0, 0, 1.0f, 0.0f, 1.0f});
  EXPECT_EQ(dev.calls.back(), (Call{0, 1000, 3}));
  ps.interpret(rec(opcode::move, 1000, 2000), {}, {}, Transform{100, 200, 2.0f, 1.0f, 0.0f});
  EXPECT_EQ(dev.calls.back(), (Call{1900, 3800, 3}));
}

// PostScript device points against the conversion written out step by
// step (scale and origin, the transform, rounding to nearest with halves
// away from zero, NaN to 0, then the window), for the router's identity
// and for transforms that depart from it in one value each, with scales
// and positions that are not finite or beyond the integers.
TEST_F(InterpreterTest, PostScriptPointsOfEveryTransformAsComputedStepByStep) {
  const auto reference = [](float x, float y, float scale, std::int16_t ox, std::int16_t oy,
                            const Transform& t) {
    const float px = x * scale + static_cast<float>(ox);
    const float py = y * scale + static_cast<float>(oy);
    const float dx = (px * t.scale - static_cast<float>(t.xoff)) * 1.0f;
    const float dy = (py * t.scale - static_cast<float>(t.yoff)) * 1.0f;
    const auto nearest = [](float v) -> std::int32_t {
      const double d = static_cast<double>(v);
      if (std::isnan(d)) return 0;
      const double r = std::round(d);
      if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
      if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
      return static_cast<std::int32_t>(r);
    };
    const std::int32_t ix = nearest(dx * t.cosa - dy * t.sina);
    const std::int32_t iy = nearest(dx * t.sina + dy * t.cosa);
    const bool inside = ix >= 0 && ix <= 6600 && iy >= 0 && iy <= 5100;
    return DevicePoint{std::clamp(ix, 0, 6600), std::clamp(iy, 0, 5100), inside};
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Transform transforms[] = {
      {},
      {0, 0, 1.0f, 1.0f, -0.0f},
      {0, 0, 2.0f, 1.0f, 0.0f},
      {0, 0, 0.5f, 1.0f, 0.0f},
      {3, 0, 1.0f, 1.0f, 0.0f},
      {0, -4, 1.0f, 1.0f, 0.0f},
      {0, 0, 1.0f, 0.0f, 1.0f},
      {0, 0, 1.0f, 1.0f, 0.25f},
      {0, 0, 1.0f, 0.5f, 0.0f},
      {0, 0, 1.0f, -1.0f, 0.0f},
  };
  const float scales[] = {1.0f, 0.5f, 3.0f, -1.0f, 1.0000001f, inf, -inf, nan};
  const std::int16_t origins[] = {0, 7};
  const std::pair<float, float> positions[] = {
      {0.0f, 0.0f},       {0.5f, 1.5f},       {-0.5f, 2.5f},     {100.49f, 200.51f},
      {6600.4f, 5100.4f}, {6600.5f, 5100.5f}, {-3.0f, 17.0f},    {17.0f, -3.0f},
      {32767.0f, 1.0f},   {1e9f, -1e9f},      {1e30f, 5.0f},     {5.0f, -1e30f},
      {-0.0f, 0.25f},     {inf, 1.0f},        {1.0f, nan}};
  Interpreter ps(postscript_config, dev);
  for (const float scale : scales) {
    for (const std::int16_t origin : origins) {
      ps.reset();
      run(ps, scale_rec(scale));
      if (origin != 0) run(ps, rec(opcode::origin, origin, origin));
      ASSERT_EQ(ps.state().origin_x, origin == 0 ? 0 : ps.state().origin_x);
      const std::int16_t ox = ps.state().origin_x;
      const std::int16_t oy = ps.state().origin_y;
      for (const Transform& t : transforms) {
        for (const auto& [x, y] : positions) {
          const DevicePoint want = reference(x, y, ps.state().scale, ox, oy, t);
          const DevicePoint got = ps.device_point(x, y, t);
          EXPECT_EQ(got.x, want.x) << x << ", " << y << " scale " << scale << " origin " << ox
                                   << " transform " << t.scale << " " << t.xoff << " " << t.yoff
                                   << " " << t.cosa << " " << t.sina;
          EXPECT_EQ(got.y, want.y) << x << ", " << y << " scale " << scale << " origin " << ox;
          EXPECT_EQ(got.inside, want.inside) << x << ", " << y << " scale " << scale;
        }
      }
    }
  }
}

TEST(Limit, ClampsAndReports) {
  struct Case {
    std::int32_t x, y, ex, ey, inside;
  };
  const Case cases[] = {
      {5, 5, 5, 5, 1},     {0, 0, 0, 0, 1},       {10, 20, 10, 20, 1}, {-1, 5, 0, 5, 0},
      {11, 5, 10, 5, 0},   {5, -7, 5, 0, 0},      {5, 21, 5, 20, 0},   {-5, 99, 0, 20, 0},
  };
  for (const Case& c : cases) {
    std::int32_t x = c.x, y = c.y, inside = -1;
    limit(x, 10, y, 20, inside);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
    EXPECT_EQ(inside, c.inside);
  }
}

}  // namespace
}  // namespace plot
