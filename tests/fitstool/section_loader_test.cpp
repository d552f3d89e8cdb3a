// The display section loader against a fake display: the dialogue, the
// placement and scaling it records, and the packets it sends.
#include "fitstool/section_loader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "display/cursor_and_graphics.hpp"
#include "display/packets.hpp"
#include "display/state.hpp"
#include "display/testing.hpp"
#include "fits/index.hpp"
#include "tests/display/fake_display.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using display::saofacts_integer2;
using display::saofacts_integer4;
using display_testing::Packet;
using namespace std::string_literals;

TEST(SectionLevel, RangeZeroTo199) {
  const float step = 1.0f;  // range 0 to 199
  struct Case {
    float v;
    int level;
  } cases[] = {{0.0f, 2},     {0.999f, 2}, {1.0f, 3},   {197.0f, 199},
               {198.0f, 200}, {1.0e30f, 200}, {-0.5f, 1}, {-1.0e30f, 1},
               {std::numeric_limits<float>::infinity(), 200},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(fitstool::section_level(c.v, 0.0f, step), c.level) << c.v;
}

class SectionLoader : public fits_testing::FitsSession {
 protected:
  void SetUp() override {
    FitsSession::SetUp();
    std::signal(SIGPIPE, SIG_IGN);
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    ::setenv("HOME", dir_.c_str(), 1);
    display::reset_for_tests();
    saofacts_integer4.configuration = 1;
    saofacts_integer2.frame_width = 512;
    saofacts_integer2.frame_height = 512;
    saofacts_integer2.current_map = 1;
    display_ = std::make_unique<display_testing::FakeDisplay>(dir_);
    display_->listen();
    ASSERT_EQ(display::si_open_namedpipe(), 0);
    display_->start_reading();
  }
  void TearDown() override {
    display_.reset();
    display::reset_for_tests();
    ::setenv("HOME", saved_home_.c_str(), 1);
    FitsSession::TearDown();
  }

  // The map of `h` on unit 11 as the file "sect.fits", map 1, plane 1.
  void open_map(const fixture::Hdu& h) {
    put("sect.fits", fixture::file_bytes({h}));
    connect(11, "sect.fits");
    fits::get_fits_info(11);
    fits::mapn = 1;
    fits::planen = 1;
    fits::dfile.name = "sect.fits";
    screen();
  }

  // A 32-bit real map whose pixel (c, r) is c + 1000 r, on unit 11 as the
  // file "sect.fits", map 1, plane 1.
  void open_ramp(int columns, int rows) {
    fixture::Hdu h = fixture::image(-32, {columns, rows});
    std::vector<double> v;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) v.push_back(c + 1000.0 * r);
    h.data = fixture::encode(-32, v);
    open_map(h);
  }

  // An I2 map of 4 x 3 pixels, BSCALE 0.5, BZERO 100 and BLANK -32768:
  // pixel (1, 1) BLANK, the others 100.5 to 105 by halves and 106.
  void open_blank_map() {
    fixture::Hdu h = fixture::image(16, {4, 3});
    h.bscale = 0.5;
    h.bzero = 100.0;
    h.cards = {fixture::int_card("BLANK", -32768)};
    h.data = fixture::encode(16, std::vector<double>{-32768, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
    open_map(h);
  }

  std::vector<Packet> packets() { return display_->packets(); }

  std::unique_ptr<display_testing::FakeDisplay> display_;

 private:
  std::string saved_home_;
};

const std::string boundaries_prompt =
    " Enter start-column end-column start-row end-row:  (default = entire map)\n BOUNDARIES=";
const std::string corner_prompt =
    " The upper left corner of the frame buffer is (0, 0)\n"
    " Enter the starting location of the lower left corner\n"
    " of the map boundary in the frame buffer:)\n"
    " (default = map centered in frame buffer)\n LOWER_LEFT=";
const std::string range_prompt =
    " Enter the minimum and maximum intensities:\n (default = values in chosen region)\n"
    " MINIMUM_MAXIMUM=";

TEST_F(SectionLoader, TheWholeMapCentredAndScaledToItsRange) {
  open_ramp(100, 50);
  type("\n\n\n");
  fitstool::saodels(11, 1, 0);
  const std::string shown = screen();
  EXPECT_EQ(shown.find("changed"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(0, boundaries_prompt.size()), boundaries_prompt);
  EXPECT_EQ(saofacts_integer2.x0[0], 206);
  EXPECT_EQ(saofacts_integer2.y1[0], 280);
  EXPECT_EQ(saofacts_integer2.nx[0], 100);
  EXPECT_EQ(saofacts_integer2.ny[0], 50);
  EXPECT_EQ(saofacts_integer4.xorg[0][0], 1);
  EXPECT_EQ(saofacts_integer4.yorg[0][0], 1);
  EXPECT_EQ(display::ch_tvfacts.names[0], "sect.fits");
  const float step = (50100.0f - 1001.0f) / 199.0f;
  EXPECT_FLOAT_EQ(display::saofacts_real4.step[0], step);

  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 5u);  // WCS, then 16, 16, 16 and 2 rows
  EXPECT_EQ(p[0].header, display::image_wcs_header(9, 1));
  EXPECT_EQ(p[0].body.size(), 68u);
  EXPECT_EQ(p[0].body.substr(0, 30), "sect.fits\n1. 0. 0. -1.  -204.5");
  EXPECT_EQ(p[0].body.substr(30, 8), "   281.5");
  EXPECT_EQ(p[1].header, display::pixel_block_header(16 * 512, 280 - 15));
  EXPECT_EQ(p[4].header, display::pixel_block_header(2 * 512, 280 - 49));
  // The block's last frame row is image row 1: pixel (1, 1) at column 206.
  const std::string& first = p[1].body;
  EXPECT_EQ(first[15 * 512 + 205], 0);
  EXPECT_EQ(static_cast<unsigned char>(first[15 * 512 + 206]), 2);  // the minimum
  EXPECT_EQ(static_cast<unsigned char>(first[15 * 512 + 206 + 1]),
            fitstool::section_level(1002.0f + 1000.0f * 0.0f, 1001.0f, step));
  EXPECT_EQ(static_cast<unsigned char>(p[4].body[206 + 99]), 200);  // the maximum
}

// The display shows level L as z1 + (L - 1) (z2 - z1) / 199, z1 and z2 the
// WCS text's values of levels 1 and 200: every pixel of the range, on the
// grid of steps or between, reads back within half a step.
TEST_F(SectionLoader, EveryPixelReadsBackWithinHalfAStep) {
  open_ramp(10, 10);  // 1001 ... 10010
  struct Case {
    std::string range;
    float zmin, zmax;
    std::string z1, z2;  // as the WCS text sends them
  } cases[] = {{"1001 10010\n", 1001.0f, 10010.0f, " 0.97836E+03", " 0.99874E+04"},
               {"0 199\n", 0.0f, 199.0f, "-0.50000E+00", " 0.19850E+03"},
               {"-398 0\n", -398.0f, 0.0f, "-0.39900E+03", "-0.10000E+01"}};
  for (const Case& c : cases) {
    type("\n\n" + c.range);
    fitstool::saodels(11, 1, 2);
    screen();
    const float step = (c.zmax - c.zmin) / 199.0f;
    const float z1 = display::saofacts_real4.low[0];
    const float z2 = display::saofacts_real4.high[0];
    for (int i = 0; i <= 199 * 8; ++i) {
      const float v = c.zmin + static_cast<float>(i) * step / 8.0f;
      const int level = fitstool::section_level(v, c.zmin, step);
      const double shown = z1 + (level - 1) * (static_cast<double>(z2) - z1) / 199.0;
      EXPECT_LE(std::abs(shown - v), 0.5 * step * (1.0 + 1e-4)) << c.range << " value " << v;
    }
  }
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), std::size(cases));
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].body.substr(9 + 30, 12), cases[i].z1) << cases[i].range;
    EXPECT_EQ(p[i].body.substr(9 + 43, 12), cases[i].z2) << cases[i].range;
  }
}

