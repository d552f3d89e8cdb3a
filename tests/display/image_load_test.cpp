// Image loading: placement, levels, block and row packets, and what stays
// inside the frame and the packet buffer.
#include "display/image_load.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "display/frame.hpp"
#include "display/packets.hpp"
#include "display/state.hpp"
#include "tests/display/display_fixture.hpp"

namespace {

using display::LoadMode;
using display::saofacts_integer2;
using display_testing::Packet;
using namespace std::string_literals;

TEST(DisplayLevel, RoundingTruncationAndLimits) {
  const float zmin = 10.0f, zmax = 209.0f;  // step 1
  // The step is (209 - 10) / 199 = 1, so a value's level is simply v - zmin.
  const float step = (zmax - zmin) / 199.0f;
  struct Case {
    float v;
    int block, row;
  } cases[] = {
      {zmin, 0, 0},
      {zmax, 199, 199},
      {zmin + 2.6f * step, 3, 2},
      {zmin + 2.5f * step, 3, 2},
      {zmin - 5.0f, 0, 0},
      {zmax + 1.0e30f, 200, 200},
      {std::numeric_limits<float>::infinity(), 200, 200},
      {-std::numeric_limits<float>::infinity(), 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display::display_level(c.v, zmin, step, LoadMode::block), c.block) << c.v;
    EXPECT_EQ(display::display_level(c.v, zmin, step, LoadMode::row), c.row) << c.v;
  }
  // A step of 0 (ZMAX equal to ZMIN): defined levels.
  EXPECT_EQ(display::display_level(5.0f, 5.0f, 0.0f, LoadMode::block), 0);
  EXPECT_EQ(display::display_level(4.0f, 5.0f, 0.0f, LoadMode::row), 0);
  // With a step of 0, a value above zmin gives 200, and a value at or below zmin gives 0.
  EXPECT_EQ(display::display_level(6.0f, 5.0f, 0.0f, LoadMode::block), 200);
}

// An image whose pixel (c, r) is c + 1000 r.
std::vector<float> ramp(int nx, int ny) {
  std::vector<float> v(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (int r = 1; r <= ny; ++r) {
    for (int c = 1; c <= nx; ++c) {
      // The pixels are stored row by row, so image row r starts at index (r - 1) * nx.
      v[static_cast<std::size_t>((r - 1) * nx + c - 1)] = static_cast<float>(c + 1000 * r);
    }
  }
  return v;
}

// The frame as the display keeps it, rebuilt from the pixel packets; false
// when a packet falls outside it.
struct FrameBuffer {
  int w, h;
  std::vector<std::uint8_t> bytes;
  FrameBuffer(int w_, int h_) : w(w_), h(h_), bytes(static_cast<std::size_t>(w_ * h_)) {}
  // The high bit of x and y is masked off to leave the column and the row. A body sent with x =
  // 0x8000 whose length is a multiple of w fills whole rows starting at that row; any other body
  // is a run within one row.
  bool apply(const Packet& p) {
    const int column = p.x() & 0x7FFF;
    const int row = p.y() & 0x7FFF;
    const int length = static_cast<int>(p.body.size());
    if (p.x() == 0x8000 && length % w == 0) {  // whole rows
      if (row + length / w > h) return false;
    } else if (column + length > w || row >= h) {
      return false;
    }
    std::copy(p.body.begin(), p.body.end(), bytes.begin() + row * w + column);
    return true;
  }
  int at(int column, int row) const { return bytes[static_cast<std::size_t>(row * w + column)]; }
};

// Configuration 1 is the 512 X 512 frame. The pipes are open and read before each test, so
// packets() holds everything each test sends.
class ImageLoadOnDisplay : public display_testing::DisplayLink {
 protected:
  void SetUp() override {
    DisplayLink::SetUp();
    display::saofacts_integer4.configuration = 1;
    listen();
    display::saostart();
    start_reading();
  }
};

TEST_F(ImageLoadOnDisplay, A512SquareImageGoesIn32BlocksFromTheBottomUp) {
  std::vector<float> image(512 * 512, 0.0f);
  // With zmin 0 and zmax 199 the step is 1. The packet count is 33: one WCS text plus 512 * 512 /
  // 8192 blocks of 16 whole rows.
  display::saoload(image, 512, 512, 0, 511, 0.0f, 199.0f, "full", 1, 0);
  EXPECT_EQ(screen(), "");  // nothing moved
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 33u);
  EXPECT_EQ(p[0].header, display::image_wcs_header(4, 1));
  // 1.5 is 1.5 - x0 with x0 = 0, and 512.5 is y1 + 1.5 with y1 = 511. The two E values are zmin +
  // step = 1 and zmax + step = 200.
  EXPECT_EQ(p[0].body, "full\n1. 0. 0. -1.     1.5   512.5  0.10000E+01  0.20000E+03 1\n\0"s);
  for (int b = 0; b < 32; ++b) {
    const Packet& block = p[static_cast<std::size_t>(b + 1)];
    // The first block starts at frame row 496, and each later block starts 16 rows lower, ending
    // at row 0.
    EXPECT_EQ(block.header, display::pixel_block_header(8192, 496 - 16 * b)) << b;
    EXPECT_EQ(block.body.size(), 8192u);
  }
  // The y word carries the high bit as well as the row.
  EXPECT_EQ(p[1].y(), 0x8000 | 496);
}

TEST_F(ImageLoadOnDisplay, BlockAndRowModesPlaceTheSameImage) {
  const int nx = 100, ny = 40;
  const std::vector<float> image = ramp(nx, ny);
  // zmax = 199000 makes the step 1000, so pixel c + 1000 r has a level of r + c/1000. The first
  // load is map 1 in block mode, the second map 2 in row mode.
  display::saoload(image, nx, ny, 206, 305, 0.0f, 199.0f * 1000.0f, "ramp", 1, 0);
  display::saoload(image, nx, ny, 206, 305, 0.0f, 199.0f * 1000.0f, "ramp", 2, 1);
  const std::vector<Packet> p = packets();
  // Block mode: 16 rows of 512 a packet: 16, 16, 8; then 40 rows.
  ASSERT_EQ(p.size(), 1u + 3u + 1u + 40u);
  EXPECT_EQ(p[1].body.size(), 16u * 512u);
  EXPECT_EQ(p[2].body.size(), 16u * 512u);
  EXPECT_EQ(p[3].body.size(), 8u * 512u);
  EXPECT_EQ(p[5].header, display::pixel_row_header(100, 206, 305));

  FrameBuffer block(512, 512), rows(512, 512);
  for (std::size_t i = 1; i <= 3; ++i) ASSERT_TRUE(block.apply(p[i]));
  for (std::size_t i = 5; i < p.size(); ++i) ASSERT_TRUE(rows.apply(p[i]));
  // Image row r at frame row 306 - r, column c at frame column 205 + c;
  // level of c + 1000 r is about r (step 1000): row mode truncates.
  EXPECT_EQ(block.at(205 + 1, 306 - 1), 1);
  // For c = 100 and r = 40 the level is 40.1. Block mode rounds it to 40, and row mode truncates
  // it to 40.
  EXPECT_EQ(block.at(205 + 100, 306 - 40), 40);
  EXPECT_EQ(block.at(205 + 60, 306 - 40), 40);
  EXPECT_EQ(rows.at(205 + 60, 306 - 40), 40);
  // Frame columns 205 and 306 lie just outside image columns 1 to 100 and stay 0.
  EXPECT_EQ(block.at(205, 306 - 1), 0);  // left of the image
  EXPECT_EQ(block.at(206 + 100, 306 - 1), 0);
}

TEST_F(ImageLoadOnDisplay, PlacementsMovedIntoTheFrame) {
  const std::vector<float> image(500 * 100, 1.0f);
  // Starting at x0 = 100, a 500-wide image would pass the 512-wide frame, so x0 becomes 512 - 500
  // = 12. With y1 = 10 the 100 rows would fall below row 0, so y1 becomes 99. Map 3 is kept at
  // index 2.
  display::saoload(image, 500, 100, 100, 10, 0.0f, 1.0f, "moved", 3, 2);
  EXPECT_EQ(screen(), " Starting location in frame was changed\n");
  EXPECT_EQ(saofacts_integer2.x0[2], 12);
  EXPECT_EQ(saofacts_integer2.y1[2], 99);
  EXPECT_EQ(saofacts_integer2.nx[2], 500);
  EXPECT_EQ(saofacts_integer2.ny[2], 100);
  EXPECT_EQ(saofacts_integer2.current_map, 3);
  EXPECT_EQ(display::ch_tvfacts.names[2], "moved");
  EXPECT_FLOAT_EQ(display::saofacts_real4.step[0], 1.0f / 199.0f);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 1u);  // mode 2: only the WCS text
  // The text shows -10.5 = 1.5 - 12 and 100.5 = 99 + 1.5. 0.50251E-02 is the step 1/199, and
  // 1.0050 is zmax plus the step.
  EXPECT_EQ(p[0].body, "moved\n1. 0. 0. -1.   -10.5   100.5  0.50251E-02  0.10050E+01 1\n\0"s);
}

