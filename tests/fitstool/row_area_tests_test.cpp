// The row and area tests run in process on files made by the test FITS
// writer: paths chosen by data format, one-dimensional maps, large areas
// moved in bands, maps that hold no pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fitstool/row_area_tests.hpp"
#include "support/stop.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;

TEST(PixelPath, ChoosesPrecisionAndFieldByFormat) {
  using fits::DataFormat;
  struct Case {
    DataFormat format;
    bool dual;
    int width;
    int digits;
  };
  const Case cases[] = {
      {DataFormat::I1, false, 15, 7}, {DataFormat::I2, false, 15, 7},
      {DataFormat::I4, true, 15, 7},  {DataFormat::R4, false, 15, 7},
      {DataFormat::C8, false, 15, 7}, {DataFormat::R8, true, 25, 16},
      {DataFormat::C16, true, 25, 16},
  };
  for (const auto& c : cases) {
    const auto p = fitstool::pixel_path(c.format);
    const auto code = fits::format_info(c.format).code;
    EXPECT_EQ(p.dual, c.dual) << code;
    EXPECT_EQ(p.width, c.width) << code;
    EXPECT_EQ(p.digits, c.digits) << code;
  }
}

class RowAreaTests : public fits_testing::FitsSession {
 protected:
  // Connects and indexes `name` on unit 11 with map 1, plane 1 current.
  void open(const std::string& name) {
    connect(11, name);
    fits::get_fits_info(11);
    fits::mapn = 1;
    fits::planen = 1;
    screen();
  }
};

TEST_F(RowAreaTests, OneDimensionalMapHasOneRow) {
  Hdu h = image(-32, {5});
  h.data = encode(-32, std::vector<double>{1, 2, 3, 4, 5});
  put("v.fits", file_bytes({h}));
  open("v.fits");
  type("2\n1\n4,5\n");
  fitstool::read_row_test(11);
  EXPECT_EQ(screen(),
            " Enter the row number:  (default = 1)\n IROW= ERROR:  The row number must lie "
            "between 1 and 1\n Enter the row number:  (default = 1)\n IROW= Enter the start "
            "column and end column:\n COLUMNS= COLUMN       VALUE\n      4       4.000000    \n"
            "      5       5.000000    \n");
}

// An area of more than one band: every band lands in its own rows.
TEST_F(RowAreaTests, LargeAreasAreWrittenBandByBand) {
  constexpr int width = 2100;
  constexpr int height = 2100;  // 4.4 million pixels: two bands
  Hdu h = image(8, {width, height});
  std::vector<double> v(static_cast<std::size_t>(width) * height, 3);
  h.data = encode(8, v);
  put("big.fits", file_bytes({h}));
  open("big.fits");
  type("2,2099\n1,2100\n7\n");
  fitstool::write_area_test(11);
  support::close_all_units();
  for (int r = 1; r <= height; ++r)
    for (int c = 2; c <= width - 1; ++c) v[static_cast<std::size_t>((r - 1) * width + c - 1)] = 7;
  h.data = encode(8, v);
  EXPECT_EQ(file("big.fits"), as_string(file_bytes({h})));
}

// A row longer than one block is written in pieces of columns.
TEST_F(RowAreaTests, RowsLongerThanABlockAreWrittenPieceByPiece) {
  constexpr int width = (1 << 22) + 6;
  Hdu h = image(8, {width, 2});
  std::vector<double> v(2 * static_cast<std::size_t>(width), 3);
  h.data = encode(8, v);
  put("long.fits", file_bytes({h}));
  open("long.fits");
  type("2\n3," + std::to_string(width - 1) + "\n7\n");
  fitstool::write_row_test(11);
  support::close_all_units();
  for (int c = 3; c <= width - 1; ++c) v[static_cast<std::size_t>(width + c - 1)] = 7;
  h.data = encode(8, v);
  EXPECT_EQ(file("long.fits"), as_string(file_bytes({h})));
}

// An image whose rows hold no columns (NAXIS1 = 0) has no pixel to read or
// write: each test refuses it before any question.
TEST_F(RowAreaTests, AMapWithoutColumnsIsRefusedBeforeAnyQuestion) {
  put("z.fits", file_bytes({image(16, {0, 3})}));
  open("z.fits");
  for (const auto test : {fitstool::read_row_test, fitstool::read_area_test,
                          fitstool::write_row_test, fitstool::write_area_test}) {
    type("1\n1,2\n1,2\n5\n");
    EXPECT_FALSE(test(11));
    EXPECT_EQ(screen(), " ERROR:  The chosen map holds no image pixels\n");
  }
}

