// The row and area tests run in process on files made by the test FITS
// writer: paths chosen by data format, one-dimensional maps, large areas
// moved in bands, maps that hold no pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fitstool/row_area_tests.hpp"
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
