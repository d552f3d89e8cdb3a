// The checked view of a map: each fact read once from the index, the maps
// that hold no pixels, a file cut short, and the range of values each
// format stores under a scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fits/data_formats.hpp"
#include "fits/map_info.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;
using fits::DataFormat;

// Checks what `fits::map_info` reports for maps of every kind, then the helpers for the values a
// format can store, `IntegerPixels` with its BLANK, and the data format table. Each `MapInfo` test
// must write its bytes, connect them on unit `lu` and index them before it asks `map_info`
// anything. The range, pixel and format tests need no file. Units other than `lu` are asked only
// to show that they give no view.
constexpr int lu = 11;

// The one order of calls the `MapInfo` tests need: the file is put, connected on `lu`, then
// indexed by `get_fits_info`.
class MapInfo : public fits_testing::FitsSession {
 protected:
  void index(const Bytes& bytes) {
    put("t.fits", bytes);
    connect(lu, "t.fits");
    fits::get_fits_info(lu);
  }
};

TEST_F(MapInfo, PlainScaledImageWithBlank) {
  Hdu h = image(16, {7, 5});
  h.bscale = 2.0;
  h.bzero = 100.0;
  h.cards = {int_card("BLANK", -32768)};
  index(file_bytes({h}));
  // In a plain image the primary header is the map, so maps 0 and 1 give the same facts and each
  // reports the number it was asked for.
  for (int map : {0, 1}) {
    const auto info = fits::map_info(lu, map);
    ASSERT_TRUE(info) << map;
    EXPECT_EQ(info->map, map);
    EXPECT_EQ(info->format, DataFormat::I2);
    EXPECT_EQ(info->bitpix, 16);
    EXPECT_EQ(info->naxis, 2);
    EXPECT_EQ(info->columns, 7);
    EXPECT_EQ(info->rows, 5);
    EXPECT_EQ(info->planes, 1);
    EXPECT_EQ(info->scaling.bscale, 2.0);
    EXPECT_EQ(info->scaling.bzero, 100.0);
    EXPECT_EQ(info->blank, -32768);
    // Worked: 7 x 5 pixels of 2 bytes give 70 bytes, and present_pixels is 70 / 2 = 35.
    EXPECT_EQ(info->data_bytes, 70);
    EXPECT_EQ(info->present_bytes, 70);
    EXPECT_EQ(info->present_pixels(), 35);
    EXPECT_EQ(info->pixel_bytes(), 2);
    EXPECT_EQ(info->data_records.first, 2);
    EXPECT_FALSE(info->truncated);
    EXPECT_TRUE(info->is_image());
    EXPECT_TRUE(info->holds_pixels);
  }
  // Map 2 lies beyond a one-map file and -1 is never a map. Like an unindexed unit, each gives an
  // empty optional rather than an error.
  EXPECT_FALSE(fits::map_info(lu, 2));
  EXPECT_FALSE(fits::map_info(lu, -1));
  EXPECT_FALSE(fits::map_info(21, 1));
  EXPECT_FALSE(fits::map_info(12, 0));  // never indexed
}

TEST_F(MapInfo, ExtensionsOfEveryKind) {
  // BITPIX -32 with axes 4 x 3 x 2 and CTYPE3 COMPLEX read as C8, whose two planes hold real and
  // imaginary parts.
  Hdu c8 = image(-32, {4, 3, 2}, false);
  c8.cards = {string_card("CTYPE3", "COMPLEX")};
  // Maps in order: 0 the empty primary header, 1 the complex cube, 2 a binary table, 3 a one-axis
  // R8 image.
  index(file_bytes({empty_primary(), c8, bintable(14, {"first row", "second row"}),
                    image(-64, {3}, false)}));
  const auto primary = fits::map_info(lu, 0);
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->naxis, 0);
  EXPECT_FALSE(primary->holds_pixels);

  const auto complex = fits::map_info(lu, 1);
  ASSERT_TRUE(complex);
  EXPECT_EQ(complex->format, DataFormat::C8);
  EXPECT_EQ(complex->planes, 2);
  EXPECT_FALSE(complex->blank);
  EXPECT_TRUE(complex->holds_pixels);
  // Worked: column 2, row 3 and plane 2, counted from 1, lie (2-1)*12 + (3-1)*4 + (2-1) = 21
  // pixels after the first pixel.
  EXPECT_EQ(complex->pixel_index(2, 3, 2), 4 * 3 + 2 * 4 + 1);

  const auto table = fits::map_info(lu, 2);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->type, fits::HduType::bintable);
  EXPECT_FALSE(table->is_image());
  EXPECT_FALSE(table->holds_pixels);
  // A table is no image, yet its columns and rows are still taken from its two axes.
  EXPECT_EQ(table->columns, 14);
  EXPECT_EQ(table->rows, 2);

  const auto line = fits::map_info(lu, 3);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->format, DataFormat::R8);
  EXPECT_EQ(line->columns, 3);
  // A one-axis map reads as a single row.
  EXPECT_EQ(line->rows, 1);
  EXPECT_TRUE(line->holds_pixels);
}

