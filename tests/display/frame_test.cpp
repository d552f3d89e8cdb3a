// Frame set-up: the frame-buffer question, the reset and erase packets and
// the colour tables.
#include "display/frame.hpp"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>

#include "display/packets.hpp"
#include "display/state.hpp"
#include "tests/display/display_fixture.hpp"

namespace {

using display::saofacts_integer2;
using display::saofacts_integer4;
using display_testing::Packet;
using namespace std::string_literals;

// Every test starts from the DisplayLink state: HOME is the test folder, INDEV and OUTDEV are
// unset, and the display records are reset.
class Frame : public display_testing::DisplayLink {};

// The menu saostart shows before it reads an answer; its thirteen rows are the sizes
// EverySizeOfTheTable checks.
const std::string size_menu =
    " Select a frame buffer size:\n"
    "                 1 =  512 X 512 (default)\n"
    "                 2 =  800 X 800\n"
    "                 3 = 1024 X 1024\n"
    "                 4 = 1600 X 1600\n"
    "                 5 = 2048 X 2048\n"
    "                 6 = 4096 X 4096\n"
    "                 7 = 4096 X 1024\n"
    "                 8 = 1024 X 4096\n"
    "                 9 = 1144 X  880\n"
    "                10 = 1144 X  764\n"
    "                11 =  128 X  128\n"
    "                12 =  256 X  256\n"
    "                13 =   90 X   90\n";

TEST_F(Frame, AnEmptyAnswerChoosesTheSmallestFrameAndASecondStartAsksNothing) {
  // The answer is typed before saostart asks. listen() gives the command pipe a reader before
  // saostart opens the pipes, which the descriptor check below depends on.
  type("\n");
  listen();
  display::saostart();
  const std::string shown = screen();
  EXPECT_EQ(shown.substr(0, size_menu.size()), size_menu);
  // The prompt for the answer follows the menu somewhere on the screen.
  EXPECT_NE(shown.find("FRAME_BUFFER="), std::string::npos);
  EXPECT_EQ(saofacts_integer4.configuration, 1);
  EXPECT_EQ(saofacts_integer2.frame_width, 512);
  EXPECT_EQ(saofacts_integer2.frame_height, 512);
  EXPECT_GE(display::pipe_descriptors().command, 0);

  display::saostart();  // chosen: no question, the pipes opened again
  EXPECT_EQ(screen(), "");
  EXPECT_GE(display::pipe_descriptors().command, 0);
}

TEST_F(Frame, FrameBufferAnswersOutside1To13AreAskedAgain) {
  // The answers 0, 14 and -3 are refused in turn and 9 is taken, so there are three refusals and
  // the size of menu row 9, 1144 X 880.
  type("0\n14\n-3\n9\n");
  display::saostart();
  const std::string shown = screen();
  std::size_t refusals = 0;
  // Searching again from one past each hit counts each refusal once.
  for (std::size_t at = 0; (at = shown.find(" ERROR:  The frame buffer size must be one of 1 to 13", at)) !=
                           std::string::npos;
       ++at) {
    ++refusals;
  }
  EXPECT_EQ(refusals, 3u) << shown;
  EXPECT_EQ(saofacts_integer4.configuration, 9);
  EXPECT_EQ(saofacts_integer2.frame_width, 1144);
  EXPECT_EQ(saofacts_integer2.frame_height, 880);
}

TEST_F(Frame, EverySizeOfTheTable) {
  const std::array<std::array<int, 2>, 13> sizes = {{{512, 512},   {800, 800},   {1024, 1024},
                                                     {1600, 1600}, {2048, 2048}, {4096, 4096},
                                                     {4096, 1024}, {1024, 4096}, {1144, 880},
                                                     {1144, 764},  {128, 128},   {256, 256},
                                                     {90, 90}}};
  // A configuration set before saostart skips the question, and configuration c takes row c - 1 of
  // sizes.
  for (int c = 1; c <= 13; ++c) {
    saofacts_integer4.configuration = c;
    display::saostart();
    EXPECT_EQ(saofacts_integer2.frame_width, sizes[c - 1][0]) << c;
    EXPECT_EQ(saofacts_integer2.frame_height, sizes[c - 1][1]) << c;
  }
  saofacts_integer4.configuration = 99;  // set by a caller, not asked: the size stays
  display::saostart();
  // The width is still the 90 left by configuration 13 in the loop.
  EXPECT_EQ(saofacts_integer2.frame_width, 90);
  EXPECT_EQ(screen(), "");
}

TEST_F(Frame, ResetSendsSelectWcsEraseAndGraphicsErase) {
  // Configuration 9 is the 1144 X 880 frame. The pipes are opened by saostart between listen() and
  // start_reading(), in the same order open_display() uses.
  saofacts_integer4.configuration = 9;
  listen();
  display::saostart();
  start_reading();
  saofacts_integer2.current_map = 5;
  saofacts_integer4.slot = 2;
  // saofirst puts the current map back to 1 and the slot back to 0.
  display::saofirst();
  EXPECT_EQ(saofacts_integer2.current_map, 1);
  EXPECT_EQ(saofacts_integer4.slot, 0);

  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].header, display::frame_select_header());
  EXPECT_EQ(p[0].body, std::string(6, '\0'));
  EXPECT_EQ(p[1].header, display::frame_wcs_header(9));
  // 880.5 is the frame height 880 plus one half. The s literal keeps the trailing NUL inside the
  // expected string.
  EXPECT_EQ(p[1].body, "         \n1. 0. 0. -1.    1.5   880.5   1. 200. 1\n\0"s);
  EXPECT_EQ(p[2].header, display::frame_erase_header(9));
  // The tid is 0x2200 plus 8, which is configuration 9 less one, as the erase headers in
  // packets_test also show.
  EXPECT_EQ(p[2].tid(), 0x2208);
  const std::uint16_t erase_word = 0x8000;
  // The erase body is the single word 0x8000, as two bytes in host order.
  EXPECT_EQ(p[2].body, std::string(reinterpret_cast<const char*>(&erase_word), 2));
  EXPECT_EQ(p[3].header, display::graphics_header(67));
  // The body is exactly the 67 bytes that graphics_header(67) announces.
  EXPECT_EQ(p[3].body, "10  256      201     1.000     1.000     1.000     1.000     0.000 ");
}

