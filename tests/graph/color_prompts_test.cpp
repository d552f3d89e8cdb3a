/*
 * Tests the colour and fill-style prompts by queuing typed answer lines, calling the prompt
 * routines and checking both the values returned and the text written to the memory terminal. The
 * fixture's colour helper starts each call from a known colour, so a refused answer shows up as
 * that colour left unchanged.
 */
#include "graph/color_prompts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "draw_fixture.hpp"
#include "support/key_buffer.hpp"

namespace {

class ColourPrompts : public graph_test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    support::strkey("");  // no preset answers
  }
  // The start value 0x123456 differs from every accepted answer here, so a result equal to it
  // means the answer was refused.
  std::int32_t colour(const std::string& answer, std::int32_t start = 0x123456) {
    type(answer + "\n");
    std::int32_t ic = start;
    graph::color_input(ic, "COLOR=", "Enter the color (singlet or triplet):");
    return ic;
  }
};

TEST_F(ColourPrompts, OneValueOrATriplet) {
  EXPECT_EQ(colour("16711680"), 16711680);
  const std::string asked = terminal();
  EXPECT_NE(asked.find("Enter the color (singlet or triplet):"), std::string::npos) << asked;
  EXPECT_NE(asked.find("COLOR="), std::string::npos);
  // A triplet packs as R*65536 + G*256 + B: 255*65536 + 0 + 0 = 16711680, the same value as the
  // singlet above.
  EXPECT_EQ(colour("255,0,0"), 16711680);
  EXPECT_EQ(colour("0 128 255"), 0x0080FF);
  EXPECT_EQ(colour("7"), 7);  // after a triplet: only the one value counts
}

TEST_F(ColourPrompts, TwoValuesAreRefusedAndTheColourKept) {
  EXPECT_EQ(colour("1,2"), 0x123456);
  EXPECT_NE(terminal().find(" ERROR:  Wrong number of entries in color_input"),
            std::string::npos);
}

TEST_F(ColourPrompts, TripletComponentsOutOfRangeAreReported) {
  colour("300,0,0");
  EXPECT_NE(terminal().find("8-bit colors are too large"), std::string::npos);
}

TEST_F(ColourPrompts, FillStylesReplaceTheLowByteOnly) {
  // The first style carries 14 in its bits above the low byte; only the low byte 3 is replaced,
  // giving 14*65536 + 7.
  std::array<std::int32_t, 2> ish{14 * 65536 + 3, 5};
  std::array<std::int32_t, 2> work{};
  type("7 8\n");
  graph::xyplot_f(work, 2, ish);
  EXPECT_EQ(ish, (std::array<std::int32_t, 2>{14 * 65536 + 7, 8}));
  const std::string asked = terminal();
  EXPECT_NE(asked.find("Enter the fill style for each plot:  (default = previous)"),
            std::string::npos);
  EXPECT_NE(asked.find("FILL_STYLE="), std::string::npos);

  type("\n");  // the defaults shown are the current styles: kept
  graph::xyplot_f(work, 2, ish);
  EXPECT_EQ(ish, (std::array<std::int32_t, 2>{14 * 65536 + 7, 8}));
  EXPECT_EQ(terminal(),
            " Enter the fill style for each plot:  (default = previous)\n"
            " FILL_STYLE=          7\n"
            "          8\n");
}

TEST_F(ColourPrompts, FewerStylesThanCurvesKeepTheOthers) {
  // One typed style replaces only the first curve's low byte; 0x4105 and 9 stay as they were.
  std::array<std::int32_t, 3> ish{14 * 65536 + 3, 0x4105, 9};
  std::array<std::int32_t, 3> work{};
  type("6\n");
  graph::xyplot_f(work, 3, ish);
  EXPECT_EQ(ish, (std::array<std::int32_t, 3>{14 * 65536 + 6, 0x4105, 9}));
}

TEST_F(ColourPrompts, StylesBeyondTheByteWrapWithoutOverflow) {
  std::array<std::int32_t, 2> ish{std::numeric_limits<std::int32_t>::max(), 0x100};
  std::array<std::int32_t, 2> work{};
  type("2147483647 300\n");
  graph::xyplot_f(work, 2, ish);
  // Clearing the low byte of 0x7FFFFFFF leaves 0x7FFFFF00; adding the typed 0x7FFFFFFF in unsigned
  // arithmetic wraps instead of overflowing a signed int.
  EXPECT_EQ(ish[0], static_cast<std::int32_t>(0x7FFFFF00u + 0x7FFFFFFFu));
  // 0x100 has a zero low byte, so the typed 300 is added whole, giving 556.
  EXPECT_EQ(ish[1], 0x100 + 300);  // reaches the higher bits, as typed
}

}  // namespace
