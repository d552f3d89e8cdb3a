// The display cursor and the graphics commands.
#include "display/cursor_and_graphics.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "display/packets.hpp"
#include "display/state.hpp"
#include "tests/display/display_fixture.hpp"

namespace {

using display::saofacts_integer2;
using display::saofacts_integer4;
using display_testing::cursor_reply;
using display_testing::Packet;
using namespace std::string_literals;

class Cursor : public display_testing::DisplayLink {
 protected:
  void SetUp() override {
    DisplayLink::SetUp();
    saofacts_integer4.configuration = 1;
    saofacts_integer2.frame_width = 512;
    saofacts_integer2.frame_height = 512;
    open_display();
  }
  // Display map k at frame column x0, bottom frame row y1, nx by ny.
  static void place(int k, int x0, int y1, int nx, int ny, int xorg = 0, int yorg = 0) {
    const auto i = static_cast<std::size_t>(k - 1);
    saofacts_integer2.x0[i] = static_cast<std::int16_t>(x0);
    saofacts_integer2.y1[i] = static_cast<std::int16_t>(y1);
    saofacts_integer2.nx[i] = static_cast<std::int16_t>(nx);
    saofacts_integer2.ny[i] = static_cast<std::int16_t>(ny);
    saofacts_integer4.xorg[i][0] = xorg;
    saofacts_integer4.yorg[i][0] = yorg;
  }
};

TEST_F(Cursor, AKeyOnAMapGivesItsPixelPosition) {
  place(1, 206, 305, 100, 100, 10, 20);
  saofacts_integer2.current_map = 1;
  reply(cursor_reply(7.0f, 8.0f, "q", 3.7f, -4.2f, 250.5f, 300.25f));
  display::CursorRead c;
  display::sao_curn(c, 1);
  EXPECT_EQ(c.key, 'q');
  EXPECT_EQ(c.map, 1);
  EXPECT_EQ(c.ix, 3);
  EXPECT_EQ(c.iy, -4);
  EXPECT_FLOAT_EQ(c.fx, 250.5f);
  EXPECT_FLOAT_EQ(c.fy, 300.25f);
  EXPECT_FLOAT_EQ(c.px, 250.5f - 206.0f + 10.0f);
  EXPECT_FLOAT_EQ(c.py, 305.0f - 300.25f + 1.0f + 20.0f);
  EXPECT_EQ(screen(), "");

  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].header, display::frame_select_header());
  EXPECT_EQ(p[0].body, std::string(6, '\0'));
  EXPECT_EQ(p[1].header, display::cursor_request_header());
  EXPECT_EQ(p[1].body, "");
}

TEST_F(Cursor, OverlappingMapsGiveTheHigherNumberUpToTheCurrentMap) {
  place(1, 0, 511, 512, 512);
  place(2, 100, 300, 50, 50);
  place(3, 100, 300, 50, 50);
  saofacts_integer2.current_map = 2;  // map 3 is not looked at
  reply(cursor_reply(0, 0, "\\015", 0, 0, 120.0f, 280.0f));
  display::CursorRead c;
  display::sao_curn(c, 1);
  EXPECT_EQ(c.key, 13);
  EXPECT_EQ(c.map, 2);
  EXPECT_FLOAT_EQ(c.px, 20.0f);
  EXPECT_FLOAT_EQ(c.py, 21.0f);

  reply(cursor_reply(0, 0, "\\015", 0, 0, 99.0f, 280.0f));
  display::sao_curn(c, 1);
  EXPECT_EQ(c.map, 1);
}

TEST_F(Cursor, AMapOneColumnWideIsHitOnlyOnItsColumnAndRows) {
  place(1, 200, 300, 1, 3, 10, 20);  // column 200, rows 298 to 300
  saofacts_integer2.current_map = 1;
  struct Case {
    float x, y;
    std::int32_t map;
  };
  const std::array<Case, 7> cases = {{{200.0f, 299.0f, 1},
                                      {200.0f, 298.0f, 1},
                                      {200.0f, 300.0f, 1},
                                      {199.0f, 299.0f, 0},
                                      {201.0f, 299.0f, 0},
                                      {200.0f, 297.0f, 0},
                                      {200.0f, 301.0f, 0}}};
  for (const Case& k : cases) {
    reply(cursor_reply(0, 0, "x", 0, 0, k.x, k.y));
    display::CursorRead c;
    display::sao_curn(c, 1);
    EXPECT_EQ(c.map, k.map) << k.x << ", " << k.y;
    if (k.map == 1) {
      EXPECT_FLOAT_EQ(c.px, 10.0f) << k.y;  // the map's only column
      EXPECT_FLOAT_EQ(c.py, 300.0f - k.y + 1.0f + 20.0f);
      EXPECT_EQ(screen(), "");
    } else {
      EXPECT_EQ(screen(), " Cursor not in a map\n") << k.x << ", " << k.y;
    }
  }
}