// The file ends 1000 bytes into the data of a 10 x 100 I4 map: the view
// says how much of it is there, in bytes and whole pixels.
TEST_F(MapInfo, TruncatedMapTellsWhatIsPresent) {
  Bytes bytes = file_bytes({image(32, {10, 100})});
  // One header record plus 1002 of the 4000 data bytes (10 x 100 x 4). That is 1002 / 4 = 250
  // whole pixels; the two odd bytes count in present_bytes only.
  bytes.resize(2880 + 1002);
  index(bytes);
  // Takes what indexing printed, which this test leaves unchecked.
  screen();
  const auto info = fits::map_info(lu, 1);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->truncated);
  EXPECT_EQ(info->data_bytes, 4000);
  EXPECT_EQ(info->present_bytes, 1002);
  EXPECT_EQ(info->present_pixels(), 250);
  EXPECT_TRUE(info->holds_pixels);
}

TEST_F(MapInfo, NotFitsHasNoMaps) {
  // One record of text is not FITS, so not even map 0 exists.
  index(as_bytes(std::string(2880, 'x')));
  screen();
  EXPECT_FALSE(fits::map_info(lu, 0));
  EXPECT_FALSE(fits::map_info(lu, 1));
}

// ---- the values each format stores ------------------------------------------

struct RangeCase {
  DataFormat format;
  fits::Scaling scaling;
  // `low` and `high` are the scaled values of the lowest and highest stored integers.
  double low;
  double high;
};

TEST(StorableRange, IntegerFormatsUnderScaling) {
  // Worked: I1 stores 0..255. With BSCALE -2 and BZERO 10, 0 reads 10 and 255 reads -500, so a
  // negative scale swaps the ends. For I4 with BSCALE 0.5, -2^31 * 0.5 = -1073741824 and (2^31 -
  // 1) * 0.5 = 1073741823.5.
  const std::vector<RangeCase> cases = {
      {DataFormat::I1, {1.0, 0.0}, 0.0, 255.0},
      {DataFormat::I1, {-2.0, 10.0}, -500.0, 10.0},
      {DataFormat::I2, {1.0, 0.0}, -32768.0, 32767.0},
      {DataFormat::I2, {1.0, 32768.0}, 0.0, 65535.0},
      {DataFormat::I4, {1.0, 0.0}, -2147483648.0, 2147483647.0},
      {DataFormat::I4, {0.5, 0.0}, -1073741824.0, 1073741823.5},
  };
  for (const auto& c : cases) {
    const std::string what(fits::format_info(c.format).code);
    const auto range = fits::storable_range(c.format, c.scaling);
    ASSERT_TRUE(range) << what;
    EXPECT_EQ(range->low, c.low) << what;
    EXPECT_EQ(range->high, c.high) << what;
    // The limits themselves are stored as they are; one stored step beyond
    // each is not.
    const double step = std::abs(c.scaling.bscale);
    EXPECT_TRUE(fits::storable(c.format, c.scaling, c.low)) << what;
    EXPECT_TRUE(fits::storable(c.format, c.scaling, c.high)) << what;
    EXPECT_FALSE(fits::storable(c.format, c.scaling, c.low - step)) << what;
    EXPECT_FALSE(fits::storable(c.format, c.scaling, c.high + step)) << what;
  }
  // A zero BSCALE gives no range at all.
  EXPECT_FALSE(fits::storable_range(DataFormat::I2, {0.0, 0.0}));
}