TEST_F(Frame, ColourTables) {
  saofacts_integer4.configuration = 1;
  open_display();
  display::saoconvlt(2304);
  // 0x12B00 keeps 0x2B00 as its low 16 bits, which is what the z word of the second packet must
  // hold.
  display::saoconvlt(0x12B00);  // only the low 16 bits are sent
  std::array<std::int32_t, 200> blue{}, green{}, red{};
  // Red is 0 to 199, green is all 128 and blue is all 0. sao_load_vlt takes blue first, but the
  // text puts red first.
  std::iota(red.begin(), red.end(), 0);
  green.fill(128);
  display::sao_load_vlt(blue, green, red);

  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].header, display::colour_table_header(2304));
  EXPECT_EQ(p[0].body, std::string(6, '\0'));
  EXPECT_EQ(p[1].z(), 0x2B00);
  EXPECT_EQ(p[2].header, display::lookup_table_header());
  // The text is three sections of 2413 bytes, one for each colour.
  ASSERT_EQ(p[2].body.size(), 7239u);
  EXPECT_EQ(p[2].body, display::lookup_table_text(red, green, blue));  // red section first
  // The last pair of the red section is position 1.000 with intensity 199/255 = 0.780. The green
  // section ends with 128/255 = 0.502.
  EXPECT_EQ(p[2].body.substr(2413 - 12, 12), " 1.000 0.780");
  EXPECT_EQ(p[2].body.substr(2 * 2413 - 12, 12), " 1.000 0.502");
}

}  // namespace