TEST_F(Cursor, OutsideEveryMapIsReportedOnlyWhenAsked) {
  place(1, 206, 305, 100, 100);
  saofacts_integer2.current_map = 1;
  reply(cursor_reply(1.5f, 2.5f, "x", 0, 0, 10.0f, 10.0f));
  display::CursorRead c;
  display::sao_curn(c, 1);
  EXPECT_EQ(c.key, 'x');
  EXPECT_EQ(c.map, 0);
  EXPECT_FLOAT_EQ(c.px, 1.5f);  // the reply's first values
  EXPECT_FLOAT_EQ(c.py, 2.5f);
  EXPECT_EQ(screen(), " Cursor not in a map\n");
  EXPECT_NE(file("fort.7").find(" Cursor not in a map\n"), std::string::npos);

  reply(cursor_reply(1.5f, 2.5f, "x", 0, 0, 10.0f, 10.0f));
  display::sao_curn(c, 0);
  EXPECT_EQ(screen(), "");
  reply(cursor_reply(1.5f, 2.5f, "x", 0, 0, 10.0f, 10.0f));
  display::sao_curn(c, 2);  // any report but 0
  EXPECT_EQ(screen(), " Cursor not in a map\n");
}

// DS9's reply: the position in the frame as an image (x = column + 1,
// y = height - row at a pixel's middle), the key, and no frame position;
// whatever follows its line feed or NUL is not read.
TEST_F(Cursor, RepliesWithoutAFramePositionGiveItFromTheImagePosition) {
  place(1, 206, 305, 100, 100, 10, 20);
  saofacts_integer2.current_map = 1;
  saofacts_integer2.frame_width = 1024;  // rows count from the height alone
  // Bytes after the reply's end that would read as a frame position.
  const std::string stale = cursor_reply(0, 0, "a", 0, 0, 250.0f, 250.0f);
  struct Case {
    std::string reply;
    std::int32_t key, map;
    float fx, fy, px, py;
  };
  const Case cases[] = {
      // Frame column 206, row 305 (the map's first pixel), key Return.
      {"   207.000    207.000 100 \\015 \n" + stale, 13, 1, 206.5f, 305.5f, 10.5f, 20.5f},
      {"   207.000    207.000 100 \\015 " + std::string(1, '\0') + stale, 13, 1, 206.5f, 305.5f,
       10.5f, 20.5f},
      // Frame column 305, row 206 (its last), key "a", a pointer off the middle.
      {"   306.250    306.250 100 a \n" + stale, 'a', 1, 305.75f, 206.25f, 109.75f, 119.75f},
      // Frame row 305.999, the map's bottom edge, from a y of three decimals
      // in its own columns (without its last digit it would be row 306).
      {"   207.000    206.501 100 a \n" + stale, 'a', 1, 206.5f, 512.5f - 206.501f, 10.5f,
       305.0f - (512.5f - 206.501f) + 1.0f + 20.0f},
      // Just beside the map on either side, and DS9's "0 0" outside the image.
      {"   206.000    207.000 100 a \n" + stale, 'a', 0, 205.5f, 305.5f, 206.0f, 207.0f},
      {"   307.000    207.000 100 a \n" + stale, 'a', 0, 306.5f, 305.5f, 307.0f, 207.0f},
      {"     0.000      0.000 100 q \n", 'q', 0, -0.5f, 512.5f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    reply(c.reply);
    display::CursorRead r;
    display::sao_curn(r, 0);
    EXPECT_EQ(r.key, c.key) << c.reply;
    EXPECT_EQ(r.map, c.map) << c.reply;
    EXPECT_FLOAT_EQ(r.fx, c.fx) << c.reply;
    EXPECT_FLOAT_EQ(r.fy, c.fy) << c.reply;
    EXPECT_FLOAT_EQ(r.px, c.px) << c.reply;
    EXPECT_FLOAT_EQ(r.py, c.py) << c.reply;
    EXPECT_FALSE(r.ended);
  }
  EXPECT_EQ(screen(), "");
}

// A position just before frame column 0 or row 0 lies outside the frame,
// not in a map that starts there.
TEST_F(Cursor, APositionBeforeTheFrameIsInNoMap) {
  place(1, 0, 511, 512, 512);
  saofacts_integer2.current_map = 1;
  for (const char* r : {"     0.300    256.000 100 a \n", "   256.000    512.700 100 a \n"}) {
    reply(r);
    display::CursorRead c;
    display::sao_curn(c, 0);
    EXPECT_EQ(c.map, 0) << r;
  }
}

// "EOF" (DS9's answer once a client broke off a cursor wait) ends the cursor
// input as "q", with one message and no "Bad ASCII code".
TEST_F(Cursor, AnEofReplyEndsTheCursorInputAsQ) {
  place(1, 0, 511, 512, 512);
  saofacts_integer2.current_map = 1;
  display::CursorRead c;
  for (const std::string& eof : {"EOF\n"s, "EOF"s, "EOF\0\0 1 2 3"s}) {
    reply(eof);
    display::sao_curn(c, 1);
    EXPECT_EQ(c.key, 'q');
    EXPECT_TRUE(c.ended);
    EXPECT_EQ(c.map, 0);
    EXPECT_EQ(screen(), " SAOimage ended the cursor input (EOF)\n");
  }
  reply(cursor_reply(0, 0, "a", 0, 0, 5.0f, 5.0f));  // a reply after it is read as ever
  display::sao_curn(c, 1);
  EXPECT_EQ(c.key, 'a');
  EXPECT_FALSE(c.ended);
}

// A control character or a blank in the key column is no typed key.
TEST_F(Cursor, ABadKeyIsReportedAndGivesKey0) {
  place(1, 0, 511, 512, 512);
  saofacts_integer2.current_map = 1;
  for (const char* key : {"\x07", " "}) {
    reply(cursor_reply(0, 0, key, 0, 0, 5.0f, 5.0f));
    display::CursorRead c;
    c.key = 'q';
    display::sao_curn(c, 0);
    EXPECT_EQ(c.key, 0) << int(key[0]);
    EXPECT_EQ(c.map, 1);
    EXPECT_EQ(screen(), " ERROR:  Bad ASCII code in SAO_CURN\n");
  }
  // An escape whose digits are not all octal is no key either.
  for (const char* key : {"\\018", "\\091"}) {
    reply(cursor_reply(0, 0, key, 0, 0, 5.0f, 5.0f));
    display::CursorRead c;
    display::sao_curn(c, 0);
    EXPECT_EQ(c.key, 0) << key;
    EXPECT_EQ(screen(), " ERROR:  Bad ASCII code in SAO_CURN\n");
  }
}

TEST_F(Cursor, ADisplayThatHasGoneGivesTheEndKeyAndNoStaleBytes) {
  place(1, 0, 511, 512, 512);
  saofacts_integer2.current_map = 1;
  reply(cursor_reply(0, 0, "q", 0, 0, 100.0f, 100.0f));
  display::CursorRead c;
  display::sao_curn(c, 0);
  ASSERT_EQ(c.key, 'q');
  ASSERT_EQ(c.map, 1);

  hang_up();
  ::testing::internal::CaptureStderr();
  display::sao_curn(c, 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.key, display::end_key);
  EXPECT_EQ(c.map, 0);
  EXPECT_FLOAT_EQ(c.fx, 100.0f);  // positions unchanged
  EXPECT_FLOAT_EQ(c.px, 100.0f);
  EXPECT_NE(err.find("(si_read) can't read"), std::string::npos);
  EXPECT_EQ(screen(), "");

  display::si_close_namedpipe();  // no pipes at all: the same at once
  display::sao_curn(c, 0);
  EXPECT_EQ(c.key, display::end_key);
}

class Graphics : public Cursor {};

TEST_F(Graphics, CommandTextsAndThe1280Code) {
  const std::array<float, 3> extra = {1.5f, -2.0f, 1000.125f};
  display::sao_draw(1, 1024, 5, 10.0f, 20.0f, 0, 3.0f, 3.0f, 0.0f, extra, 0);
  display::sao_draw(1, 1024, 5, 10.0f, 20.0f, 0, 3.0f, 4.0f, 0.0f, extra, -1);
  display::sao_draw(2, 1024, 5, 10.0f, 20.0f, 0, 3.0f, 4.0f, 0.0f, extra, 3);
  display::sao_draw(2, 1024, 5, 10.0f, 20.0f, 0, 3.0f, 4.0f, 0.0f, extra, 1);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[3].header, display::graphics_header(77));  // one value
  EXPECT_EQ(p[0].header, display::graphics_header(67));
  EXPECT_EQ(p[0].body, " 1 1024        5    10.000    20.000     3.000     3.000     0.000 ");
  EXPECT_EQ(p[1].body, " 1 1280        5    10.000    20.000     3.000     4.000     0.000 ");
  EXPECT_EQ(p[2].header, display::graphics_header(97));
  EXPECT_EQ(p[2].body,
            " 2 1024        5    10.000    20.000     3.000     4.000     0.000     1.500    -2.000"
            "  1000.125 ");
}