TEST_F(SectionLoader, BoundsClippedEmptySetsAndOversizeSectionsAskAgain) {
  open_ramp(600, 20);
  // 50 40 1 10: empty; the whole map: 600 columns do not fit; 0 120 1 10:
  // clipped to columns 1-120 (changed), placed at -5 -5 (moved to 0, 9).
  type("50 40 1 10\n\n\n0 120 1 10\n-5 -5\n\n");
  fitstool::saodels(11, 1, 2);
  const std::string shown = screen();
  const std::string changed = " Boundary parameter was changed\n";
  EXPECT_NE(shown.find(boundaries_prompt + changed + corner_prompt), std::string::npos) << shown;
  EXPECT_NE(shown.find(boundaries_prompt + " You can not display an empty set;  try again\n" +
                       boundaries_prompt),
            std::string::npos)
      << shown;
  // The default corner, centred, echoed: (-44, 265).
  EXPECT_NE(shown.find(corner_prompt + "        -44\n        265\n"
                                       " Starting location in frame was changed\n"
                                       " Buffer not wide enough for image;  try again\n" +
                       boundaries_prompt),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find(corner_prompt + " Starting location in frame was changed\n" + range_prompt),
            std::string::npos)
      << shown;
  EXPECT_EQ(saofacts_integer2.x0[0], 0);
  EXPECT_EQ(saofacts_integer2.y1[0], 9);
  EXPECT_EQ(saofacts_integer2.nx[0], 120);
  EXPECT_EQ(saofacts_integer2.ny[0], 10);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 1u);  // mode 2: the WCS text only
}

