// Axis world coordinates: read mode on the header cards of a map (and the
// pixel centres when the cards are missing or unusable), write mode with
// the units of the axis type, and a written header read back.
#include "fitstool/world_coordinates.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fits/index.hpp"
#include "support/fixed_text.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;

struct Axis {
  std::string type;
  float x0 = 0, xn = 0, dx = 0;
};

class WorldCoordinates : public fits_testing::FitsSession {
 protected:
  // A 100 x 40 map with the given cards, connected on unit 11.
  void open_with(const std::vector<std::string>& cards) {
    Hdu h = image(-32, {100, 40});
    h.cards = cards;
    put("w.fits", file_bytes({h}));
    connect(11, "w.fits");
    fits::get_fits_info(11);
    screen();
  }
  Axis read(int axis) {
    support::FixedText<50> type("junk");
    Axis a;
    fitstool::binvalfits(11, 1, std::span<char>(type.data(), 50), a.x0, a.xn, a.dx, 1, axis);
    a.type = std::string(type.trimmed());
    return a;
  }
  void write(const std::string& type, float x0, float dx, int axis) {
    support::FixedText<50> t(type);
    float xn = 0;
    fitstool::binvalfits(11, 1, std::span<char>(t.data(), 50), x0, xn, dx, 0, axis);
  }
  // The card of `keyword` in the file's header, or "" when there is none.
  std::string card(const std::string& keyword) {
    const std::string bytes = file("w.fits");
    const std::string key = (keyword + "        ").substr(0, 8);
    for (std::size_t at = 0; at + 80 <= bytes.size() && at < 2880 * 4; at += 80) {
      if (bytes.compare(at, 8, key) == 0) return bytes.substr(at, 80);
    }
    return "";
  }
};

TEST_F(WorldCoordinates, ReadsTheAxisCards) {
  open_with({string_card("CTYPE1", "WAVELENGTH"), real_card("CRPIX1", 1.0),
             real_card("CRVAL1", 4000.0), real_card("CDELT1", 2.0), string_card("CTYPE2", "FREQ"),
             real_card("CRPIX2", 3.5), real_card("CRVAL2", 10.0), real_card("CDELT2", -0.5)});
  const Axis a = read(1);
  EXPECT_EQ(a.type, "WAVELENGTH");
  EXPECT_EQ(a.x0, 4001.0F);
  EXPECT_EQ(a.xn, 4199.0F);
  EXPECT_EQ(a.dx, 2.0F);
  // Axis 2: CRVAL2 - (CRPIX2 - 1.5) * CDELT2 = 11; 40 rows.
  const Axis b = read(2);
  EXPECT_EQ(b.type, "FREQ");
  EXPECT_EQ(b.x0, 11.0F);
  EXPECT_EQ(b.xn, 11.0F + 39 * -0.5F);
  EXPECT_EQ(b.dx, -0.5F);
  // Any other axis number keeps the last one (2).
  const Axis c = read(0);
  EXPECT_EQ(c.type, "FREQ");
  EXPECT_EQ(screen(), "");
}

TEST_F(WorldCoordinates, MissingCardsGivePixelCentres) {
  open_with({});
  for (int axis : {1, 2}) {
    const Axis a = read(axis);
    EXPECT_EQ(a.type, "PIXEL");
    EXPECT_EQ(a.x0, 1.5F);
    EXPECT_EQ(a.dx, 1.0F);
    EXPECT_EQ(a.xn, axis == 1 ? 100.5F : 40.5F);
  }
}

TEST_F(WorldCoordinates, OneLeadingBlankOfTheTypeIsRemoved) {
  open_with({raw_card("CTYPE1  = ' FREQ'"), raw_card("CTYPE2  = '  FREQ'")});
  EXPECT_EQ(read(1).type, "FREQ");
  EXPECT_EQ(read(2).type, " FREQ");
}

// A step of 0, or values beyond the 32-bit range, give every point one x:
// the pixel centres are used, with a warning.
TEST_F(WorldCoordinates, UnusableAxisFallsBackToPixelCentres) {
  const std::vector<std::vector<std::string>> headers = {
      {string_card("CTYPE1", "WAVELENGTH"), real_card("CDELT1", 0.0)},
      {string_card("CTYPE1", "WAVELENGTH"), real_card("CRVAL1", 3.0e38),
       real_card("CDELT1", 1.0e37)},
  };
  for (const auto& cards : headers) {
    support::close_all_units();
    open_with(cards);
    const Axis a = read(1);
    EXPECT_EQ(a.type, "PIXEL");
    EXPECT_EQ(a.x0, 1.5F);
    EXPECT_EQ(a.dx, 1.0F);
    EXPECT_EQ(a.xn, 100.5F);
    EXPECT_EQ(screen(),
              " WARNING!  The world coordinates of axis 1 are unusable (step 0 or not finite): "
              "pixel centres are plotted\n Execution continues\n");
  }
}

