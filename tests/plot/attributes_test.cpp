// The attribute setters and the colour triplet routine.
#include <gtest/gtest.h>

#include "plot/attributes.hpp"
#include "plot/primitives.hpp"
#include "plot_fixture.hpp"

namespace {

using plot_test::bytes_of;
using plot_test::RecordTap;
using Bytes = std::vector<std::uint8_t>;

class Attributes : public plot_test::PlotFixture {};

TEST_F(Attributes, SettersStoreTheValueAndSendTheirPen) {
  RecordTap tap;
  plot::plot(1.0f, 2.0f, 3);
  plot::colormode(16711680);
  plot::colormode_background(0x00FF00);
  plot::penmode(30);
  plot::vectmode(7);
  plot::fillmode(-7);
  EXPECT_EQ(plot::plot_color.foreground, 16711680);
  EXPECT_EQ(plot::plot_color.background, 0x00FF00);
  EXPECT_EQ(plot::plot_penwidth, 30);
  EXPECT_EQ(plot::plot_linestyle, 7);
  EXPECT_EQ(plot::plot_fillstyle, -7);
  // Each setter stores its value in the global and also sends a record, so the plot call and the
  // five setters leave six records.
  ASSERT_EQ(tap.records.size(), 6u);
  // The first byte of each record is the opcode (11 for the line style, as the next test reads
  // back). The two colour records then hold 0xFF0000 = 16711680 and 0x00FF00 in four bytes, high
  // byte first. The other setters hold word1 in the next two bytes, so 30 is 0x001E and -7 is
  // 0xFFF9.
  EXPECT_EQ(bytes_of(tap.records[1].record), (Bytes{0x0C, 0x00, 0xFF, 0x00, 0x00}));
  EXPECT_EQ(bytes_of(tap.records[2].record), (Bytes{0x1A, 0x00, 0x00, 0xFF, 0x00}));
  EXPECT_EQ(bytes_of(tap.records[3].record), (Bytes{0x13, 0x00, 0x1E, 0xFF, 0x00}));
  EXPECT_EQ(bytes_of(tap.records[4].record), (Bytes{0x0B, 0x00, 0x07, 0xFF, 0x00}));
  EXPECT_EQ(bytes_of(tap.records[5].record), (Bytes{0x12, 0xFF, 0xF9, 0xFF, 0x00}));
  float x = 1, y = 1, f = 0;
  plot::vwhere(x, y, f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_TRUE(terminal().empty());
}

TEST_F(Attributes, IllegalLineStyleFallsBackToZero) {
  RecordTap tap;
  // Both ends of the range fail alike: 16 is one past the largest style accepted (15, below) and
  // -1 is below zero. Setting 5 first makes the fall back to 0 visible, and the refused call still
  // sends a record, which carries 0.
  for (const int bad : {16, -1}) {
    plot::vectmode(5);
    plot::vectmode(bad);
    EXPECT_EQ(plot::plot_linestyle, 0);
    EXPECT_EQ(tap.records.back().record.opcode(), 11);
    EXPECT_EQ(tap.records.back().record.word1(), 0);
    EXPECT_EQ(terminal(), " Illegal value in call to VECTMODE\n");
  }
  plot::vectmode(15);
  EXPECT_EQ(plot::plot_linestyle, 15);
  EXPECT_TRUE(terminal().empty());
}

TEST_F(Attributes, IllegalFillStyleKeepsThePreviousOne) {
  RecordTap tap;
  // 174 is the largest fill style accepted, and -7 in the first test the lowest. 175 and -8 are
  // refused and keep 174, yet each still sends a record carrying the kept value, so three records
  // in all.
  plot::fillmode(174);
  EXPECT_EQ(plot::plot_fillstyle, 174);
  plot::fillmode(175);
  EXPECT_EQ(plot::plot_fillstyle, 174);
  EXPECT_EQ(tap.records.back().record.word1(), 174);
  EXPECT_EQ(terminal(), " Illegal value in call to FILLMODE\n");
  plot::fillmode(-8);
  EXPECT_EQ(plot::plot_fillstyle, 174);
  EXPECT_EQ(tap.records.size(), 3u);
}

TEST_F(Attributes, ColourTriplets) {
  // Key 0 splits a colour into 8-bit parts: 16744448 is 0xFF8000, which gives 255, 128 and 0.
  std::int32_t ic = 16744448, r = -1, g = -1, b = -1;
  plot::color_24_triplet(ic, r, g, b, 0);
  EXPECT_EQ((std::array{r, g, b}), (std::array{255, 128, 0}));
  ic = 33488896;  // bits above 24 ignored
  // 33488896 is 0x1FF0000; only its low 24 bits count, so red comes out as 255.
  plot::color_24_triplet(ic, r, g, b, 0);
  EXPECT_EQ((std::array{r, g, b}), (std::array{255, 0, 0}));
  ic = -1;
  // -1 has every bit set, so each part is 255.
  plot::color_24_triplet(ic, r, g, b, 0);
  EXPECT_EQ((std::array{r, g, b}), (std::array{255, 255, 255}));
  EXPECT_TRUE(terminal().empty());

  // Key 1 packs the parts as r * 65536 + g * 256 + b.
  r = 1, g = 2, b = 3;
  plot::color_24_triplet(ic, r, g, b, 1);
  EXPECT_EQ(ic, 0x010203);
  EXPECT_TRUE(terminal().empty());

  // A part out of range is reported but still packed unclipped: 256 * 65536 = 16777216.
  r = 256, g = 0, b = 0;
  plot::color_24_triplet(ic, r, g, b, 1);
  EXPECT_EQ(ic, 16777216);
  EXPECT_EQ(terminal(), " ERROR:  8-bit colors are too large\n");

  r = 300, g = -1, b = 0;
  // 300 * 65536 - 1 * 256 + 0 = 19660544, with the message for the part over 255 printed before
  // the one for the negative part.
  plot::color_24_triplet(ic, r, g, b, 1);
  EXPECT_EQ(ic, 19660544);
  EXPECT_EQ(terminal(),
            " ERROR:  8-bit colors are too large\n ERROR:  8-bit colors were negative\n");

  ic = 5, r = 6, g = 7, b = 8;
  // Any other key changes none of the four arguments and prints an error.
  plot::color_24_triplet(ic, r, g, b, 2);
  EXPECT_EQ((std::array{ic, r, g, b}), (std::array{5, 6, 7, 8}));
  EXPECT_EQ(terminal(), " ERROR:  Wrong value for KEY in color_24_triplet\n");

  r = 100000, g = 100000, b = 0;  // wraps in 32 bits, no overflow trap
  plot::color_24_triplet(ic, r, g, b, 1);
  // 6579200000 wraps modulo 2^32 to -2010734592.
  EXPECT_EQ(ic, static_cast<std::int32_t>(100000u * 65536u + 100000u * 256u));
}

}  // namespace