// Bounds beyond the map are clipped to it, rows as columns, and said so;
// bounds within it go unremarked.
TEST_F(SectionLoader, BoundsBeyondTheMapAreClippedAndSaid) {
  open_ramp(30, 40);
  const struct {
    const char* bounds;
    bool changed;
    int nx, ny;
  } cases[] = {{"1 10 1 9999", true, 10, 40},
               {"1 10 -3 40", true, 10, 40},
               {"1 99 1 40", true, 30, 40},
               {"0 10 1 40", true, 10, 40},
               {"5 10 2 39", false, 6, 38}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bounds);
    type(std::string(c.bounds) + "\n\n\n");
    fitstool::saodels(11, 1, 2);
    const std::string shown = screen();
    EXPECT_EQ(shown.find(boundaries_prompt + " Boundary parameter was changed\n" + corner_prompt) !=
                  std::string::npos,
              c.changed)
        << shown;
    EXPECT_NE(shown.find(corner_prompt), std::string::npos) << shown;
    EXPECT_EQ(saofacts_integer2.nx[0], c.nx);
    EXPECT_EQ(saofacts_integer2.ny[0], c.ny);
  }
}

TEST_F(SectionLoader, EqualLimitsAreAskedAgainAndRowsGoOneAPacket) {
  open_ramp(30, 40);
  type("\n\n5 5\n0 199\n");
  fitstool::saodels(11, 1, 1);
  const std::string shown = screen();
  EXPECT_NE(shown.find(range_prompt + " ERROR:  The minimum and the maximum must differ and be finite\n" +
                       range_prompt),
            std::string::npos)
      << shown;
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 41u);
  // Corner (241, 275): the lowest image row first.
  EXPECT_EQ(p[1].header, display::pixel_row_header(30, 241, 275));
  EXPECT_EQ(p[40].header, display::pixel_row_header(30, 241, 275 - 39));
  EXPECT_EQ(p[1].body, std::string(30, '\xC8'));  // all far above 199
}

