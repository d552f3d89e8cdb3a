// The plot record byte image, conversions to record units and the file
// payload layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "plot/record.hpp"

namespace {

using plot::PlotRecord;

TEST(RecordUnits, SixHundredTimesInchesRoundedHalvesAwayFromZero) {
  struct Case {
    float inches;
    std::int16_t units;
  };
  const Case cases[] = {
      {1.0f, 600},       {2.0f, 1200},        {-0.0025f, -2},  // -1.5 -> -2
      {0.0025f, 2},      {0.14f, 84},         {0.1f, 60},
      {-50.0f, -30000},  {54.6f, 32760},
      {60.0f, static_cast<std::int16_t>(36000 - 65536)},  // beyond 54.6 in: wraps
  };
  for (const auto& c : cases) {
    const auto u = plot::to_record_units(c.inches);
    // ASSERT stops at the first case without a value, so the empty optional is never dereferenced
    // on the next line.
    ASSERT_TRUE(u.has_value()) << c.inches;
    EXPECT_EQ(*u, c.units) << c.inches;
  }
}

// 1.0e7 inches would be 6e9 units, which is beyond a 32-bit integer, while 60 inches in the test
// above still gives a wrapped value. Infinities, NaN and these huge inputs must give an empty
// optional, not a wrapped one. Angles round the same way: 89.5 gives 90 and -0.5 gives -1.
TEST(RecordUnits, NonFiniteOrHugeValuesGiveNoPoint) {
  for (const float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1.0e7f, -1.0e7f, 3.0e38f}) {
    EXPECT_FALSE(plot::to_record_units(v).has_value()) << v;
  }
  EXPECT_FALSE(plot::to_header_angle(std::numeric_limits<float>::quiet_NaN()).has_value());
  EXPECT_EQ(plot::to_header_angle(89.5f), 90);
  EXPECT_EQ(plot::to_header_angle(-0.5f), -1);
}