TEST(StorableRange, FloatingPointFormats) {
  const double fmax = std::numeric_limits<float>::max();
  for (DataFormat f : {DataFormat::R4, DataFormat::C8}) {
    // Floating formats have no `storable_range`, yet `storable` still answers for them: the scaled
    // value must stay within a float's finite span.
    EXPECT_FALSE(fits::storable_range(f, {}));
    EXPECT_TRUE(fits::storable(f, {}, fmax));
    EXPECT_TRUE(fits::storable(f, {}, -fmax));
    EXPECT_FALSE(fits::storable(f, {}, 1e39));
    EXPECT_FALSE(fits::storable(f, {0.5, 0.0}, fmax));  // stored as 2 * value
  }
  for (DataFormat f : {DataFormat::R8, DataFormat::C16}) {
    EXPECT_TRUE(fits::storable(f, {}, 1e300));
    // Stored as 1e300 / 1e-10 = 1e310, which no double holds.
    EXPECT_FALSE(fits::storable(f, {1e-10, 0.0}, 1e300));
  }
  // NaN counts as storable, even for an integer format.
  EXPECT_TRUE(fits::storable(DataFormat::I1, {}, std::nan("")));
}

// The stored integers of integer maps and their BLANK: which BLANK a map
// can hold, the value a BLANK pixel reads as, the stored integer of a
// value, and where a defined value is fitted.
TEST(IntegerPixels, BlankAndTheStoredIntegers) {
  const double nan = std::nan("");
  EXPECT_FALSE(fits::IntegerPixels::of(DataFormat::R4, {}, -32768));
  EXPECT_FALSE(fits::IntegerPixels::of(DataFormat::R8, {}, std::nullopt));
  // `IntegerPixels` exists only for integer formats with a nonzero BSCALE, whether or not a BLANK
  // is given.
  EXPECT_FALSE(fits::IntegerPixels::of(DataFormat::I2, {0.0, 1.0}, -32768));
  // A BLANK outside the stored integers is no pixel's value.
  for (const std::int64_t outside : {std::int64_t{-32769}, std::int64_t{32768}}) {
    const auto p = fits::IntegerPixels::of(DataFormat::I2, {}, outside);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->blank());
    EXPECT_FALSE(p->blank_value());
    EXPECT_FALSE(p->is_blank(static_cast<double>(outside)));
  }
  for (const std::int64_t inside : {std::int64_t{-32768}, std::int64_t{32767}}) {
    EXPECT_EQ(fits::IntegerPixels::of(DataFormat::I2, {}, inside)->blank(), inside);
  }
  EXPECT_EQ(fits::IntegerPixels::of(DataFormat::I1, {}, 255)->blank(), 255);
  // I1 stores 0..255, so it can hold 255 as BLANK but not -1.
  EXPECT_FALSE(fits::IntegerPixels::of(DataFormat::I1, {}, -1)->blank());

  // BLANK -32768 reads 0.1 * -32768 + 3 = -3273.8.
  const auto scaled = *fits::IntegerPixels::of(DataFormat::I2, {0.1, 3.0}, -32768);
  EXPECT_EQ(*scaled.blank_value(), 0.1 * -32768 + 3.0);
  EXPECT_TRUE(scaled.is_blank(0.1 * -32768 + 3.0));
  EXPECT_FALSE(scaled.is_blank(0.1 * -32767 + 3.0));
  EXPECT_FALSE(scaled.is_blank(nan));
  EXPECT_FALSE(scaled.stored(nan));
  EXPECT_EQ(scaled.stored(-3273.75), -32768.0);  // halves away from zero
  // (-3273.74 - 3) / 0.1 = -32767.4, which rounds to -32767.
  EXPECT_EQ(scaled.stored(-3273.74), -32767.0);
  // Values beyond the range clip to the end integers, 32767 and -32768, even where -32768 is the
  // BLANK.
  EXPECT_EQ(scaled.stored(1e9), 32767.0);
  EXPECT_EQ(scaled.stored(-1e9), -32768.0);

  // fit: value in, stored integer of the value written, clipped or not.
  struct FitCase {
    const char* what;
    DataFormat format;
    fits::Scaling scaling;
    std::optional<std::int64_t> blank;
    double value;
    // The stored integer of the value that `fit` returns. `clipped` says whether `fit` moved the
    // value.
    double stored;
    bool clipped;
  };
  // Worked: 3.04 stores as 0.4, which rounds to 0, and stays as given. -3273.8 lands on BLANK
  // -32768 and moves up one step. With BLANK 0 in I4, values on it or near it go to 1 or -1. With
  // BSCALE -1, -32767 stores as 32767, the BLANK, and so becomes 32766. 16777217 is 2^24 + 1,
  // which a float cannot hold, and it comes back exact.
  const FitCase cases[] = {
      {"inside, unchanged", DataFormat::I2, {0.1, 3.0}, -32768, 3.04, 0, false},
      {"on BLANK: up", DataFormat::I2, {0.1, 3.0}, -32768, -3273.8, -32767, true},
      {"below the range onto BLANK: up", DataFormat::I2, {0.1, 3.0}, -32768, -1e6, -32767, true},
      {"above the range", DataFormat::I2, {0.1, 3.0}, -32768, 1e6, 32767, true},
      {"the lowest integer without BLANK", DataFormat::I2, {}, std::nullopt, -32768, -32768,
       false},
      {"BLANK at the top: down", DataFormat::I1, {}, 255, 255.2, 254, true},
      {"above onto BLANK at the top: down", DataFormat::I1, {}, 255, 1000, 254, true},
      {"BLANK in the middle, value above", DataFormat::I4, {}, 0, 0.2, 1, true},
      {"BLANK in the middle, value below", DataFormat::I4, {}, 0, -0.2, -1, true},
      {"BLANK in the middle, value on it", DataFormat::I4, {}, 0, 0.0, 1, true},
      {"negative BSCALE", DataFormat::I2, {-1.0, 0.0}, 32767, -32767, 32766, true},
      {"I4 above 2^24 exact", DataFormat::I4, {1.0, 0.0}, -2147483648LL, 16777217, 16777217,
       false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = *fits::IntegerPixels::of(c.format, c.scaling, c.blank);
    const auto fitted = p.fit(c.value);
    EXPECT_EQ(fitted.clipped, c.clipped);
    EXPECT_EQ(p.stored(fitted.value), c.stored);
    // Only an unclipped value must come back exactly as given.
    if (!c.clipped) {
      EXPECT_EQ(fitted.value, c.value);
    }
  }
  // NaN passes through `fit` unchanged and unclipped.
  const auto nan_fit = scaled.fit(nan);
  EXPECT_TRUE(std::isnan(nan_fit.value));
  EXPECT_FALSE(nan_fit.clipped);
}

TEST(DataFormats, WidthsFollowBitpix) {
  for (const auto& f : fits::data_formats) {
    // For each table entry, the width is |BITPIX| / 8, and lookup by BITPIX with the complex flag,
    // or by code, returns the same format.
    EXPECT_EQ(f.bytes_per_pixel * 8, std::abs(f.bitpix)) << f.code;
    EXPECT_EQ(fits::stored_pixel_bytes(f.bitpix), static_cast<std::size_t>(f.bytes_per_pixel));
    EXPECT_EQ(fits::format_from_bitpix(f.bitpix, f.complex), f.format);
    EXPECT_EQ(fits::format_from_code(f.code), f.format);
  }
  EXPECT_EQ(fits::bitpix_bytes(64), 8);
  // BITPIX 64 has a width of 8 bytes, yet `stored_pixel_bytes` gives 0 for it, so no table entry
  // has that BITPIX.
  EXPECT_EQ(fits::stored_pixel_bytes(64), 0u);
}

}  // namespace