// Rows that end at the frame's right edge go whole.
TEST_F(SectionLoader, RowsAtTheRightEdgeOfTheFrameGoWhole) {
  open_ramp(30, 2);
  type("\n482 39\n0 199\n");
  fitstool::saodels(11, 1, 1);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].header, display::pixel_row_header(30, 482, 39));
  EXPECT_EQ(p[1].body.size(), 30u);
}

TEST_F(SectionLoader, FortyRowsGoInThreeBlocks) {
  open_ramp(10, 40);
  type("\n\n0 199\n");
  fitstool::saodels(11, 1, 0);
  const std::vector<Packet> p = packets();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1].body.size(), 16u * 512u);
  EXPECT_EQ(p[2].body.size(), 16u * 512u);
  EXPECT_EQ(p[3].body.size(), 8u * 512u);
  const std::int32_t y1 = saofacts_integer2.y1[0];
  EXPECT_EQ(p[1].header, display::pixel_block_header(16 * 512, y1 - 15));
}

// A map with an empty axis has no section to show: refused before any
// question (its column bounds once pointed before the row read).
TEST_F(SectionLoader, AMapWithAnEmptyAxisIsRefused) {
  for (const auto& [columns, rows] : {std::pair{0, 10}, std::pair{10, 0}}) {
    open_ramp(columns, rows);
    fitstool::saodels(11, 1, 0);
    EXPECT_EQ(screen(), " ERROR:  The map holds no image pixels that can be shown\n")
        << columns << " x " << rows;
    EXPECT_TRUE(packets().empty());
    support::close_unit(11);
  }
}

// A BLANK pixel of an integer map is undefined: it has no value to count
// in the range, and goes to the display as a NaN pixel goes (level 0), in
// blocks (mode 0) and in rows (mode 1) alike.
class SectionLoaderBlank : public SectionLoader, public ::testing::WithParamInterface<int> {};

TEST_P(SectionLoaderBlank, BlankPixelsAreLeftOutOfTheRangeAndSentAsUndefined) {
  const int mode = GetParam();
  open_blank_map();
  type("\n\n\n");
  fitstool::saodels(11, 1, mode);
  const std::string shown = screen();
  EXPECT_NE(shown.find(range_prompt + "   100.500      \n   106.000      \n"), std::string::npos)
      << shown;
  const std::vector<Packet> p = packets();
  const int x0 = saofacts_integer2.x0[0];
  // Pixel (c, r) in the packets: one block of the three rows, top row
  // first, or one packet a row from row 1.
  const auto level = [&](int c, int r) {
    const std::string& body = mode == 0 ? p.at(1).body : p.at(static_cast<std::size_t>(r)).body;
    const int at = mode == 0 ? (3 - r) * 512 + x0 + c - 1 : c - 1;
    return static_cast<int>(static_cast<unsigned char>(body.at(static_cast<std::size_t>(at))));
  };
  ASSERT_EQ(p.size(), mode == 0 ? 2u : 4u);
  EXPECT_EQ(level(1, 1), 0);    // BLANK
  EXPECT_EQ(level(2, 1), 2);    // 100.5, the minimum
  EXPECT_EQ(level(4, 3), 200);  // 106, the maximum
  EXPECT_EQ(level(3, 1), fitstool::section_level(101.0f, 100.5f, 5.5f / 199.0f));
}

INSTANTIATE_TEST_SUITE_P(BlocksAndRows, SectionLoaderBlank, ::testing::Values(0, 1));

TEST_F(SectionLoader, NoFrameNoSection) {
  open_ramp(10, 10);
  saofacts_integer2.frame_width = 0;
  fitstool::saodels(11, 1, 0);
  EXPECT_EQ(screen(), " ERROR:  The display frame is not set up: no section can be shown\n");
  EXPECT_TRUE(packets().empty());
}

}  // namespace