TEST(WorldCoordinateValues, NonFiniteValuesFallBackToPixelCentres) {
  support::terminal::use_memory("");
  std::array<float, 3> x{};
  EXPECT_TRUE(fitstool::world_coordinates(x, 4001.0F, 2.0F, 100, 1));
  EXPECT_EQ(x, (std::array<float, 3>{4199.0F, 4201.0F, 4203.0F}));
  // X0 and the last pixel finite, but the step times the pixel number not.
  EXPECT_FALSE(fitstool::world_coordinates(x, 3.0e38F, -3.0e34F, 20000, 2));
  EXPECT_EQ(x, (std::array<float, 3>{20000.5F, 20001.5F, 20002.5F}));
  EXPECT_NE(support::terminal::take_output().find("axis 2 are unusable"), std::string::npos);
  support::terminal::use_real();
}

TEST_F(WorldCoordinates, WritesCardsWithTheUnitsOfTheType) {
  open_with({});
  write("FREQ", 100.0F, 0.5F, 1);
  EXPECT_EQ(card("CTYPE1"), raw_card("CTYPE1  = 'FREQ    '           / hertz"));
  EXPECT_EQ(card("CRPIX1"), raw_card("CRPIX1  =        0.1500000E+01 / pixels"));
  EXPECT_EQ(card("CRVAL1"), raw_card("CRVAL1  =        0.1000000E+03 / hertz"));
  EXPECT_EQ(card("CDELT1"), raw_card("CDELT1  =        0.5000000E+00 / hertz/pixel"));
  // Read back: the same first pixel and step.
  const Axis a = read(1);
  EXPECT_EQ(a.type, "FREQ");
  EXPECT_EQ(a.x0, 100.0F);
  EXPECT_EQ(a.dx, 0.5F);
  EXPECT_EQ(a.xn, 149.5F);
  EXPECT_VERIFIED(dir_ / "w.fits");
}

TEST_F(WorldCoordinates, WriteModeReplacesCardsAndLeavesOtherTypesUncommented) {
  open_with({string_card("CTYPE2", "OLD"), real_card("CDELT2", 9.0)});
  write("VELOCITY", -3.25F, 0.125F, 2);
  EXPECT_EQ(card("CTYPE2"), raw_card("CTYPE2  = 'VELOCITY'           /"));
  EXPECT_EQ(card("CRVAL2"), raw_card("CRVAL2  =       -0.3250000E+01 /"));
  EXPECT_EQ(card("CDELT2"), raw_card("CDELT2  =        0.1250000E+00 /"));
  const Axis a = read(2);
  EXPECT_EQ(a.type, "VELOCITY");
  EXPECT_EQ(a.x0, -3.25F);
  EXPECT_EQ(a.dx, 0.125F);
  write("PIXEL", 1.5F, 1.0F, 1);  // both axes described: a complete header
  EXPECT_EQ(card("CDELT1"), raw_card("CDELT1  =        0.1000000E+01 / pixels"));
  EXPECT_VERIFIED(dir_ / "w.fits");
}

// An axis of angles is commented in arc seconds, its step per pixel.
TEST_F(WorldCoordinates, AnAngleAxisIsCommentedInArcSeconds) {
  open_with({});
  write("ANGLE", 12.0F, 0.25F, 2);
  EXPECT_EQ(card("CTYPE2"), raw_card("CTYPE2  = 'ANGLE   '           / arc sec"));
  EXPECT_EQ(card("CRVAL2"), raw_card("CRVAL2  =        0.1200000E+02 / arc sec"));
  EXPECT_EQ(card("CDELT2"), raw_card("CDELT2  =        0.2500000E+00 / arc sec/pixel"));
  EXPECT_EQ(card("CRPIX2"), raw_card("CRPIX2  =        0.1500000E+01 / pixels"));
}

TEST(AxisUnits, TableByWholeType) {
  EXPECT_EQ(fitstool::axis_units("ANGLE").value, "arc sec");
  EXPECT_EQ(fitstool::axis_units("ANGLE").per_pixel, "arc sec/pixel");
  EXPECT_EQ(fitstool::axis_units("WAVEL(A)").per_pixel, "Angstroms/pixel");
  EXPECT_EQ(fitstool::axis_units("SPATIAL FREQUENCY  ").value, "pixel pairs/pixel");
  EXPECT_EQ(fitstool::axis_units("LOG(SPATIAL FREQ)").per_pixel, "log(pixel pairs/pixel)/pixel");
  EXPECT_EQ(fitstool::axis_units("PIXELS").value, "");
  EXPECT_EQ(fitstool::axis_units("pixel").value, "");
}

}  // namespace
