// Pen primitives: the records of plot, factor, newpen, symbol and number,
// the kept bytes of each family's buffer and the remembered target units.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/attributes.hpp"
#include "plot/primitives.hpp"
#include "plot_fixture.hpp"

namespace {

using plot_test::bytes_of;
using plot_test::RecordTap;
using Bytes = std::vector<std::uint8_t>;

class Primitives : public plot_test::PlotFixture {};

TEST_F(Primitives, MoveAndDrawRecords) {
  RecordTap tap;
  plot::plot(1.0f, 2.0f, 3);
  plot::plot(-0.0025f, 0.0f, 2);
  ASSERT_EQ(tap.records.size(), 2u);
  EXPECT_EQ(bytes_of(tap.records[0].record), (Bytes{0x03, 0x02, 0x58, 0x04, 0xB0}));
  EXPECT_EQ(bytes_of(tap.records[1].record), (Bytes{0x02, 0xFF, 0xFE, 0x00, 0x00}));
  for (const auto& c : tap.records) {
    EXPECT_FALSE(c.has_header);
    EXPECT_EQ(c.unit, 79);
  }
}

// A negative pen sends its move or draw, then an opcode 7 record with the same coordinates. For
// example, 0.5 inch becomes 300 (0x012C) in the second pair.
TEST_F(Primitives, NegativePensAlsoSetTheOrigin) {
  RecordTap tap;
  plot::plot(1.0f, 1.0f, -3);
  plot::plot(0.5f, 1.0f, -2);
  ASSERT_EQ(tap.records.size(), 4u);
  EXPECT_EQ(bytes_of(tap.records[0].record), (Bytes{0x03, 0x02, 0x58, 0x02, 0x58}));
  EXPECT_EQ(bytes_of(tap.records[1].record), (Bytes{0x07, 0x02, 0x58, 0x02, 0x58}));
  EXPECT_EQ(bytes_of(tap.records[2].record), (Bytes{0x02, 0x01, 0x2C, 0x02, 0x58}));
  EXPECT_EQ(bytes_of(tap.records[3].record), (Bytes{0x07, 0x01, 0x2C, 0x02, 0x58}));
}

// Control pens send only their own opcode. For example, pen 999 sends 1 and pen 9999 sends 0. The
// four data bytes stay as the first draw left them: 600 and 1200.
TEST_F(Primitives, ControlPensKeepTheDataBytesOfThePreviousRecord) {
  RecordTap tap;
  plot::plot(1.0f, 2.0f, 2);
  const std::pair<int, std::uint8_t> kept[] = {{999, 1},  {9999, 0}, {1, 14},  {4, 10},
                                               {7, 15},   {9, 17},   {10, 16}, {13, 20},
                                               {14, 21},  {15, 22},  {18, 25}};
  for (const auto& [pen, op] : kept) plot::plot(5.0f, 5.0f, pen);
  ASSERT_EQ(tap.records.size(), 1u + std::size(kept));
  for (std::size_t i = 0; i < std::size(kept); ++i) {
    EXPECT_EQ(bytes_of(tap.records[i + 1].record), (Bytes{kept[i].second, 0x02, 0x58, 0x04, 0xB0}))
        << "pen " << kept[i].first;
  }
}

// Each attribute pen puts its value in the first word and keeps the second word from the move. For
// example, fill style 174 becomes 0x00AE and the datalevel -2 becomes 0xFFFE. The colour pens 6
// and 19 instead fill all four data bytes with the whole 32-bit colour.
TEST_F(Primitives, AttributePensCarryTheCurrentValues) {
  RecordTap tap;
  plot::plot(1.0f, 2.0f, 3);
  plot::plot_linestyle = 3;
  plot::plot(0.0f, 0.0f, 5);  // bytes 3-4 kept from the move
  EXPECT_EQ(bytes_of(tap.records.back().record), (Bytes{0x0B, 0x00, 0x03, 0x04, 0xB0}));
  plot::plot_datalevel = -2;
  plot::plot(0.0f, 0.0f, 8);
  EXPECT_EQ(bytes_of(tap.records.back().record), (Bytes{0x0D, 0xFF, 0xFE, 0x04, 0xB0}));
  plot::plot_fillstyle = 174;
  plot::plot(0.0f, 0.0f, 11);
  EXPECT_EQ(bytes_of(tap.records.back().record), (Bytes{0x12, 0x00, 0xAE, 0x04, 0xB0}));
  plot::plot_penwidth = 0x12345;  // low 16 bits
  plot::plot(0.0f, 0.0f, 12);
  EXPECT_EQ(bytes_of(tap.records.back().record), (Bytes{0x13, 0x23, 0x45, 0x04, 0xB0}));
  plot::plot_color.foreground = 0xFF0000;
  plot::plot(0.0f, 0.0f, 6);
  EXPECT_EQ(bytes_of(tap.records.back().record), (Bytes{0x0C, 0x00, 0xFF, 0x00, 0x00}));
  plot::plot_color.background = 0x01020304;
  plot::plot(0.0f, 0.0f, 19);
  EXPECT_EQ(bytes_of(tap.records.back().record), (Bytes{0x1A, 0x01, 0x02, 0x03, 0x04}));
}

// These pens send no record, yet vwhere still reports their point as the last position.
TEST_F(Primitives, UnknownPenMakesNoRecordButIsRemembered) {
  RecordTap tap;
  for (const int pen : {0, 16, 17, 20, -1, 12345}) plot::plot(3.5f, 4.5f, pen);
  EXPECT_TRUE(tap.records.empty());
  float x = 0, y = 0, f = 0;
  plot::vwhere(x, y, f);
  EXPECT_EQ(x, 3.5f);
  EXPECT_EQ(y, 4.5f);
  EXPECT_TRUE(terminal().empty());  // the coded message prints nothing
}

// NaN, infinity or a point as far off as 1e9 inches sends no record from plot, symbol or number.
// The 1e9 is still kept as the last x.
TEST_F(Primitives, PointsThatCannotBePlacedDrawNothing) {
  RecordTap tap;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  plot::plot(nan, 1.0f, 2);
  plot::plot(1.0f, inf, 3);
  plot::plot(1.0e9f, 1.0f, -3);
  const char t[] = {'A'};
  plot::symbol(nan, 1.0f, 0.1f, t, 0.0f, 1);
  plot::symbol(1.0f, 1.0f, inf, t, 0.0f, 1);
  plot::symbol(1.0f, 1.0f, 0.1f, t, nan, -1);
  plot::number(1.0f, nan, 0.1f, 1.0, 0.0f, 2);
  EXPECT_TRUE(tap.records.empty());
  float x = 0, y = 0, f = 0;
  plot::vwhere(x, y, f);
  EXPECT_EQ(x, 1.0e9f);  // still remembered as passed
}

// The factor travels as its raw 32-bit float bits: 1.45 is 3F B9 99 9A. newpen (opcode 6) repeats
// those same data bytes.
TEST_F(Primitives, FactorAndNewpen) {
  RecordTap tap;
  plot::factor(1.45f);
  plot::newpen();
  ASSERT_EQ(tap.records.size(), 2u);
  EXPECT_EQ(bytes_of(tap.records[0].record), (Bytes{0x05, 0x3F, 0xB9, 0x99, 0x9A}));
  EXPECT_EQ(bytes_of(tap.records[1].record), (Bytes{0x06, 0x3F, 0xB9, 0x99, 0x9A}));
  EXPECT_EQ(tap.records[1].unit, 79);
  float x = 0, y = 0, f = 0;
  plot::vwhere(x, y, f);
  EXPECT_EQ(f, 1.45f);
}

// newpen uses the unit of the most recent plot-family call. That is 0 before any call, 7 after
// factor_lu and 12 after plot_lu. Records 1 and 3 are the factor and the move themselves.
TEST_F(Primitives, NewpenGoesToTheUnitOfTheLastPlotFamilyCall) {
  RecordTap tap;
  plot::newpen();  // before any call: unit 0
  plot::factor_lu(2.0f, 7);
  plot::newpen();
  plot::plot_lu(0.0f, 0.0f, 3, 12);
  plot::newpen();
  ASSERT_EQ(tap.records.size(), 5u);
  EXPECT_EQ(tap.records[0].unit, 0);
  EXPECT_EQ(tap.records[2].unit, 7);
  EXPECT_EQ(tap.records[4].unit, 12);
}

// A text record holds the height in units (0.14 inch is 84, 0x54) and the character count, with a
// header of angle, x and y. An x of 999 sets the opcode's high bit (0x84) and sends a zeroed
// header.
TEST_F(Primitives, TextRecordsCarryHeaderAndCharacters) {
  RecordTap tap;
  const char ab[] = {'A', 'B'};
  plot::symbol(1.0f, 2.0f, 0.14f, ab, 0.0f, 2);
  plot::symbol(999.0f, 1.0f, 0.14f, ab, 0.0f, 2);
  ASSERT_EQ(tap.records.size(), 2u);
  const auto& t = tap.records[0];
  EXPECT_EQ(bytes_of(t.record), (Bytes{0x04, 0x00, 0x54, 0x00, 0x02}));
  EXPECT_TRUE(t.has_header);
  EXPECT_EQ(t.header, (plot::TextHeader{0, 600, 1200}));
  EXPECT_EQ(t.text, "AB");
  const auto& c = tap.records[1];
  EXPECT_EQ(bytes_of(c.record), (Bytes{0x84, 0x00, 0x54, 0x00, 0x02}));
  EXPECT_EQ(c.header, (plot::TextHeader{0, 0, 0}));
  EXPECT_EQ(c.text, "AB");
}

// With a count of 0, the text is the single character in the word's fourth byte. The count sent is
// 1, the angle 45.4 is truncated to 45, and 0.5 inch becomes 300.
TEST_F(Primitives, TextOfCountZeroIsTheFourthByteOfAWord) {
  RecordTap tap;
  const char word[] = {'\0', '\0', '\0', 'Q'};
  plot::symbol(0.5f, 0.5f, 0.1f, word, 45.4f, 0);
  ASSERT_EQ(tap.records.size(), 1u);
  EXPECT_EQ(bytes_of(tap.records[0].record), (Bytes{0x04, 0x00, 0x3C, 0x00, 0x01}));
  EXPECT_EQ(tap.records[0].text, "Q");
  EXPECT_EQ(tap.records[0].header, (plot::TextHeader{45, 300, 300}));
}

// A negative count draws a marker whose code goes in the second word. Count -1 sends opcode 9 and
// counts below -1 send opcode 8. A y of 999 sets the high bit and zeroes the header, and marker -3
// is sent as 0xFFFD.
TEST_F(Primitives, MarkerSymbols) {
  RecordTap tap;
  const char three[] = {3};
  const char minus[] = {static_cast<char>(-3)};
  plot::symbol(1.0f, 1.0f, 0.1f, three, 0.0f, -1);
  plot::symbol(1.0f, 1.0f, 0.1f, three, 0.0f, -5);
  plot::symbol(1.0f, 999.0f, 0.1f, minus, 0.0f, -2);
  ASSERT_EQ(tap.records.size(), 3u);
  EXPECT_EQ(bytes_of(tap.records[0].record), (Bytes{0x09, 0x00, 0x3C, 0x00, 0x03}));
  EXPECT_EQ(bytes_of(tap.records[1].record), (Bytes{0x08, 0x00, 0x3C, 0x00, 0x03}));
  EXPECT_EQ(bytes_of(tap.records[2].record), (Bytes{0x88, 0x00, 0x3C, 0xFF, 0xFD}));
  for (const auto& r : tap.records) {
    EXPECT_TRUE(r.has_header);
    EXPECT_TRUE(r.text.empty());
  }
  EXPECT_EQ(tap.records[2].header, (plot::TextHeader{0, 0, 0}));
}

// symbol_lu neither moves the remembered plot position nor changes the unit newpen uses. newpen
// still sends 2.0 and 3.0 inches as 0x04B0 and 0x0708.
TEST_F(Primitives, SymbolFamilyDoesNotTouchPlotSaveAndHasItsOwnUnit) {
  RecordTap tap;
  plot::plot(2.0f, 3.0f, 3);
  const char a[] = {'A'};
  plot::symbol_lu(1.0f, 1.0f, 0.1f, a, 0.0f, 1, 7);
  plot::newpen();  // still the plot family's unit
  float x = 0, y = 0, f = 0;
  plot::vwhere(x, y, f);
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(y, 3.0f);
  ASSERT_EQ(tap.records.size(), 3u);
  EXPECT_EQ(tap.records[1].unit, 7);
  EXPECT_EQ(tap.records[2].unit, 79);
  // newpen keeps the plot family's data bytes, not the symbol's.
  EXPECT_EQ(bytes_of(tap.records[2].record), (Bytes{0x06, 0x04, 0xB0, 0x07, 0x08}));
}

// Nothing is sent when there are too few characters: one byte for a count of 2, one byte where a
// count of 0 needs a four-byte word, and no marker code at all.
TEST_F(Primitives, TooShortTextsDrawNothing) {
  RecordTap tap;
  const char one[] = {'A'};
  plot::symbol(1.0f, 1.0f, 0.1f, one, 0.0f, 2);
  plot::symbol(1.0f, 1.0f, 0.1f, one, 0.0f, 0);
  plot::symbol(1.0f, 1.0f, 0.1f, {}, 0.0f, -1);
  EXPECT_TRUE(tap.records.empty());
}

// A negative ndec rounds to an integer and drops digits: 12345 with -3 drops two and gives "123".
// Halves round away from zero, so 2.5 gives "3". Large or tiny values switch to the E form. A
// value with no 32-bit integer, NaN, or more decimals than the field holds all give a field of
// asterisks.
TEST(NumberText, FormsOfTheValue) {
  struct Case {
    double value;
    int ndec;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 2, "0.00"},           {123.456, 0, "123"},        {12345.0, -3, "123"},
      {123.0, -1, "123"},         {-7.5, 0, "-8"},            {2.5, -1, "3"},
      {-1234.567, 2, "-1234.57"}, {12345.0, 2, "12345.00"},   {10010000.0, 1, "0.100E+08"},
      {10009999.0, 1, "10009999.0"}, {0.0005, 2, "0.5000E-03"}, {0.001, 3, "0.001"},
      // the fixed form from 0.0009999 as a 32-bit value, just below: the E form
      {static_cast<double>(0.0009999f), 4, "0.0010"},
      {std::nextafter(static_cast<double>(0.0009999f), 0.0), 4, ".999900E-03"},
      {-0.0005, 2, "-0.5000E-03"}, {-0.0005, 3, "-.50000E-03"}, {1.0e20, 3, "0.10000E+21"}, {123456789.0, 5, "***********"},
      {12345678.9, 3, "0.12346E+08"}, {-2147483648.0, -1, "-2147483648"},
      // No 32-bit nearest integer: the field is too narrow, never a made-up value.
      {99999999999.0, -1, "***********"}, {2147483647.5, 0, "***********"},
      {std::numeric_limits<double>::quiet_NaN(), -1, "***********"},
      {-std::numeric_limits<double>::infinity(), -3, "*********"},
      // More decimals than the field holds: its asterisks, at any count.
      {0.5, 11, "***********"}, {1.0e20, 9, "***********"},
      {1.0e20, std::numeric_limits<int>::max(), "***********"},
      {0.5, std::numeric_limits<int>::max(), "***********"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plot::number_text(c.value, c.ndec), c.text) << c.value << " ndec " << c.ndec;
  }
}

