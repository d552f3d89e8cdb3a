// imtool packets: checksums, the header of every kind, the body texts and
// the cursor reply, byte for byte.
#include "display/packets.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <numeric>
#include <string>

#include "tests/display/display_fixture.hpp"
#include "tests/support/test_session.hpp"

namespace {

using display::Header;
using namespace std::string_literals;

// The 16 bytes a header must be sent as: its words in the host's order.
std::array<std::uint8_t, 16> host_bytes(const Header& words) {
  // bit_cast copies the words' object representation, so the expected header becomes the same
  // host-order bytes that header_bytes must produce.
  return std::bit_cast<std::array<std::uint8_t, 16>>(words);
}

TEST(Checksum, MakesTheWordsAddUpTo65535) {
  Header zero{};
  // imtoolchecksum sets word 3 so that the eight words sum to 65535 modulo 65536; for an all-zero
  // header that makes word 3 65535.
  display::imtoolchecksum(zero);
  EXPECT_EQ(zero[3], 65535);

  Header full{0xFFFF, 0, 0, 1234, 0, 0, 0, 0};  // the other seven words add up to 65535
  display::imtoolchecksum(full);
  // The old value 1234 of word 3 plays no part, because the other seven words already sum to
  // 65535.
  EXPECT_EQ(full[3], 0);

  Header any{0x7200, 0xE000, 1, 77, 0x8000, 0x81F0, 1, 0xFF};
  display::imtoolchecksum(any);
  EXPECT_EQ(display_testing::word_sum(any), 0xFFFF);
}

struct KindCase {
  const char* name;
  Header made;
  Header expected;  // tid, thingct, subunit, checksum, x, y, z, t
};

TEST(PacketHeaders, EveryKindByteForByte) {
  // Turns a negative count into its 16-bit two's complement word, so -3 becomes 0xFFFD.
  const auto neg = [](int v) { return static_cast<std::uint16_t>(v); };
  const KindCase cases[] = {
      {"frame select", display::frame_select_header(),
       {0x0100, neg(-3), 12, 0x7EF3, 0x8000, 0, 0, 3}},
      {"frame WCS, configuration 9", display::frame_wcs_header(9),
       {0x4000, neg(-51), 17, 0xC018, 0, 0, 1, 8}},
      {"image WCS, name of 3", display::image_wcs_header(3, 1),
       {0x4000, neg(-62), 17, 0xC02B, 0, 0, 1, 0}},
      {"colour table select 2304", display::colour_table_header(2304),
       {0x0100, neg(-3), 2, 0xF600, 0, 0, 2304, 0}},
      {"lookup table", display::lookup_table_header(),
       {0x4000, neg(-7239), 2, 0xDC45, 0, 0, 0xFFFF, 0}},
      {"erase, configuration 1", display::frame_erase_header(1),
       {0x2200, neg(-1), 5, 0xDCFB, 0x8000, 0x8000, 1, 0x00FF}},
      {"erase, configuration 13", display::frame_erase_header(13),
       {0x220C, neg(-1), 5, 0xDCEF, 0x8000, 0x8000, 1, 0x00FF}},
      {"pixel block of 16 rows of 512", display::pixel_block_header(8192, 496),
       {0x7200, neg(-8192), 1, 0xAB0E, 0x8000, 0x8000 | 496, 1, 0x00FF}},
      {"pixel row of 100 at 206, 305", display::pixel_row_header(100, 206, 305),
       {0x7200, neg(-100), 1, 0x8B63, 0x8000 | 206, 0x8000 | 305, 1, 0x00FF}},
      {"cursor request", display::cursor_request_header(),
       {0x8000, neg(-160), 0x8010, 0x008E, 0, 0, 1, 0}},
      {"graphics, 67 bytes", display::graphics_header(67),
       {0x4000, neg(-67), 13, 0xC034, 0, 0, 1, 0}},
      {"graphics, 97 bytes", display::graphics_header(97),
       {0x4000, neg(-97), 13, 0xC052, 0, 0, 1, 0}},
  };
  for (const KindCase& c : cases) {
    // Each header must be sent as exactly its 16 host-order bytes, and its words must sum to
    // 0xFFFF.
    EXPECT_EQ(display::header_bytes(c.made), host_bytes(c.expected)) << c.name;
    EXPECT_EQ(display_testing::word_sum(c.made), 0xFFFF) << c.name;
  }
}

TEST(WcsText, EmptyFrameCarriesTheFrameHeight) {
  const std::string text = display::frame_wcs_text(880);
  EXPECT_EQ(text, "         \n1. 0. 0. -1.    1.5   880.5   1. 200. 1\n\0"s);
  // The 51 bytes include the trailing NUL.
  EXPECT_EQ(text.size(), 51u);
}

TEST(WcsText, NamedImage) {
  const std::string name = "abc" + std::string(77, ' ');
  // wcs_name_length drops trailing blanks. An all-blank name still counts as length 1, never 0.
  const std::size_t l = display::wcs_name_length(name);
  EXPECT_EQ(l, 3u);
  const std::string text = display::image_wcs_text(name.substr(0, l), 1.5f, 512.5f, 1.0f, 200.0f);
  // The position fields are fixed-point, and zmin + step and zmax + step are given in E form. Here
  // the text is 62 bytes including the NUL.
  EXPECT_EQ(text, "abc\n1. 0. 0. -1.     1.5   512.5  0.10000E+01  0.20000E+03 1\n\0"s);
  EXPECT_EQ(text.size(), 62u);
  EXPECT_EQ(display::image_wcs_text("m", -99.5f, 0.5f, -1.5e-3f, 0.0f),
            "m\n1. 0. 0. -1.   -99.5     0.5 -0.15000E-02  0.00000E+00 1\n\0"s);
  EXPECT_EQ(display::wcs_name_length(std::string(80, ' ')), 1u);
  EXPECT_EQ(display::wcs_name_length("x"), 1u);
}

TEST(LookupTableText, ThreeSectionsOfPositionsAndIntensities) {
  std::array<std::int32_t, 200> red{}, green{}, blue{};
  red.fill(255);
  std::iota(green.begin(), green.end(), 0);
  // Each section is the count 200, a 0 and 1.0000, followed by 200 position and intensity pairs,
  // where positions go in steps of 1/199 and intensities are the value over 255.
  const std::string text = display::lookup_table_text(red, green, blue);
  ASSERT_EQ(text.size(), 7239u);
  // In the red section the second pair is position 0.005 with intensity 1.000. In the green
  // section it is 0.005 with 1/255 = 0.004.
  EXPECT_EQ(text.substr(0, 13 + 24), " 200 0 1.0000 0.000 1.000 0.005 1.000");
  EXPECT_EQ(text.substr(2413 - 12, 12), " 1.000 1.000");
  EXPECT_EQ(text.substr(2413, 13 + 24), " 200 0 1.0000 0.000 0.000 0.005 0.004");
  EXPECT_EQ(text.substr(2 * 2413 - 12, 12), " 1.000 0.780");
  EXPECT_EQ(text.substr(2 * 2413, 13 + 12), " 200 0 1.0000 0.000 0.000");
  // Blue is all 0, so the lookup text ends with intensity 0.000.
  EXPECT_EQ(text.substr(7239 - 12), " 1.000 0.000");
}

TEST(GraphicsText, FieldsInTheirColumns) {
  display::GraphicsText t;
  t.integer(1, 2).integer(1280, 4).integer(201, 8);
  t.real(10.0f).real(-20.25f).real(1.0f).real(2.0f).real(0.0f);
  EXPECT_EQ(t.text(), " 1 1280      201    10.000   -20.250     1.000     2.000     0.000 ");
  // These 67 bytes are the graphics body that graphics_header(67) announces.
  EXPECT_EQ(t.text().size(), 67u);
}

struct ReplyCase {
  const char* name;
  std::string reply;
  int shift_before;
  std::int32_t key;
  bool key_ok;
  int shift_after;
  float frame_x, frame_y;
  bool frame_ok;
  float value3;
  // A case that leaves value4 out expects 0.
  float value4 = 0.0f;
};

class CursorReplyParse : public support_testing::DialogueSession {};

TEST_F(CursorReplyParse, KeysFieldsAndShortReplies) {
  using display_testing::cursor_reply;
  const ReplyCase cases[] = {
      {"q and a blank", cursor_reply(1.5f, 2.5f, "q", 3.9f, 4.0f, 100.0f, 200.0f), 3, 113, true, 0,
       100.0f, 200.0f, true, 3.9f, 4.0f},
      {"Return as an octal escape", cursor_reply(1.0f, 2.0f, "\\015", -7.5f, 0.0f, 12.0f, 34.0f), 0,
       13, true, 3, 12.0f, 34.0f, true, -7.5f},
      {"\\177: the first digit is not used", cursor_reply(0, 0, "\\177", 0, 0, 5.0f, 6.0f), 0, 63,
       true, 3, 5.0f, 6.0f, true, 0.0f},
      {"a control character as the key", cursor_reply(0, 0, "\x01", 0, 0, 5.0f, 6.0f), 0, 0, false,
       0, 5.0f, 6.0f, true, 0.0f},
      {"a malformed escape keeps the last shift",
       cursor_reply(0, 0, "\\0x9", 0, 0, 5.0f, 6.0f), 3, 0, false, 3, 5.0f, 6.0f, true, 0.0f},
      {"no frame position (as DS9 answers)", "     1.500      1.500 wcs \\015\n", 0, 13, true, 3,
       0.0f, 0.0f, false, 0.0f},
      {"cut in the frame row", cursor_reply(0, 0, "q", 0, 0, 5.0f, 6.0f).substr(0, 66), 0, 113,
       true, 0, 5.0f, 0.0f, false, 0.0f},
      {"a frame field that is no number",
       cursor_reply(0, 0, "q", 0, 0, 5.0f, 6.0f).replace(55, 3, "abc"), 0, 113, true, 0, 0.0f, 6.0f,
       false, 0.0f},
      {"nothing but a line feed", "\n", 0, 0, false, 0, 0.0f, 0.0f, false, 0.0f},
      {"cut after the fourth value",
       cursor_reply(0, 0, "q", 1.25f, -12.345f, 5.0f, 6.0f).substr(0, 49), 0, 113, true, 0, 0.0f,
       0.0f, false, 1.25f, -12.345f},
  };
  for (const ReplyCase& c : cases) {
    int shift = c.shift_before;
    const display::CursorReply r = display::parse_cursor_reply(c.reply, shift);
    EXPECT_EQ(r.key, c.key) << c.name;
    EXPECT_EQ(r.key_ok, c.key_ok) << c.name;
    EXPECT_EQ(shift, c.shift_after) << c.name;
    EXPECT_FLOAT_EQ(r.frame_x, c.frame_x) << c.name;
    EXPECT_FLOAT_EQ(r.frame_y, c.frame_y) << c.name;
    EXPECT_EQ(r.frame_ok, c.frame_ok) << c.name;
    EXPECT_FLOAT_EQ(r.value3, c.value3) << c.name;
    EXPECT_FLOAT_EQ(r.value4, c.value4) << c.name;
    // Every case expects the Bad ASCII message exactly when its key is refused.
    const bool reported = screen().find(" ERROR:  Bad ASCII code in SAO_CURN") != std::string::npos;
    EXPECT_EQ(reported, !c.key_ok) << c.name;
  }
}

}  // namespace
