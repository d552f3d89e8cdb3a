// The SAOimage plot device: opening, its colour table, vectors, control
// codes and the display cursor, against a fake display on the pipe pair.
#include "plot/display_graphics.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/cursor_and_graphics.hpp"
#include "display/packets.hpp"
#include "display/state.hpp"
#include "display/testing.hpp"
#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"
#include "plot_fixture.hpp"
#include "tests/display/fake_display.hpp"

namespace {

using display_testing::Packet;
using namespace std::string_literals;

class DisplayGraphicsTest : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    std::signal(SIGPIPE, SIG_IGN);
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    ::setenv("HOME", std::filesystem::current_path().c_str(), 1);
    display::reset_for_tests();
    display_ = std::make_unique<display_testing::FakeDisplay>(std::filesystem::current_path());
    display_->listen();
  }
  void TearDown() override {
    display_.reset();
    display::reset_for_tests();
    ::setenv("HOME", saved_home_.c_str(), 1);
    PlotFixture::TearDown();
  }

  plot::DisplayGraphics& backend() {
    auto* b = dynamic_cast<plot::DisplayGraphics*>(plot::backend_of(plot::DeviceFamily::saoimage));
    EXPECT_NE(b, nullptr);
    return *b;
  }
  // Opens device 13 or -13 and the fake display's reading; the packets of
  // the opening are taken away and returned.
  std::vector<Packet> open(std::int32_t code) {
    plot::plot_chan.code = code;
    backend().open(code);
    display_->start_reading();
    return {};
  }
  std::vector<Packet> packets() { return display_->packets(); }

  std::unique_ptr<display_testing::FakeDisplay> display_;

 private:
  std::string saved_home_;
};

// The intensity text of level `level` (1-200) in a section of a lookup table.
std::string intensity(const Packet& lut, int section, int level) {
  return lut.body.substr(static_cast<std::size_t>(section) * 2413 + 13 + 12 * static_cast<std::size_t>(level - 1) + 7, 5);
}

TEST_F(DisplayGraphicsTest, OpeningSResetsTheFrameAndLoadsTheColourTable) {
  open(13);
  EXPECT_EQ(display::saofacts_integer4.configuration, 2);
  EXPECT_EQ(display::saofacts_integer2.frame_width, 800);
  const std::vector<Packet> p = packets();
  // saostart + saofirst, then the back-end's reset: saofirst again, the
  // blank caption and the colour table.
  ASSERT_EQ(p.size(), 10u);
  EXPECT_EQ(p[0].header, display::frame_select_header());
  EXPECT_EQ(p[1].body, "         \n1. 0. 0. -1.    1.5   800.5   1. 200. 1\n\0"s);
  EXPECT_EQ(p[2].tid(), 0x2201);
  EXPECT_EQ(p[4].header, display::frame_select_header());
  EXPECT_EQ(p[8].header, display::image_wcs_header(1, 2));
  EXPECT_EQ(p[8].body, " \n1. 0. 0. -1.   -48.5   701.5  0.00000E+00  0.00000E+00 1\n\0"s);
  ASSERT_EQ(p[9].header, display::lookup_table_header());
  // Level 59 is entry 58, FF0000; level 74 the first filler: 4 22 5.
  EXPECT_EQ(intensity(p[9], 0, 59), "1.000");
  EXPECT_EQ(intensity(p[9], 1, 59), "0.000");
  EXPECT_EQ(intensity(p[9], 0, 74), "0.016");
  EXPECT_EQ(intensity(p[9], 1, 74), "0.086");
  EXPECT_EQ(intensity(p[9], 2, 74), "0.020");
  EXPECT_EQ(backend().red()[73], 4);
  EXPECT_EQ(backend().green()[73], 22);
  EXPECT_EQ(backend().blue()[73], 5);
  // Map 1 covers the frame from column 50, bottom row 700.
  EXPECT_EQ(display::saofacts_integer2.x0[0], 50);
  EXPECT_EQ(display::saofacts_integer2.y1[0], 700);
  EXPECT_EQ(display::saofacts_integer2.nx[0], 800);
  EXPECT_EQ(display::saofacts_integer4.xorg[0][0], 1);
}