// With ndec 0, the rounded integer is sent first, then a "." as a continuation record with the
// high bit set and a zeroed header.
TEST_F(Primitives, NumberDrawsItsTextAndForNdecZeroAPoint) {
  RecordTap tap;
  plot::number(1.0f, 2.0f, 0.14f, 123.456, 0.0f, 0);
  ASSERT_EQ(tap.records.size(), 2u);
  EXPECT_EQ(bytes_of(tap.records[0].record), (Bytes{0x04, 0x00, 0x54, 0x00, 0x03}));
  EXPECT_EQ(tap.records[0].text, "123");
  EXPECT_EQ(tap.records[0].header, (plot::TextHeader{0, 600, 1200}));
  EXPECT_EQ(bytes_of(tap.records[1].record), (Bytes{0x84, 0x00, 0x54, 0x00, 0x01}));
  EXPECT_EQ(tap.records[1].text, ".");
  EXPECT_EQ(tap.records[1].header, (plot::TextHeader{0, 0, 0}));

  tap.records.clear();
  // number_lu sends both records to its unit and gives them its angle.
  plot::number_lu(1.0f, 2.0f, 0.14f, -7.5, 90.0f, 0, 7);
  ASSERT_EQ(tap.records.size(), 2u);
  EXPECT_EQ(tap.records[0].text, "-8");
  EXPECT_EQ(tap.records[0].unit, 7);
  EXPECT_EQ(tap.records[1].unit, 7);
  EXPECT_EQ(tap.records[1].header.angle, 90);

  tap.records.clear();
  // With ndec -3, 5.0 loses both of its digits, so there is no text and no record.
  plot::number(1.0f, 2.0f, 0.14f, 5.0, 0.0f, -3);  // every digit dropped: nothing drawn
  EXPECT_TRUE(tap.records.empty());
}

}  // namespace