TEST_F(Graphics, PointsMoveFromTheirMapToTheCurrentOne) {
  place(1, 10, 400, 100, 100, 1, 2);
  place(2, 200, 300, 50, 50, 5, 7);
  saofacts_integer2.current_map = 1;
  display::sao_draw(3, 512, 0, 4.0f, 6.0f, 2, 0, 0, 0, {}, 0);  // from map 2
  display::sao_draw(3, 512, 0, 4.0f, 6.0f, 1, 0, 0, 0, {}, 0);  // the current map: unchanged
  display::sao_draw(3, 512, 0, 4.0f, 6.0f, 0, 0, 0, 0, {}, 0);  // the erase's map 0: unchanged
  display::sao_vect(1, 0xFF0000, 4.0f, 6.0f, 5.0f, 7.0f, 2);
  display::sao_draw(3, 512, 0, 4.0f, 6.0f, 17, 0, 0, 0, {}, 0);  // refused
  display::sao_vect(1, 0, 4.0f, 6.0f, 5.0f, 7.0f, -1);           // refused
  const std::string shown = screen();
  EXPECT_NE(shown.find(" ERROR:  Display map 17 does not exist (maps are 1 to 16)"), std::string::npos);
  EXPECT_NE(shown.find(" ERROR:  Display map -1 does not exist"), std::string::npos);

  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 4u);
  // X' = 4 - 5 + 1 + 200 - 10 = 190; Y' = 6 - 7 + 2 - 300 + 400 = 101.
  EXPECT_EQ(p[0].body.substr(17, 20), "  190.000   101.000 ");
  EXPECT_EQ(p[1].body.substr(17, 20), "    4.000     6.000 ");
  EXPECT_EQ(p[2].body.substr(17, 20), "    4.000     6.000 ");
  EXPECT_EQ(p[3].header, display::graphics_header(67));
  EXPECT_EQ(p[3].body, " 1   0  16711680   190.000   101.000   191.000   102.000       0.0 ");
}