TEST_F(ImageLoadOnDisplay, AnImageLargerThanTheFrameSendsOnlyWhatIsInside) {
  for (const int mode : {0, 1}) {
    const int nx = 600, ny = 530;
    const std::vector<float> image = ramp(nx, ny);
    // The typed line answers the prompt that follows the POSSIBLE ERROR message.
    type("C\n");
    display::saoload(image, nx, ny, 0, 511, 0.0f, 199000.0f, "big", 1, mode);
    EXPECT_NE(screen().find(" POSSIBLE ERROR:  Buffer not wide enough for image;  try again"),
              std::string::npos);
    // -88 is 512 - 600 and 529 is ny - 1. A frame column is x0 - 1 + c and a frame row is y1 + 1 -
    // r, which is how frame (0, 0) maps to image (89, 530).
    EXPECT_EQ(saofacts_integer2.x0[0], -88);
    EXPECT_EQ(saofacts_integer2.y1[0], 529);
  }
  const std::vector<Packet> p = packets();
  FrameBuffer frame(512, 512);
  std::size_t block_bytes = 0, row_packets = 0;
  bool row_mode = false;
  for (const Packet& packet : p) {
    // Subunit 17 marks a WCS text. The second one, which follows the block packets, switches the
    // count to row packets.
    if (packet.subunit() == 17) {
      row_mode = block_bytes > 0;
      continue;
    }
    ASSERT_TRUE(frame.apply(packet)) << "a packet outside the frame";
    if (row_mode) {
      ++row_packets;
      EXPECT_EQ(packet.body.size(), 512u);
      EXPECT_EQ(packet.x(), 0x8000);
    } else {
      block_bytes += packet.body.size();
    }
  }
  // Only the part inside the frame is sent: 512 * 512 bytes of blocks, then one 512-byte whole-row
  // packet for each frame row.
  EXPECT_EQ(block_bytes, 512u * 512u);  // the frame, whole
  EXPECT_EQ(row_packets, 512u);
  // Frame column 0 shows image column 89; frame row 0 image row 530.
  EXPECT_EQ(frame.at(0, 0), display::display_level(89.0f + 530000.0f, 0.0f, 1000.0f, LoadMode::row));
}