// Header angles at the edges of the 32-bit integers and at halves: the
// nearest whole number, halves away from zero, kept in 16 bits; nothing
// where the nearest whole number is not a 32-bit integer.
TEST(RecordUnits, AnglesAtTheEdgesOfTheIntegers) {
  // Floats just below 2^31 are 128 apart, so the next float down is 2147483520, which still fits
  // in 32 bits. Below -2^31 the spacing is 256, so the next float down is -2147483904, which does
  // not fit.
  const float below_top = std::nextafter(2147483648.0f, 0.0f);  // 2^31 - 128
  const float below_bottom = std::nextafter(-2147483648.0f, -3e9f);
  // 0.49999997 is the largest float below one half and must give 0, not 1. 1e-45 is a subnormal
  // and gives 0. 2^31 is one past the largest 32-bit integer and gives nothing, while -2^31 is
  // exactly the smallest and is kept.
  const struct {
    float degrees;
    std::optional<std::int32_t> nearest;
  } cases[] = {
      {2.5f, 3},
      {-2.5f, -3},
      {0.49999997f, 0},
      {-0.49999997f, 0},
      {1e-45f, 0},
      {32767.5f, 32768},
      {-32768.5f, -32769},
      {8388607.5f, 8388608},
      {below_top, 2147483520},
      {2147483648.0f, std::nullopt},
      {-2147483648.0f, std::numeric_limits<std::int32_t>::min()},
      {below_bottom, std::nullopt},
      {std::numeric_limits<float>::infinity(), std::nullopt},
      {-std::numeric_limits<float>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = plot::to_header_angle(c.degrees);
    ASSERT_EQ(got.has_value(), c.nearest.has_value()) << c.degrees;
    if (c.nearest) {
      // The expected whole number is cut to its low 16 bits before the comparison: 32768 becomes
      // -32768, -32769 becomes 32767, and 2147483520 (0x7FFFFF80) becomes 0xFF80, that is -128.
      EXPECT_EQ(*got, static_cast<std::int16_t>(static_cast<std::uint16_t>(*c.nearest)))
          << c.degrees;
    }
  }
}

// The bytes hold the opcode, then each field with its most significant byte first: 600 is 0x0258,
// 1200 is 0x04B0, and -2 as a 16-bit word is 0xFFFE. The float setter writes the bits of 1.45f,
// 0x3FB9999A, across all four data bytes and overwrites both words. An opcode of 4 + 128 reports a
// continuation with base opcode 4.
TEST(PlotRecordBytes, FieldsAreBigEndianInMemory) {
  PlotRecord r;
  r.set_opcode(3);
  r.set_word1(600);
  r.set_word2(1200);
  EXPECT_EQ(r.bytes, (std::array<std::uint8_t, 5>{0x03, 0x02, 0x58, 0x04, 0xB0}));
  r.set_word1(-2);
  EXPECT_EQ(r.bytes[1], 0xFF);
  EXPECT_EQ(r.bytes[2], 0xFE);
  EXPECT_EQ(r.word1(), -2);
  r.set_float_value(1.45f);
  EXPECT_EQ(r.int_value(), 0x3FB9999A);
  EXPECT_EQ(r.bytes[1], 0x3F);
  EXPECT_EQ(r.bytes[4], 0x9A);
  EXPECT_FLOAT_EQ(r.float_value(), 1.45f);
  r.set_opcode(4 + 128);
  EXPECT_TRUE(r.continues());
  EXPECT_EQ(r.base_opcode(), 4);
}

// The data bytes are the same for every opcode. Only the opcode decides whether they are reversed
// as two 16-bit fields or as one 32-bit value. Opcodes 132, 136 and 137 are 4, 8 and 9 with 128
// added, and they keep the two-field layout.
TEST(PlotRecordBytes, FilePayloadByteOrderFollowsTheOpcode) {
  // Two 16-bit fields, each low byte first.
  for (const std::uint8_t op : {2, 3, 4, 7, 8, 9, 11, 13, 18, 19, 132, 136, 137}) {
    PlotRecord r;
    r.bytes = {op, 0x02, 0x58, 0x04, 0xB0};
    const auto p = plot::file_payload(r);
    EXPECT_EQ(p, (std::array<std::byte, 5>{std::byte{op}, std::byte{0x58}, std::byte{0x02},
                                           std::byte{0xB0}, std::byte{0x04}}))
        << int(op);
  }
  // One 32-bit value, low byte first.
  for (const std::uint8_t op : {0, 1, 5, 6, 10, 12, 14, 15, 16, 17, 20, 21, 22, 25, 26}) {
    PlotRecord r;
    r.bytes = {op, 0x3F, 0xB9, 0x99, 0x9A};
    const auto p = plot::file_payload(r);
    EXPECT_EQ(p, (std::array<std::byte, 5>{std::byte{op}, std::byte{0x9A}, std::byte{0x99},
                                           std::byte{0xB9}, std::byte{0x3F}}))
        << int(op);
  }
}

// The angle -90 is 0xFFA6 and is written A6 FF, then come 600 and 1200 low byte first, then the
// characters unchanged. An empty text leaves only the six field bytes.
TEST(PlotRecordBytes, HeaderPayloadIsLittleEndianFieldsThenCharacters) {
  const plot::TextHeader h{-90, 600, 1200};
  const char text[] = {'A', 'B'};
  const auto p = plot::header_payload(h, text);
  const std::vector<std::byte> want{std::byte{0xA6}, std::byte{0xFF}, std::byte{0x58},
                                    std::byte{0x02}, std::byte{0xB0}, std::byte{0x04},
                                    std::byte{'A'},  std::byte{'B'}};
  EXPECT_EQ(p, want);
  EXPECT_EQ(plot::header_payload(h, {}).size(), 6u);
}

// Each pair is a pen code and its expected opcode. The pen codes in the second list have no opcode
// and must give an empty optional.
TEST(PenTable, OpcodesOfThePenCodes) {
  const std::pair<int, int> table[] = {{9999, 0}, {999, 1},  {1, 14},  {4, 10},  {5, 11},
                                       {6, 12},   {7, 15},   {8, 13},  {9, 17},  {10, 16},
                                       {11, 18},  {12, 19},  {13, 20}, {14, 21}, {15, 22},
                                       {18, 25},  {19, 26}};
  for (const auto& [pen, op] : table) {
    const auto got = plot::opcode_of_pen(pen);
    ASSERT_TRUE(got.has_value()) << pen;
    EXPECT_EQ(*got, op) << pen;
  }
  for (const int pen : {0, 16, 17, 20, 100, -1, -4, 998}) {
    EXPECT_FALSE(plot::opcode_of_pen(pen).has_value()) << pen;
  }
}

}  // namespace
