// The Tektronix terminal driver: byte streams of every terminal kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/tek_driver.hpp"
#include "plot_fixture.hpp"

namespace {

// Builds a string of raw bytes, so expected outputs can hold control characters and bytes above
// 127.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (const int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

using plot_test::addr;

// These are the device codes put in plot_chan.code to choose the terminal kind; code 4 is used as
// a literal.
constexpr int G = 1, G1 = 101, G2 = 201, G3 = 301, G4 = 401, X = 10001, XG = 20001;

class TekDriver : public plot_test::PlotFixture {
 protected:
  // The bytes of one pen command on terminal `code`.
  std::string run(int code, int ix, int iy, int pen) {
    // terminal() is read right after each command, so the result holds only that command's bytes.
    plot::plot_chan.code = code;
    plot::tek(ix, iy, pen);
    return terminal();
  }
};

// For y 200 the bytes are 0x20 + (200 >> 5) = 0x26 and 0x60 + (200 & 31) = 0x68. For x 100 they
// are 0x20 + 3 = 0x23 and 0x40 + 4 = 0x44. The point (1023, 779) gives 0x38, 0x6B, 0x3F, 0x5F the
// same way.
TEST(TekAddress, FourBytesHiYLoYHiXLoX) {
  EXPECT_EQ(addr(100, 200), B({0x26, 0x68, 0x23, 0x44}));
  EXPECT_EQ(addr(300, 400), B({0x2C, 0x70, 0x29, 0x4C}));
  EXPECT_EQ(addr(0, 0), B({0x20, 0x60, 0x20, 0x40}));
  EXPECT_EQ(addr(1023, 779), B({0x38, 0x6B, 0x3F, 0x5F}));
}

// A move only records the beam. The first draw sends 0x1D, then the beam's address and the
// target's; a further draw sends only its target. plot_teksave follows the beam.
TEST_F(TekDriver, MoveThenDrawsOnXterm) {
  EXPECT_EQ(run(X, 100, 200, 3), "");
  EXPECT_EQ(run(X, 300, 400, 2), "\x1D" + addr(100, 200) + addr(300, 400));
  EXPECT_EQ(run(X, 500, 100, 2), addr(500, 100));
  EXPECT_TRUE(delays.empty());
  EXPECT_EQ(plot::plot_teksave.x, 500);
  EXPECT_EQ(plot::plot_teksave.y, 100);
}

// On codes 1, 4, 101, 201 and 301, each draw is followed by a 0.0002 pause and moves are not, so
// one move and two draws give two pauses. Codes 401, 10001 and 20001 give no pause here.
TEST_F(TekDriver, SlowKindsPauseAfterEveryDraw) {
  for (const int code : {G, 4, G1, G2, G3}) {
    delays.clear();
    run(code, 10, 10, 3);
    run(code, 20, 20, 2);
    run(code, 30, 30, 2);
    EXPECT_EQ(delays, (std::vector<float>{0.0002f, 0.0002f})) << code;
  }
  for (const int code : {G4, X, XG}) {
    delays.clear();
    run(code, 10, 10, 3);
    run(code, 20, 20, 2);
    EXPECT_TRUE(delays.empty()) << code;
  }
}

TEST_F(TekDriver, CoincidentPointIsFollowedByVectorModeAgain) {
  run(X, 100, 200, 3);
  // A draw onto the beam's own spot sends 0x1D and the address, then 0x1C and the address again. A
  // later draw elsewhere enters vector mode again from that spot, while a line already under way
  // needs only its target address.
  EXPECT_EQ(run(X, 100, 200, 2), "\x1D" + addr(100, 200) + "\x1C" + addr(100, 200));
  // Back to vector mode from the point before the next line.
  EXPECT_EQ(run(X, 300, 400, 2), "\x1D" + addr(100, 200) + addr(300, 400));
  EXPECT_EQ(run(X, 300, 400, 2), "\x1C" + addr(300, 400));
  EXPECT_EQ(run(X, 50, 60, 2), "\x1D" + addr(300, 400) + addr(50, 60));
  EXPECT_EQ(run(X, 70, 80, 2), addr(70, 80));
}

TEST_F(TekDriver, PointPlottingLastsUntilAMove) {
  run(X, 100, 200, 3);
  // Pen 1 sends nothing. The first draw after it sends 0x1C and an address, and later draws send
  // only addresses, except that a draw onto the previous spot repeats 0x1C. After a move, draws
  // are vectors again and the same-spot rule applies once more.
  EXPECT_EQ(run(X, 0, 0, 1), "");
  EXPECT_EQ(run(X, 300, 400, 2), "\x1C" + addr(300, 400));
  // Further draws are points too: only their addresses.
  EXPECT_EQ(run(X, 500, 600, 2), addr(500, 600));
  // A second dot on the same spot stays in point plotting.
  EXPECT_EQ(run(X, 500, 600, 2), "\x1C" + addr(500, 600));
  EXPECT_EQ(run(X, 700, 600, 2), addr(700, 600));
  // A move ends it: the next draw is a vector from the move.
  EXPECT_EQ(run(X, 10, 20, 3), "");
  EXPECT_EQ(run(X, 30, 40, 2), "\x1D" + addr(10, 20) + addr(30, 40));
  EXPECT_EQ(run(X, 30, 40, 2), "\x1C" + addr(30, 40));
  EXPECT_EQ(run(X, 50, 60, 2), "\x1D" + addr(30, 40) + addr(50, 60));
}

// Pen 0 sends each kind's initialisation, which always ends in the erase bytes, along with that
// kind's pauses. A draw afterwards must start with 0x1D and the beam's address, even when
// plot_teksave was set directly.
TEST_F(TekDriver, InitialisationOfEachKind) {
  const std::string erase = B({0x1D, 0x1B, 0x0C});
  struct Case {
    int code;
    std::string bytes;
    std::vector<float> pauses;
  };
  const Case cases[] = {
      {G, erase, {}},
      {4, erase, {}},
      {G1, erase, {}},
      {G2, B({0x1D, 0x1B, '1', 'T', '0', '5', ' ', 0x1D}) + erase, {0.5f}},
      {G3, B({0x1B, 'O', 0x1B, '2', 0x1B, '[', '2', 'J', 0x1B, '1', 0x1B, '*'}) + erase, {0.5f}},
      {G4, erase, {}},
      {X, "\x1B[?38h" + erase, {0.05f}},
      {XG,
       "\x1B[?38h" + erase +
           B({0x1B, 'r', 'w', 'c', '[', '0', ';', '0', ';', '1', ']', 0, 0, 0, 0, 0, '0', 0x1D}),
       {0.05f}},
  };
  for (const auto& c : cases) {
    delays.clear();
    EXPECT_EQ(run(c.code, 5, 5, 0), c.bytes) << c.code;
    EXPECT_EQ(delays, c.pauses) << c.code;
    // A draw right after the initialisation enters vector mode first.
    plot::plot_teksave = {10, 20};
    EXPECT_EQ(run(c.code, 30, 40, 2).substr(0, 5), "\x1D" + addr(10, 20)) << c.code;
  }
}

TEST_F(TekDriver, LeavingGraphics) {
  struct Case {
    int code;
    std::string bytes;
    std::vector<float> pauses;
  };
  const Case cases[] = {
      {G, "\x18", {0.05f}},   {G1, "\x18", {0.05f}},
      {G2, "\x18", {0.05f}},  {G3, B({0x18, 0x1B, 'O', 0x1B, '2'}), {0.05f, 0.5f}},
      {G4, "\x1F\x18", {0.05f}}, {X, B({0x18, 0x1B, 0x03}), {}},
      {XG, "\x18", {}},
  };
  for (const auto& c : cases) {
    delays.clear();
    // Pen 4 is checked on each kind, both for its bytes and for the pauses that go with them.
    EXPECT_EQ(run(c.code, 0, 0, 4), c.bytes) << c.code;
    EXPECT_EQ(delays, c.pauses) << c.code;
  }
}

// With the same plot_linestyle, pen 5 sends a different style byte on different terminal kinds.
TEST_F(TekDriver, LineStyles) {
  plot::plot_linestyle = 9;
  EXPECT_EQ(run(X, 0, 0, 5), "\x1B\x62");
  EXPECT_EQ(run(XG, 0, 0, 5), "\x1B\x64");
  EXPECT_EQ(run(G1, 0, 0, 5), "\x1B\x69");
  EXPECT_EQ(run(G, 0, 0, 5), "\x1B\x69");
  plot::plot_linestyle = 0;
  EXPECT_EQ(run(G4, 0, 0, 5), "\x1B\x60");
}

TEST_F(TekDriver, VersatermColoursNearestPaletteEntry) {
  // Pen 6 picks a palette character for plot_color.foreground. The initialisation output is
  // drained first so only the colour bytes are compared.
  run(G4, 0, 0, 0);
  terminal();
  const std::pair<int, int> cases[] = {{0xFE0000, '2'}, {0x7F7F80, '?'}, {0xFFFFFF, '0'},
                                       {0x000001, '1'}, {0xFF00FF, '6'},  // tie: lowest index
                                       {0x8B4513, '>'}, {0x00CED0, ';'},
                                       // one nearer to 00CED1 than to 00FFFF
                                       {0x00FDC8, ';'}};
  for (const auto& [colour, ch] : cases) {
    plot::plot_color.foreground = colour;
    EXPECT_EQ(run(G4, 0, 0, 6), B({0x1B, 'M', 'L', ch})) << std::hex << colour;
  }
}

TEST_F(TekDriver, XgtermColoursExactOrNearest) {
  run(XG, 0, 0, 0);
  terminal();
  const std::pair<int, int> cases[] = {
      {0xFFD700, '8'}, {0x79CDCD, '9'}, {0xFFFFF0, '1'}, {0xFFFFFF, '1'}, {0x000000, '0'}, {0x0000FE, '4'},
      {0x3CFECD, '9'}};  // one nearer to 79CDCD than to 00FFFF
  for (const auto& [colour, ch] : cases) {
    plot::plot_color.foreground = colour;
    EXPECT_EQ(run(XG, 0, 0, 6), B({0x1B, '/', ch, 'c'})) << std::hex << colour;
  }
  // The other kinds ignore pen 6 and send nothing.
  for (const int code : {G, G1, G2, G3, X}) EXPECT_EQ(run(code, 0, 0, 6), "") << code;
}

// Pen 8 sends the level from plot_datalevel: one byte from graphon_bytes on code 101, a single
// digit on code 201, ESC /3d on the other listed kinds and nothing on code 10001. A level with no
// table entry sends nothing on code 101.
TEST_F(TekDriver, DataLevels) {
  const int graphon_bytes[] = {0x01, 0x10, 0x15, 0x19};
  for (int level = 0; level < 4; ++level) {
    plot::plot_datalevel = level;
    EXPECT_EQ(run(G1, 0, 0, 8), B({0x1B, graphon_bytes[level]}));
  }
  plot::plot_datalevel = 3;
  EXPECT_EQ(run(G2, 0, 0, 8), B({0x1B, '1', 'L', 'T', '3', ' ', 0x1D}));
  plot::plot_datalevel = 9;  // Codonics takes one digit, up to 9
  EXPECT_EQ(run(G2, 0, 0, 8), B({0x1B, '1', 'L', 'T', '9', ' ', 0x1D}));
  plot::plot_datalevel = 3;
  EXPECT_EQ(run(X, 0, 0, 8), "");
  for (const int code : {G, G3, G4, XG}) EXPECT_EQ(run(code, 0, 0, 8), "\x1B/3d") << code;
  plot::plot_datalevel = 7;  // no GraphOn byte defined
  EXPECT_EQ(run(G1, 0, 0, 8), "");
}

TEST_F(TekDriver, FillStyles) {
  // Pen 11 sends a style from plot_fillstyle, and codes 10001, 20001 and 301 send nothing. On code
  // 201 the pattern is sixteen hex digits, and each of the two commands pauses 0.0002 once. The
  // table below gives code 401's bytes for signed styles.
  plot::plot_fillstyle = 5;
  EXPECT_EQ(run(G, 0, 0, 11), "\x1B\x45");
  EXPECT_EQ(run(4, 0, 0, 11), "\x1B\x45");
  EXPECT_EQ(run(G1, 0, 0, 11), B({0x1B, 0x02, 0x1B, 0x65, 0x1B, 0x03}));
  plot::plot_fillstyle = 7;  // the last style of the pattern
  EXPECT_EQ(run(G, 0, 0, 11), "\x1B\x47");
  EXPECT_EQ(run(G1, 0, 0, 11), B({0x1B, 0x02, 0x1B, 0x67, 0x1B, 0x03}));
  plot::plot_fillstyle = 9;
  EXPECT_EQ(run(G, 0, 0, 11), "\x1B\x40");
  EXPECT_EQ(run(G1, 0, 0, 11), B({0x1B, 0x02, 0x1B, 0x60, 0x1B, 0x03}));
  EXPECT_EQ(run(X, 0, 0, 11), "");
  EXPECT_EQ(run(XG, 0, 0, 11), "");
  EXPECT_EQ(run(G3, 0, 0, 11), "");

  delays.clear();
  plot::plot_fillstyle = 0;
  EXPECT_EQ(run(G2, 0, 0, 11), "\x1B" "1UM" + std::string(16, 'F') + "\x1D");
  plot::plot_fillstyle = 1;
  EXPECT_EQ(run(G2, 0, 0, 11), "\x1B" "1UMAA55AA55AA55AA55\x1D");
  EXPECT_EQ(delays, (std::vector<float>{0.0002f, 0.0002f}));

  const std::pair<int, std::string> versaterm[] = {
      {20, B({0x1B, 'M', 'P', 0x41, 0x34})}, {-3, B({0x1B, 'M', 'P', 0x23})},
      {5, B({0x1B, 'M', 'P', 0x35})},       {0, B({0x1B, 'M', 'P', 0x20})},
      {-7, B({0x1B, 'M', 'P', 0x27})},      {174, B({0x1B, 'M', 'P', 0x4A, 0x3E})},
      {16, B({0x1B, 'M', 'P', 0x41, 0x30})}, {15, B({0x1B, 'M', 'P', 0x3F})},
      {-15, B({0x1B, 'M', 'P', 0x2F})}};
  for (const auto& [f, bytes] : versaterm) {
    plot::plot_fillstyle = f;
    EXPECT_EQ(run(G4, 0, 0, 11), bytes) << f;
  }
}

TEST_F(TekDriver, PenWidthOnXgtermOnly) {
  // On code 20001, pen 12 sets a width from plot_penwidth: below 24 (negatives included) gives 0,
  // 24 gives 1, 36 to 47 give 2, and 48 sends nothing. Code 10001 never sends anything for it.
  const std::pair<int, std::string> cases[] = {{0, "\x1B/0w"}, {23, "\x1B/0w"}, {24, "\x1B/1w"},
                                               {36, "\x1B/2w"}, {47, "\x1B/2w"}, {48, ""},
                                               {-30, "\x1B/0w"}};
  for (const auto& [w, bytes] : cases) {
    plot::plot_penwidth = w;
    EXPECT_EQ(run(XG, 0, 0, 12), bytes) << w;
    EXPECT_EQ(run(X, 0, 0, 12), "") << w;
  }
}

TEST_F(TekDriver, BellAlphaAndBlankLine) {
  // Pen 7 rings the bell, pen 10 sends 0x1F, and pen 18 sends a blank line of one space and a
  // newline.
  EXPECT_EQ(run(G, 0, 0, 7), "\x07");
  EXPECT_EQ(run(X, 0, 0, 10), "\x1F");
  EXPECT_EQ(run(X, 0, 0, 18), " \n");
}

TEST_F(TekDriver, OtherPensOnlyMoveTheBeam) {
  // Pen 17 sends nothing but moves the beam, so the next draw enters vector mode from (300, 400).
  run(X, 100, 200, 3);
  EXPECT_EQ(run(X, 300, 400, 17), "");
  EXPECT_EQ(plot::plot_teksave.x, 300);
  // The beam moved without a vector: the next draw starts from there.
  EXPECT_EQ(run(X, 10, 10, 2), "\x1D" + addr(300, 400) + addr(10, 10));
}

TEST_F(TekDriver, FilledRectangles) {
  // Codes 1 and 4.
  run(G, 10, 20, 3);
  delays.clear();
  run(G, 0, 0, 9);
  EXPECT_EQ(run(G, 110, 70, 2), "\x1B/0010;020;0100;050y");
  EXPECT_EQ(delays, (std::vector<float>{0.0002f}));
  EXPECT_EQ(plot::plot_teksave.x, 110);
  EXPECT_EQ(plot::plot_teksave.y, 70);
  // The fill is used up: the next draw is a line again, entering vector
  // mode at the corner the fill ended on.
  EXPECT_EQ(run(G, 120, 80, 2), "\x1D" + addr(110, 70) + addr(120, 80));
  run(G, 0, 0, 9);
  EXPECT_EQ(run(G, 20, 10, 3), "\x1B/0020;010;0100;070y");

  // Code 101 enters vector mode at the beam, then sends the target's address between 0x1B 0x02 and
  // 0x1B 0x03.
  run(G1, 10, 20, 3);
  run(G1, 0, 0, 9);
  EXPECT_EQ(run(G1, 110, 70, 2), "\x1D" + addr(10, 20) + "\x1B\x02" + addr(110, 70) + "\x1B\x03");

  // On code 201 the beam first goes by vector to the corner with the smaller coordinates, unless
  // it is already there, and then 1AR names the other corner. From (110, 70) to (10, 20), the
  // vector goes to (10, 20) and AR gets 110 and 70. From (30, 40) to (20, 50), the corner is (20,
  // 40) and AR gets 30 and 50.
  run(G2, 110, 70, 3);
  delays.clear();
  run(G2, 0, 0, 9);
  EXPECT_EQ(run(G2, 10, 20, 2),
            "\x1D" + addr(110, 70) + addr(10, 20) + "\x1B" "1AR0110 070 \x1D");
  EXPECT_EQ(delays, (std::vector<float>{0.0002f, 0.0002f}));
  run(G2, 0, 0, 9);
  EXPECT_EQ(run(G2, 30, 40, 2), "\x1D" + addr(10, 20) + "\x1B" "1AR0030 040 \x1D");
  // The far corner left of the beam only, then below it only.
  run(G2, 0, 0, 9);
  EXPECT_EQ(run(G2, 20, 50, 2), "\x1D" + addr(30, 40) + addr(20, 40) + "\x1B" "1AR0030 050 \x1D");
  run(G2, 0, 0, 9);
  EXPECT_EQ(run(G2, 40, 30, 2), "\x1D" + addr(20, 50) + addr(20, 30) + "\x1B" "1AR0040 050 \x1D");

  // Code 401 sends the outline as five addresses, ending where it began, between its fill start
  // and end bytes.
  run(G4, 10, 20, 3);
  run(G4, 0, 0, 9);
  const std::string vt = run(G4, 110, 70, 2);
  EXPECT_EQ(vt, "\x1C" + addr(10, 20) + "\x1D" + "\x1BLP" + addr(10, 20) + "0\x1D" + addr(10, 20) +
                    addr(10, 70) + addr(110, 70) + addr(110, 20) + addr(10, 20) + "\x1BLE");
  EXPECT_EQ(vt.size() - 6, 32u);

  // Code 20001 sends 0x1B 0x1E and the four corners starting at (10, 70), which is 2 + 4 × 4 = 18
  // bytes.
  run(XG, 10, 20, 3);
  run(XG, 0, 0, 9);
  const std::string xg = run(XG, 110, 70, 2);
  EXPECT_EQ(xg, "\x1B\x1E" + addr(10, 70) + addr(110, 70) + addr(110, 20) + addr(10, 20));
  EXPECT_EQ(xg.size(), 18u);

  // Codes 10001 and 301 draw no fill, but the beam still moves to the target.
  for (const int code : {X, G3}) {
    run(code, 10, 20, 3);
    run(code, 0, 0, 9);
    EXPECT_EQ(run(code, 110, 70, 2), "") << code;
    EXPECT_EQ(plot::plot_teksave.x, 110);
  }
}

}  // namespace