TEST_F(Graphics, EraseShowVectorsAndCaption) {
  display::sao_erase_cursor(0);
  display::sao_erase_cursor(7);  // repeats the last kind
  display::sao_erase_cursor(1);
  display::sao_display_vect();
  place(1, 206, 305, 100, 100);
  saofacts_integer2.current_map = 1;
  display::ch_tvfacts.names[0] = std::string(50, 'n');
  display::saofacts_real4.low[0] = 1.0f;
  display::saofacts_real4.high[0] = 200.0f;
  display::saocaption();

  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].body, " 0  256      201     1.000     1.000     1.000     1.000     0.000 ");
  EXPECT_EQ(p[1].body, p[0].body);
  EXPECT_EQ(p[2].body, "10  256      201     1.000     1.000     1.000     1.000     0.000 ");
  EXPECT_EQ(p[3].header, display::graphics_header(67));
  EXPECT_EQ(p[3].body, " 5   0        0        1.0     0.000       1.0   511.000       0.0 ");
  EXPECT_EQ(p[4].header, display::image_wcs_header(40, 1));
  EXPECT_EQ(p[4].body, std::string(40, 'n') +
                           "\n1. 0. 0. -1.  -204.5   306.5  0.10000E+01  0.20000E+03 1\n\0"s);
}

}  // namespace