TEST_F(ImageLoadOnDisplay, RefusedMapsAndRows) {
  const std::vector<float> image(9000, 1.0f);
  // Maps 17 and 0 are refused and nothing is sent. The 9000-pixel vector is long enough for both
  // the 10 X 10 and the 9000 X 1 images.
  display::saoload(image, 10, 10, 0, 511, 0.0f, 1.0f, "x", 17, 0);
  display::saoload(image, 10, 10, 0, 511, 0.0f, 1.0f, "x", 0, 0);
  std::string shown = screen();
  type("C\n");  // the wide image does not fit the frame either
  display::saoload(image, 9000, 1, 0, 511, 0.0f, 1.0f, "wide", 1, 1);
  shown += screen();
  EXPECT_NE(shown.find(" ERROR:  Display map 17 does not exist (maps are 1 to 16)"), std::string::npos);
  EXPECT_NE(shown.find(" ERROR:  Display map 0 does not exist"), std::string::npos);
  EXPECT_NE(shown.find(" ERROR:  Image rows wider than 8192 pixels cannot be sent by rows"),
            std::string::npos);
  const std::vector<Packet> p = packets();
  // The wide row-mode image sends its WCS text before its rows are refused.
  ASSERT_EQ(p.size(), 1u);  // the WCS text of the wide image only
  EXPECT_EQ(p[0].subunit(), 17);
}

TEST_F(ImageLoadOnDisplay, EqualLimitsAndNaNPixelsGiveDefinedLevels) {
  const std::vector<float> image = {std::numeric_limits<float>::quiet_NaN(), 4.0f, 5.0f, 6.0f};
  // With zmin equal to zmax the step is 0. NaN, 4 and 5 give level 0, and 6 gives 200 (0xC8), all
  // in one 4-byte row packet.
  display::saoload(image, 4, 1, 0, 511, 5.0f, 5.0f, "flat", 1, 1);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].body, "\x00\x00\x00\xC8"s);
}

}  // namespace