// S opened again in the same run: the pipes stay as they are and the frame
// is reset once, by the back-end's own start.
TEST_F(DisplayGraphicsTest, OpeningSAgainResetsTheFrameOnce) {
  open(13);
  backend().open(13);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 10u + 6u);  // the first opening's, then the reset alone
  EXPECT_EQ(p[10].header, display::frame_select_header());
  EXPECT_EQ(p[15].header, display::lookup_table_header());
}

TEST_F(DisplayGraphicsTest, OpeningMinusSSendsOnlyTheCaption) {
  open(-13);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].subunit(), 17);
  EXPECT_EQ(p[0].body.size(), 60u);
}

TEST_F(DisplayGraphicsTest, ColourRequests) {
  open(-13);
  plot::DisplayGraphics& b = backend();
  const auto request = [&](std::int32_t colour) {
    plot::plot_color.foreground = colour;
    b.sao(0, 0, 6);
    return b.colour_index();
  };
  EXPECT_EQ(request(0x1E90FF), 73);  // new: entry 73, the table loaded
  EXPECT_EQ(b.table_count(), 74);
  EXPECT_EQ(request(0xFF0000), 58);
  EXPECT_EQ(request(0x1E90FF), 73);  // found, no load
  EXPECT_EQ(request(0x000000), 0);
  EXPECT_EQ(request(0xFFFFFF), 35);   // white is the table's white, not the background
  EXPECT_EQ(request(0xFFFFF0), 72);   // the last fixed colour
  EXPECT_EQ(request(0x100000B), 12);  // an entry named directly
  EXPECT_EQ(request(0x1000000), 1);
  EXPECT_EQ(request(0x12FF34), 74);  // each component of the new entry's level
  EXPECT_EQ(b.red()[74], 0x12);
  EXPECT_EQ(b.green()[74], 0xFF);
  EXPECT_EQ(b.blue()[74], 0x34);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 3u);  // the caption, a load for each new colour
  EXPECT_EQ(p[1].header, display::lookup_table_header());
  EXPECT_EQ(intensity(p[1], 0, 74), "0.118");  // 1E / 255
  EXPECT_EQ(intensity(p[1], 1, 74), "0.565");
  EXPECT_EQ(intensity(p[1], 2, 74), "1.000");
}

// Each fixed colour is found at its own entry, without a load.
TEST_F(DisplayGraphicsTest, EveryFixedColourIsItsEntry) {
  constexpr std::int32_t fixed[73] = {
      0x000000, 0x7FFFD4, 0xF0FFFF, 0x0000FF, 0x8A2BE2, 0xA52A2A, 0x773300, 0xD2691E, 0x6495ED,
      0x00FFFF, 0x8877DD, 0xBDB76B, 0x556B2F, 0x442200, 0xFF8C00, 0x9400D3, 0x00BFFF, 0x440033,
      0xFF1493, 0x228B22, 0xFFD700, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666,
      0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF,
      0x00FF00, 0xADFF2F, 0x998888, 0x87CEFA, 0x8470FF, 0xFF00FF, 0xB03060, 0xFFBD38, 0x00FA9A,
      0xC71585, 0xFFE4B5, 0x775511, 0xFFA500, 0xFF4500, 0xFF7700, 0xA020F0, 0x550000, 0x661111,
      0x770033, 0x771111, 0x880033, 0x991111, 0xFF0000, 0xAA2200, 0x8B4513, 0xFA8072, 0xF4A460,
      0x2E8B57, 0x00FF7F, 0x994411, 0x40E0D0, 0x79CDCD, 0xEE82EE, 0xD02090, 0xFFFF00, 0xF5DEB3,
      0xFFFFF0};
  open(-13);
  plot::DisplayGraphics& b = backend();
  for (std::int32_t i = 0; i < 73; ++i) {
    plot::plot_color.foreground = fixed[i];
    b.sao(0, 0, 6);
    EXPECT_EQ(b.colour_index(), i);
  }
  EXPECT_EQ(b.table_count(), 73);
  EXPECT_EQ(packets().size(), 1u);  // the caption only
}

TEST_F(DisplayGraphicsTest, AFullTableKeepsThePreviousColour) {
  open(-13);
  plot::DisplayGraphics& b = backend();
  for (std::int32_t i = 1; i <= 127; ++i) {
    plot::plot_color.foreground = 0x010100 + i;
    b.sao(0, 0, 6);
  }
  EXPECT_EQ(b.table_count(), 200);
  EXPECT_EQ(b.colour_index(), 199);
  plot::plot_color.foreground = 0x020202;
  b.sao(0, 0, 6);
  EXPECT_EQ(b.colour_index(), 199);
  EXPECT_EQ(b.table_count(), 200);
  EXPECT_EQ(packets().size(), 1u + 127u);
}