TEST_F(RowAreaTests, AMapWithoutPixelsIsRefusedBeforeAnyQuestion) {
  put("t.fits", file_bytes({empty_primary(), bintable(8, {"abcdefgh", "ijklmnop"})}));
  open("t.fits");
  const std::string before = file("t.fits");
  type("1\n1,2\n5\n");
  fitstool::write_row_test(11);
  EXPECT_EQ(screen(), " ERROR:  The chosen map holds no image pixels\n");
  EXPECT_EQ(file("t.fits"), before);
}

}  // namespace

namespace {

// "VALUE=" of tests 5 and 6 at the limits of each format: the values at
// each end of what the map stores are written as they are; one stored step
// beyond each is refused with its message and the question comes again.
struct ValueLimits {
  const char* name;
  int bitpix;
  double bscale;
  double bzero;
  const char* low;     // the smallest value stored as it is
  const char* high;    // the largest
  const char* below;   // one step below
  const char* above;   // one step above
  const char* refusal;
  double low_stored;   // what the file then holds
  double high_stored;
};

class ValueBoundaries : public RowAreaTests, public ::testing::WithParamInterface<ValueLimits> {
 protected:
  // Runs test 5 (row) or 6 (area) on pixel (1, 1) typing `beyond` first,
  // then `value`; returns the stored value of that pixel.
  double write_after_refusal(bool area, const char* beyond, const char* value) {
    const ValueLimits& c = GetParam();
    Hdu h = image(c.bitpix, {2, 1});
    if (c.bscale != 1.0) h.bscale = c.bscale;
    if (c.bzero != 0.0) h.bzero = c.bzero;
    put("v.fits", file_bytes({h}));
    open("v.fits");
    type((area ? std::string("1,1\n1,1\n") : std::string("1\n1,1\n")) + beyond + "\n" + value +
         "\n");
    try {
      if (area) {
        fitstool::write_area_test(11);
      } else {
        fitstool::write_row_test(11);
      }
    } catch (const support::StopRequested&) {
      ADD_FAILURE() << "stopped";
    }
    const std::string out = screen();
    EXPECT_NE(out.find(std::string(" ERROR:  ") + c.refusal + "\n"), std::string::npos)
        << c.name << ": " << out;
    EXPECT_EQ(out.find(" ERROR:  ", out.find(" ERROR:  ") + 1), std::string::npos) << out;
    support::close_all_units();
    const std::string bytes = file("v.fits");
    const std::size_t width = static_cast<std::size_t>(std::abs(c.bitpix) / 8);
    const auto stored = decode(c.bitpix, as_bytes(bytes.substr(2880, 2 * width)));
    EXPECT_EQ(stored[1], 0.0) << "only the pixel asked for changes";
    return stored[0];
  }
};

TEST_P(ValueBoundaries, LimitsAreWrittenAndOneStepBeyondIsRefused) {
  const ValueLimits& c = GetParam();
  EXPECT_EQ(write_after_refusal(false, c.above, c.high), c.high_stored) << "test 5";
  EXPECT_EQ(write_after_refusal(true, c.below, c.low), c.low_stored) << "test 6";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ValueBoundaries,
    ::testing::Values(
        ValueLimits{"I1", 8, 1, 0, "0", "255", "-1", "256",
                    "The value must lie between 0 and 255 for this map", 0, 255},
        ValueLimits{"I1_negative_scale", 8, -1, 0, "-255", "0", "-256", "1",
                    "The value must lie between -255 and 0 for this map", 255, 0},
        ValueLimits{"I2", 16, 1, 0, "-32768", "32767", "-32769", "32768",
                    "The value must lie between -32768 and 32767 for this map", -32768, 32767},
        ValueLimits{"I2_scaled", 16, 2, 100, "-65436", "65634", "-65438", "65636",
                    "The value must lie between -65436 and 65634 for this map", -32768, 32767},
        ValueLimits{"I4", 32, 1, 0, "-2147483648", "2147483647", "-2147483649", "2147483648",
                    "The value must lie between -2147483648 and 2147483647 for this map",
                    -2147483648.0, 2147483647.0},
        // Beyond the 32-bit range the answer itself is refused.
        ValueLimits{"R4", -32, 1, 0, "-3.4E38", "3.4028234E38", "-1E39", "1E39",
                    "VALUE OUT OF RANGE FOR THIS DATA TYPE", -3.4e38f, 3.4028234e38f},
        ValueLimits{"R4_scaled", -32, 0.5, 0, "-1.7014117E38", "1.7014117E38", "-1.8E38",
                    "1.8E38",
                    "The value is too large for the 32-bit floating-point pixels of this map",
                    2 * -1.7014117e38f, 2 * 1.7014117e38f},
        ValueLimits{"R8_scaled", -64, 1e-300, 0, "-1E8", "1E8", "-1E9", "1E9",
                    "The value is too large for the pixels of this map", -1e8 / 1e-300,
                    1e8 / 1e-300}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