TEST_F(DisplayGraphicsTest, VectorsSkipDataLevelAndBackground) {
  open(-13);
  plot::DisplayGraphics& b = backend();
  plot::plot_color.foreground = 0xFF0000;
  b.sao(0, 0, 6);
  b.sao(10, 20, 3);
  b.sao(30, 40, 2);  // red
  b.sao(0, 0, 9);
  b.sao(50, 60, 2);  // skipped, but the pen moves
  plot::plot_datalevel = 1;
  b.sao(0, 0, 8);
  b.sao(70, 80, 2);  // background index
  plot::plot_datalevel = 0;
  b.sao(0, 0, 8);
  b.sao(0, 0, 14);
  b.sao(0, 0, 1);
  b.sao(90, 95, 2);  // a dot, kind 4, red again
  b.sao(0, 0, 15);
  plot::plot_color.background = 0x000080;
  b.sao(0, 0, 19);
  plot::plot_color.foreground = 0x000000;
  b.sao(0, 0, 6);
  EXPECT_EQ(b.colour_index(), 0);

  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 1u + 3u + 1u + 1u);
  EXPECT_EQ(p[1].body, " 3   0        58    10.000    20.000    30.000    40.000       0.0 ");
  EXPECT_EQ(p[2].body, " 3   0         0    50.000    60.000    70.000    80.000       0.0 ");
  EXPECT_EQ(p[3].body, " 4   0        58    90.000    95.000    90.000    95.000       0.0 ");
  EXPECT_EQ(p[4].body, " 5   0        0        1.0     0.000       1.0   799.000       0.0 ");
  ASSERT_EQ(p[5].header, display::lookup_table_header());
  EXPECT_EQ(intensity(p[5], 2, 1), "0.502");  // the background, blue 80
  EXPECT_EQ(intensity(p[5], 0, 59), "1.000");
}

TEST_F(DisplayGraphicsTest, TheCursorInInchesAndTheEndKeyWhenTheDisplayHasGone) {
  open(-13);
  plot::factor(2.0f);
  float x = 3.0f, y = 4.0f, scale = 0.0f;
  plot::vwhere(x, y, scale);
  ASSERT_EQ(scale, 2.0f);
  // Frame (145, 510) on map 1 (x0 50, y1 700): column 96, row 192.
  display_->reply(display_testing::cursor_reply(0, 0, "a", 0, 0, 145.0f, 510.0f));
  std::int32_t key = 0;
  plot::plot_chan.code = 13;
  plot::where(x, y, key);
  EXPECT_EQ(key, 'a');
  EXPECT_FLOAT_EQ(x, 96.0f / (95.0f * scale));
  EXPECT_FLOAT_EQ(y, 192.0f / (95.0f * scale));

  // Outside every map: measured against map 1, column -38, row -47.
  display_->reply(display_testing::cursor_reply(0, 0, "b", 0, 0, 10.0f, 750.0f));
  plot::where(x, y, key);
  EXPECT_EQ(key, 'b');
  EXPECT_FLOAT_EQ(x, -38.0f / (95.0f * scale));
  EXPECT_FLOAT_EQ(y, -47.0f / (95.0f * scale));
  EXPECT_EQ(terminal(), "");  // not reported

  display_->hang_up();
  x = 3.0f;
  y = 4.0f;
  ::testing::internal::CaptureStderr();
  plot::where(x, y, key);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(key, plot::end_key);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
}

TEST_F(DisplayGraphicsTest, AnUnreachableDisplayIsReportedAndDrawsNothing) {
  display_.reset();
  std::filesystem::remove(".imt1i");  // no pipes in HOME
  std::filesystem::remove(".imt1o");
  ::testing::internal::CaptureStderr();
  plot::plot_chan.code = 13;
  backend().open(13);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "(si_open_namedpipe_) can't open named pipes\n");
  EXPECT_EQ(terminal(), " ERROR:  The SAOimage display cannot be reached: nothing is drawn on it\n");
}

}  // namespace
