// Pixel rows and areas on real files: values of every data format with
// BSCALE/BZERO, the documented layouts, writes, and the requests refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fits/pixels.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/pixel_test_files.hpp"

namespace {

using fixture::Bytes;
using fixture::Hdu;
using pixel_tests::PixelFiles;

// Each map's header takes one record, so the first map's data begins at byte 2880.
constexpr std::size_t header_bytes = 2880;  // every header below fits in one record

// An image of the given format; `complex` adds CTYPE3 = 'COMPLEX' (and the
// caller gives two planes).
Hdu make_image(int bitpix, std::vector<std::int64_t> axes, std::vector<double> stored,
               double bscale = 1.0, double bzero = 0.0, bool primary = true, bool complex = false) {
  Hdu h = fixture::image(bitpix, std::move(axes), primary);
  // Cards are only added when they differ from the defaults.
  if (bscale != 1.0) h.bscale = bscale;
  if (bzero != 0.0) h.bzero = bzero;
  if (complex) h.cards.push_back(fixture::string_card("CTYPE3", "COMPLEX"));
  h.data = fixture::encode(bitpix, stored);
  return h;
}

// Stored values within the range of the format, a few extremes included.
std::vector<double> stored_values(int bitpix, std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<double> v(n);
  double lo = 0, hi = 255;
  if (bitpix == 16) lo = -32768, hi = 32767;
  if (bitpix == 32) lo = -2147483648.0, hi = 2147483647.0;
  if (bitpix < 0) lo = -1e6, hi = 1e6;
  std::uniform_real_distribution<double> d(lo, hi);
  // Integer formats get whole values; floating formats keep the fraction.
  for (std::size_t i = 0; i < n; ++i) v[i] = bitpix > 0 ? std::floor(d(gen)) : d(gen);
  // The first two values are set to the ends of the range.
  if (n > 2) {
    v[0] = lo;
    v[1] = hi;
  }
  // Rounded to float so that every R4 value is stored exactly and the expectations stay exact.
  if (bitpix == -32)
    for (double& x : v) x = static_cast<float>(x);
  return v;
}

struct FormatCase {
  const char* code;
  int bitpix;
  bool complex;
  double bscale;
  double bzero;
};

const FormatCase format_cases[] = {
    {"I1", 8, false, 1.0, 0.0},        {"I1", 8, false, 0.5, -10.0},
    {"I2", 16, false, 1.0, 32768.0},   {"I2", 16, false, 2.5, -100.25},
    {"I4", 32, false, 1.0, 0.0},       {"I4", 32, false, 1e-3, 5.0},
    {"R4", -32, false, 1.0, 0.0},      {"R4", -32, false, -2.0, 0.125},
    {"R8", -64, false, 1.0, 0.0},      {"R8", -64, false, 3.0, 1e10},
    {"C8", -32, true, 1.0, 0.0},       {"C8", -32, true, 0.5, 1.0},
    {"C16", -64, true, 1.0, 0.0},      {"C16", -64, true, 7.0, -7.0},
};

TEST_F(PixelFiles, EveryFormatReadsBscaleTimesStoredPlusBzero) {
  int file_no = 0;
  for (const FormatCase& c : format_cases) {
    SCOPED_TRACE(std::string(c.code) + " BSCALE " + std::to_string(c.bscale) + " BZERO " +
                 std::to_string(c.bzero));
    const std::int64_t n1 = 701, n2 = 3, n3 = c.complex ? 2 : 2;
    // A different seed for each case, so no two files hold the same values.
    const auto stored = stored_values(c.bitpix, n1 * n2 * n3, 100 + file_no);
    const std::string name = "f" + std::to_string(file_no++) + ".fits";
    open(11, name, fixture::file_bytes({make_image(c.bitpix, {n1, n2, n3}, stored, c.bscale, c.bzero,
                                                   true, c.complex)}));
    const Bytes bytes = file(name);
    const std::size_t s = static_cast<std::size_t>(std::abs(c.bitpix) / 8);
    for (int plane = 1; plane <= n3; ++plane) {
      for (int row = 1; row <= n2; ++row) {
        // the expected values, computed here from the file's own bytes
        const std::size_t at = header_bytes + s * static_cast<std::size_t>(n1 * ((plane - 1) * n2 + row - 1));
        const auto raw = fixture::decode(c.bitpix, std::span(bytes).subspan(at, s * n1));
        std::vector<float> f(n1, -1.0f);
        std::vector<double> d(n1, -1.0);
        ASSERT_EQ(fits::rdfitsrow(11, 1, plane, f, row), 0);
        ASSERT_EQ(fits::rddpfitsrow(11, 1, plane, d, row), 0);
        for (std::int64_t i = 0; i < n1; ++i) {
          // The expectation is computed in double, and the float read must equal that double
          // rounded to float.
          const double want = c.bscale * raw[i] + c.bzero;
          ASSERT_EQ(d[i], want) << "plane " << plane << " row " << row << " column " << i + 1;
          ASSERT_EQ(f[i], static_cast<float>(want)) << "plane " << plane << " row " << row << " column " << i + 1;
        }
        // the same values through the area routines
        std::vector<float> area(n1);
        // The same row through the area call, with leading dimension n1, starting at column 1, one
        // row, must equal the float row.
        ASSERT_EQ(fits::rwfitsxy(11, 1, plane, area, static_cast<int>(n1), 1, static_cast<int>(n1), row, 1), 0);
        ASSERT_EQ(area, f);
      }
    }
    EXPECT_EQ(output(), "");
    support::close_unit(11);
  }
}

TEST_F(PixelFiles, UnsignedBytesReadAsZeroTo255) {
  open(11, "b.fits", fixture::file_bytes({make_image(8, {4}, {200, 0, 255, 128})}));
  std::vector<float> row(4);
  ASSERT_EQ(fits::rwfitsrow(11, 1, 1, row, 1), 0);
  // 200 and 255 come back positive: byte pixels are unsigned.
  EXPECT_EQ(row, (std::vector<float>{200, 0, 255, 128}));
}

TEST_F(PixelFiles, RowCrossingARecordBoundary) {
  // I2 with NAXIS1 1000: row 2 is data bytes 2000-3999, the end of the first
  // data record and the start of the second.
  const std::vector<double> stored = fixture::ramp(3000, -1500);
  open(11, "i2.fits", fixture::file_bytes({make_image(16, {1000, 3}, stored)}));
  std::vector<float> row(1000);
  ASSERT_EQ(fits::rdfitsrow(11, 1, 1, row, 2), 0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(row[i], stored[1000 + i]) << i;
}

TEST_F(PixelFiles, SecondPlaneOfAComplexMap) {
  // C8, 100 x 100: row 1 of plane 2 starts at data byte 40000 (record 14 of
  // the data, byte 2560).
  const std::vector<double> stored = fixture::ramp(100 * 100 * 2, 0, 0.25);
  open(11, "c8.fits", fixture::file_bytes({make_image(-32, {100, 100, 2}, stored, 1, 0, true, true)}));
  std::vector<float> row(100);
  ASSERT_EQ(fits::rdfitsrow(11, 1, 2, row, 1), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(row[i], stored[10000 + i]);
  const Bytes bytes = file("c8.fits");
  float first;
  // 40000 = 13 * 2880 + 2560; the word is decoded here by hand, big-endian, apart from the
  // fixture's decoder.
  const std::byte* p = bytes.data() + header_bytes + 13 * 2880 + 2560;
  const std::uint32_t bits = (std::to_integer<std::uint32_t>(p[0]) << 24) | (std::to_integer<std::uint32_t>(p[1]) << 16) |
                             (std::to_integer<std::uint32_t>(p[2]) << 8) | std::to_integer<std::uint32_t>(p[3]);
  std::memcpy(&first, &bits, 4);
  EXPECT_EQ(row[0], first);
}

TEST_F(PixelFiles, AreaIntoALargerArrayTouchesOnlyItsElements) {
  // R4 100 x 100; columns 51-60 of rows 3 and 4 into an array with leading
  // dimension 4096.
  const std::vector<double> stored = fixture::ramp(100 * 100);
  open(11, "r4.fits", fixture::file_bytes({make_image(-32, {100, 100}, stored)}));
  const float sentinel = -12345.0f;
  // Three rows of 4096 elements for a two-row request, so the whole third row must stay sentinel
  // as well.
  std::vector<float> area(4096 * 3, sentinel);
  ASSERT_EQ(fits::rdfitsxy(11, 1, 1, area, 4096, 51, 10, 3, 2), 0);
  for (std::size_t k = 0; k < area.size(); ++k) {
    const std::size_t i = k % 4096, j = k / 4096;
    if (i < 10 && j < 2) {
      // Row 3 of the image is stored row index 2, and column 51 is index 50.
      ASSERT_EQ(area[k], stored[(2 + j) * 100 + 50 + i]) << k;
    } else {
      ASSERT_EQ(area[k], sentinel) << k;
    }
  }
  // the same rows in double precision, and an area equal to a whole row
  std::vector<double> d(10 * 2);
  ASSERT_EQ(fits::rddpfitsxy(11, 1, 1, d, 10, 51, 10, 3, 2), 0);
  for (std::size_t k = 0; k < d.size(); ++k) EXPECT_EQ(d[k], stored[(2 + k / 10) * 100 + 50 + k % 10]);
  std::vector<float> row(100), whole(100);
  ASSERT_EQ(fits::rdfitsrow(11, 1, 1, row, 7), 0);
  ASSERT_EQ(fits::rdfitsxy(11, 1, 1, whole, 100, 1, 100, 7, 1), 0);
  EXPECT_EQ(row, whole);
}

TEST_F(PixelFiles, NoRowsDoesNothing) {
  open(11, "r4.fits", fixture::file_bytes({make_image(-32, {10, 10}, std::vector<double>(100, 1.0))}));
  std::vector<float> area(100, 9.0f);
  // Zero rows and a negative row count both return 0, print nothing and touch nothing.
  EXPECT_EQ(fits::rdfitsxy(11, 1, 1, area, 10, 1, 10, 1, 0), 0);
  EXPECT_EQ(fits::wrfitsxy(11, 1, 1, area, 10, 1, 10, 1, -3), 0);
  EXPECT_EQ(area, std::vector<float>(100, 9.0f));
  EXPECT_EQ(output(), "");
}

// --- writing ---------------------------------------------------------------

// The stored bytes of file `bytes` at `offset`, decoded.
std::vector<double> stored_at(const Bytes& bytes, int bitpix, std::size_t offset, std::size_t n) {
  return fixture::decode(bitpix, std::span(bytes).subspan(offset, n * std::abs(bitpix) / 8));
}

// Bytes that differ between two files of the same length, as a list of
// [first, last] ranges.
std::vector<std::pair<std::size_t, std::size_t>> differences(const Bytes& a, const Bytes& b) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  // Only the common length is compared; adjacent differing bytes are merged into one range.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    if (!out.empty() && out.back().second == i - 1) out.back().second = i;
    else out.emplace_back(i, i);
  }
  return out;
}

TEST_F(PixelFiles, RowWriteStoresNearestIntegerAndTouchesOnlyTheRow) {
  // I2 with BSCALE 2 and BZERO 100; 107 is stored as 4 (reads 108), 106 as 3.
  open(11, "w.fits", fixture::file_bytes({make_image(16, {1000, 3}, std::vector<double>(3000, 7.0), 2.0, 100.0)}));
  const Bytes before = file("w.fits");
  std::vector<float> row(1000);
  for (int i = 0; i < 1000; ++i) row[i] = static_cast<float>(100 + i % 7);  // 100..106
  row[0] = 107.0f;
  // -51.25 is not a half, so it goes to the nearest integer, -51.
  row[1] = -2.5f;  // (-2.5 - 100) / 2 = -51.25 -> -51
  row[2] = 99.0f;  // -0.5 -> -1 (halves away from zero)
  ASSERT_EQ(fits::wrfitsrow(11, 1, 1, row, 2), 0);
  const Bytes after = file("w.fits");
  ASSERT_EQ(after.size(), before.size());
  const auto diff = differences(before, after);
  ASSERT_FALSE(diff.empty());
  // Row 2 of an I2 map with 1000 columns is data bytes 2000 to 3999, so every change must fall
  // there.
  EXPECT_GE(diff.front().first, header_bytes + 2000);
  EXPECT_LE(diff.back().second, header_bytes + 3999);
  const auto got = stored_at(after, 16, header_bytes + 2000, 1000);
  EXPECT_EQ(got[0], 4);
  EXPECT_EQ(got[1], -51);
  EXPECT_EQ(got[2], -1);
  for (int i = 3; i < 1000; ++i) {
    // Offsets 0 to 6 halve to 0, 0.5, ..., 3; std::round sends the halves away from zero, as the
    // write must.
    const double x = (100 + i % 7 - 100) / 2.0;
    ASSERT_EQ(got[i], std::round(x)) << i;
  }
  std::vector<float> back(1000);
  ASSERT_EQ(fits::rdfitsrow(11, 1, 1, back, 2), 0);
  EXPECT_EQ(back[0], 108.0f);
  EXPECT_EQ(back[6], 106.0f);
  support::close_all_units();
  EXPECT_VERIFIED(path("w.fits"));
}

TEST_F(PixelFiles, OutOfRangeAndNanValuesSaturateWhenWritten) {
  struct Case {
    const char* code;
    int bitpix;
    std::vector<double> values;
    std::vector<double> stored;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"I1", 8, {255.5, 256, 1000, -1, -0.6, nan}, {255, 255, 255, 0, 0, 0}},
      {"I2", 16, {40000, -40000, 32767.5, -32768.5, nan, 12.5}, {32767, -32768, 32767, -32768, 0, 13}},
      {"I4", 32, {3e9, -3e9, 2147483647.5, -2147483648.5, nan, -12.5},
       {2147483647, -2147483648.0, 2147483647, -2147483648.0, 0, -13}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string name = "s" + std::to_string(n++) + ".fits";
    const auto count = static_cast<std::int64_t>(c.values.size());
    open(11, name, fixture::file_bytes({make_image(c.bitpix, {count, 2}, std::vector<double>(count * 2, 1.0))}));
    ASSERT_EQ(fits::wrdpfitsrow(11, 1, 1, c.values, 2), 0);
    // Row 2 starts after one row of count values.
    EXPECT_EQ(stored_at(file(name), c.bitpix, header_bytes + c.values.size() * std::abs(c.bitpix) / 8,
                        c.values.size()),
              c.stored);
    if (c.bitpix != 32) {  // the same through single precision (the I4 values are not floats)
      const std::vector<float> singles(c.values.begin(), c.values.end());
      ASSERT_EQ(fits::wrfitsrow(11, 1, 1, singles, 1), 0);
      EXPECT_EQ(stored_at(file(name), c.bitpix, header_bytes, c.values.size()), c.stored);
    }
    support::close_all_units();
    EXPECT_VERIFIED(path(name));
  }
}

TEST_F(PixelFiles, AreaWriteLeavesEveryOtherPixelUnchanged) {
  const std::vector<double> stored = stored_values(-64, 50 * 40, 5);
  // a file in extension form with two maps: write into map 2
  open(11, "a.fits", fixture::file_bytes({fixture::empty_primary(), make_image(-32, {30, 20}, stored_values(-32, 600, 6), 1, 0, false),
                                          make_image(-64, {50, 40}, stored, 0.5, 2.0, false)}));
  const Bytes before = file("a.fits");
  std::vector<double> area(8 * 5);
  // With BSCALE 0.5 and BZERO 2, value 2 + 0.5k unscales to exactly k.
  for (std::size_t k = 0; k < area.size(); ++k) area[k] = 2.0 + 0.5 * static_cast<double>(k);  // stored k
  // Five rows at leading dimension 16 plus 8 spare zeros; only the first 8 elements of each row
  // belong to the area.
  std::vector<double> wide(16 * 4 + 8, 0.0);  // leading dimension 16
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 8; ++i) wide[static_cast<std::size_t>(j * 16 + i)] = area[static_cast<std::size_t>(j * 8 + i)];
  // Columns 11 to 18 and rows 21 to 25 of map 2, plane 1.
  ASSERT_EQ(fits::wrdpfitsxy(11, 2, 1, wide, 16, 11, 8, 21, 5), 0);
  const Bytes after = file("a.fits");
  ASSERT_EQ(after.size(), before.size());
  // map 2's data starts after: primary header, map 1 header and data, map 2 header
  const std::size_t data2 = 2880 + 2880 + 2880 + 2880;
  std::vector<double> now = stored_at(after, -64, data2, 50 * 40);
  for (int r = 0; r < 40; ++r)
    for (int col = 0; col < 50; ++col) {
      const bool inside = r >= 20 && r < 25 && col >= 10 && col < 18;
      // Inside the area the stored value is the element's index k in the packed area.
      const double want = inside ? static_cast<double>((r - 20) * 8 + col - 10) : stored[r * 50 + col];
      ASSERT_EQ(now[r * 50 + col], want) << "row " << r + 1 << " column " << col + 1;
    }
  for (const auto& [first, last] : differences(before, after)) {
    EXPECT_GE(first, data2);
    // Every changed byte lies within map 2's data: 50 * 40 values of 8 bytes.
    EXPECT_LT(last, data2 + 50 * 40 * 8);
  }
  support::close_all_units();
  EXPECT_VERIFIED(path("a.fits"));
}

TEST_F(PixelFiles, WholeWidthAreaFromAWiderArray) {
  open(11, "ww.fits", fixture::file_bytes({make_image(32, {6, 5}, std::vector<double>(30, -1.0), 1.0, 0.0)}));
  std::vector<float> wide(10 * 3);
  for (std::size_t k = 0; k < wide.size(); ++k) wide[k] = static_cast<float>(k);
  // Rows 2 to 4 take the first 6 of each 10 elements of the wide array.
  ASSERT_EQ(fits::wrfitsxy(11, 1, 1, wide, 10, 1, 6, 2, 3), 0);
  const auto now = stored_at(file("ww.fits"), 32, header_bytes, 30);
  for (int r = 0; r < 5; ++r)
    for (int col = 0; col < 6; ++col) {
      // The file's zero-based row r, for r from 1 to 3, receives wide[(r - 1) * 10 + col]; rows 1
      // and 5 keep -1.
      const double want = r >= 1 && r <= 3 ? (r - 1) * 10 + col : -1.0;
      ASSERT_EQ(now[r * 6 + col], want) << r << " " << col;
    }
  std::vector<float> back(10 * 3, -5.0f);
  ASSERT_EQ(fits::rdfitsxy(11, 1, 1, back, 10, 1, 6, 2, 3), 0);
  // Elements 6 to 9 of each row of the array are never written and keep -5.
  for (std::size_t k = 0; k < back.size(); ++k) EXPECT_EQ(back[k], k % 10 < 6 ? wide[k] : -5.0f) << k;
}

// A primary header that holds an image, followed by extensions (a table
// and an image): map 0 is that image, read and written as any map, its
// scaling applied; every byte outside the pixels written stays.
TEST_F(PixelFiles, MapZeroIsThePrimaryImageWhereExtensionsFollow) {
  Hdu primary = make_image(16, {5, 4, 2}, fixture::ramp(40, -20), 2.0, 100.0);
  // With EXTEND set and extensions behind it, the primary's own image becomes map 0.
  primary.extend = true;
  const Hdu second = make_image(-32, {3, 2}, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}, 1.0, 0.0, false);
  open(11, "p.fits", fixture::file_bytes({primary, fixture::bintable(8, {"ONE", "TWO"}), second}));
  const Bytes before = file("p.fits");
  // Row 3 of plane 2: stored -20 + 5 * (4 + 2) .. , times 2 plus 100.
  std::vector<float> row(5, -1.0f);
  std::vector<double> wide(5, -1.0);
  ASSERT_EQ(fits::rdfitsrow(11, 0, 2, row, 3), 0);
  ASSERT_EQ(fits::rddpfitsrow(11, 0, 2, wide, 3), 0);
  for (int c = 0; c < 5; ++c) {
    const double want = 2.0 * (-20 + 30 + c) + 100.0;
    EXPECT_EQ(row[static_cast<std::size_t>(c)], want) << c;
    EXPECT_EQ(wide[static_cast<std::size_t>(c)], want) << c;
  }
  // Columns 2-4 of rows 2-3 of plane 1, into an array of leading dimension 4.
  std::vector<float> area(8, -1.0f);
  ASSERT_EQ(fits::rdfitsxy(11, 0, 1, area, 4, 2, 3, 2, 2), 0);
  // Row 2, column 2 of plane 1 is stored index 6, value -14, and reads 2 * -14 + 100 = 72; the
  // fourth element of each row is the gap and keeps -1.
  EXPECT_EQ(area, (std::vector<float>{2 * -14 + 100, 2 * -13 + 100, 2 * -12 + 100, -1,
                                      2 * -9 + 100, 2 * -8 + 100, 2 * -7 + 100, -1}));
  // Map 2 is still the second image; map 1 the table.
  std::vector<float> last(3);
  ASSERT_EQ(fits::rdfitsrow(11, 2, 1, last, 2), 0);
  EXPECT_EQ(last, (std::vector<float>{3.5f, 4.5f, 5.5f}));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(fits::rdfitsrow(11, 1, 1, last, 1), 1);
  EXPECT_EQ(output(), " ERROR:  Map 1 is a table, not an image in RDFITSROW\n");
  EXPECT_EQ(fits::rdfitsrow(11, 3, 1, last, 1), 1);
  EXPECT_EQ(fits::rdfitsrow(11, -1, 1, last, 1), 1);
  // The range reported runs from 0 because the primary holds an image.
  EXPECT_EQ(output(), " ERROR:  Map 3 out of range (0 to 2) in RDFITSROW\n"
                      " ERROR:  Map -1 out of range (0 to 2) in RDFITSROW\n");

  // Writes: a row of plane 2 and an area of plane 1, stored through the
  // scaling; only those pixels change.
  const std::vector<float> written{100, 102, 104, 106, 108};
  // Stored values are (v - 100) / 2, so 0 to 4 go to indices 20 to 24: row 1 of plane 2.
  ASSERT_EQ(fits::wrfitsrow(11, 0, 2, written, 1), 0);
  const std::vector<double> block{0, 2, 4, 6};
  // Leading dimension 2, columns 4 and 5 of rows 3 and 4: (0 - 100) / 2 = -50, then -49, -48, -47.
  ASSERT_EQ(fits::wrdpfitsxy(11, 0, 1, block, 2, 4, 2, 3, 2), 0);
  EXPECT_EQ(output(), "");
  Bytes expected = before;
  auto stored = fixture::ramp(40, -20);
  for (int c = 0; c < 5; ++c) stored[static_cast<std::size_t>(20 + c)] = c;
  stored[2 * 5 + 3] = -50;  // row 3, columns 4 and 5
  stored[2 * 5 + 4] = -49;
  stored[3 * 5 + 3] = -48;  // row 4
  stored[3 * 5 + 4] = -47;
  const Bytes data = fixture::encode(16, stored);
  // The expected file is the old one with only the primary's data replaced.
  std::copy(data.begin(), data.end(), expected.begin() + header_bytes);
  EXPECT_EQ(file("p.fits"), expected);
}

// --- refusals ----------------------------------------------------------------

class PixelRefusals : public PixelFiles {
 protected:
  void SetUp() override {
    PixelFiles::SetUp();
    // unit 11: a primary header, an I2 image of 20 x 10 x 2 and a binary table
    open(11, "m.fits", fixture::file_bytes({fixture::empty_primary(),
                                            make_image(16, {20, 10, 2}, stored_values(16, 400, 9), 1, 0, false),
                                            fixture::bintable(8, {"ONE", "TWO"})}));
    // unit 13: a primary header without data (forced to one map)
    open(13, "e.fits", fixture::file_bytes({fixture::empty_primary()}));
    // unit 14: an I2 image whose BSCALE is 0
    open(14, "z.fits", fixture::file_bytes({make_image(16, {4, 4}, std::vector<double>(16, 3.0), 0.0, 5.0)}));
    // unit 15: an image of an unknown BITPIX
    Hdu odd = fixture::image(24, {4, 4});
    open(15, "odd.fits", fixture::file_bytes({odd}));
    // unit 16: not a FITS file at all
    open(16, "text.fits", fixture::as_bytes(std::string(5000, 'x')));
    // The table file is kept as it stands, so refused writes can be checked to leave it byte for
    // byte.
    before_ = file("m.fits");
  }
  Bytes before_;
};

TEST_F(PixelRefusals, RequestsOutsideTheMapAreReportedAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<int(std::span<float>)> call;
    const char* message;
  };
  using namespace fits;
  // Each case calls a routine with one bad argument and names the exact message expected.
  const std::vector<Case> cases = {
      {"unit out of range", [](auto b) { return rdfitsrow(10, 1, 1, b, 1); }, " ERROR:  LU 10 out of range in RDFITSROW\n"},
      {"unit not connected", [](auto b) { return rdfitsrow(12, 1, 1, b, 1); }, " ERROR:  No FITS file open on unit 12 in RDFITSROW\n"},
      {"not a FITS file", [](auto b) { return rdfitsrow(16, 1, 1, b, 1); },
       " ERROR:  The file on unit 16 is not an indexed FITS file in RDFITSROW\n"},
      {"map 0", [](auto b) { return rdfitsrow(11, 0, 1, b, 1); }, " ERROR:  Map 0 out of range (1 to 2) in RDFITSROW\n"},
      {"map 0 of a plain image", [](auto b) { return rdfitsxy(14, 0, 1, b, 4, 1, 4, 1, 1); },
       " ERROR:  Map 0 out of range (1 to 1) in RDFITSXY\n"},
      {"map beyond the count", [](auto b) { return rwfitsrow(11, 3, 1, b, 1); }, " ERROR:  Map 3 out of range (1 to 2) in RWFITSROW\n"},
      {"a table", [](auto b) { return rdfitsrow(11, 2, 1, b, 1); }, " ERROR:  Map 2 is a table, not an image in RDFITSROW\n"},
      {"no pixels", [](auto b) { return rdfitsrow(13, 1, 1, b, 1); }, " ERROR:  Map 1 has no pixels in RDFITSROW\n"},
      {"unknown BITPIX", [](auto b) { return rdfitsrow(15, 1, 1, b, 1); }, " ERROR:  Map 1 has no pixel format (BITPIX 24) in RDFITSROW\n"},
      {"plane 0", [](auto b) { return rdfitsrow(11, 1, 0, b, 1); }, " ERROR:  Plane 0 out of range (1 to 2) in RDFITSROW\n"},
      {"plane 3", [](auto b) { return rdfitsrow(11, 1, 3, b, 1); }, " ERROR:  Plane 3 out of range (1 to 2) in RDFITSROW\n"},
      {"row 0", [](auto b) { return rdfitsrow(11, 1, 1, b, 0); }, " ERROR:  Row 0 out of range (1 to 10) in RDFITSROW\n"},
      {"row 11", [](auto b) { return rdfitsrow(11, 1, 2, b, 11); }, " ERROR:  Row 11 out of range (1 to 10) in RDFITSROW\n"},
      {"row array too small", [](auto b) { return rdfitsrow(11, 1, 1, b.first(19), 1); },
       " ERROR:  Row array of 19 values too small for 20 columns in RDFITSROW\n"},
      {"area columns beyond", [](auto b) { return rdfitsxy(11, 1, 1, b, 20, 15, 7, 1, 1); },
       " ERROR:  Columns 15 to 21 out of range (1 to 20) in RDFITSXY\n"},
      {"area column 0", [](auto b) { return rwfitsxy(11, 1, 1, b, 20, 0, 5, 1, 1); },
       " ERROR:  Columns 0 to 4 out of range (1 to 20) in RWFITSXY\n"},
      {"no columns", [](auto b) { return rdfitsxy(11, 1, 1, b, 20, 1, 0, 1, 1); },
       " ERROR:  Column count 0 below 1 in RDFITSXY\n"},
      {"area rows beyond", [](auto b) { return rdfitsxy(11, 1, 1, b, 4, 1, 4, 8, 4); },
       " ERROR:  Rows 8 to 11 out of range (1 to 10) in RDFITSXY\n"},
      {"leading dimension", [](auto b) { return rdfitsxy(11, 1, 1, b, 3, 1, 4, 1, 2); },
       " ERROR:  Leading dimension 3 below the column count 4 in RDFITSXY\n"},
      {"area array too small", [](auto b) { return rdfitsxy(11, 1, 1, b.first(24), 10, 1, 5, 1, 3); },
       " ERROR:  Area array of 24 values too small for 25 in RDFITSXY\n"},
  };
  // Each refusal must return 1, print its one message and leave the whole buffer as it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> buffer(40, 77.0f);
    EXPECT_EQ(c.call(buffer), 1);
    EXPECT_EQ(output(), c.message);
    EXPECT_EQ(buffer, std::vector<float>(40, 77.0f));
  }
  // the double-precision entries refuse alike
  std::vector<double> d(40, 5.0);
  EXPECT_EQ(fits::rddpfitsrow(11, 1, 1, d, 11), 1);
  EXPECT_EQ(fits::rddpfitsxy(11, 2, 1, d, 4, 1, 4, 1, 1), 1);
  EXPECT_EQ(output(), " ERROR:  Row 11 out of range (1 to 10) in RDDPFITSROW\n"
                      " ERROR:  Map 2 is a table, not an image in RDDPFITSXY\n");
  EXPECT_EQ(d, std::vector<double>(40, 5.0));
}

TEST_F(PixelRefusals, RefusedWritesDoNotTouchTheFile) {
  using namespace fits;
  const std::vector<float> f(40, 1.0f);
  const std::vector<double> d(40, 1.0);
  support::inject_write_failure(0);  // counts the write seam's calls from here
  EXPECT_EQ(wrfitsrow(11, 2, 1, f, 1), 1);
  EXPECT_EQ(wrfitsrow(11, 1, 3, f, 1), 1);
  EXPECT_EQ(wrdpfitsrow(11, 1, 1, std::span(d).first(10), 1), 1);
  EXPECT_EQ(wrfitsxy(11, 1, 1, f, 20, 18, 4, 1, 1), 1);
  EXPECT_EQ(wrdpfitsxy(11, 1, 2, d, 20, 1, 20, 9, 3), 1);
  EXPECT_EQ(wrfitsrow(14, 1, 1, f, 1), 1);
  EXPECT_EQ(wrfitsrow(15, 1, 1, f, 1), 1);
  // Every refusal above happened before any write reached the file.
  EXPECT_EQ(support::write_seam_calls(), 0);
  EXPECT_EQ(output(), " ERROR:  Map 2 is a table, not an image in WRFITSROW\n"
                      " ERROR:  Plane 3 out of range (1 to 2) in WRFITSROW\n"
                      " ERROR:  Row array of 10 values too small for 20 columns in WRDPFITSROW\n"
                      " ERROR:  Columns 18 to 21 out of range (1 to 20) in WRFITSXY\n"
                      " ERROR:  Rows 9 to 11 out of range (1 to 10) in WRDPFITSXY\n"
                      " ERROR:  BSCALE of map 1 is 0: pixels cannot be written in WRFITSROW\n"
                      " ERROR:  Map 1 has no pixel format (BITPIX 24) in WRFITSROW\n");
  EXPECT_EQ(file("m.fits"), before_);
  // a map with BSCALE 0 still reads: every value is BZERO
  std::vector<float> row(4);
  // With BSCALE 0 every value reads as BZERO.
  EXPECT_EQ(fits::rdfitsrow(14, 1, 1, row, 2), 0);
  EXPECT_EQ(row, std::vector<float>(4, 5.0f));
}

TEST_F(PixelFiles, TruncatedFileReadsZerosWithAnErrorAndIsNotWritten) {
  // An I2 image of 1000 x 10 declares 20000 bytes (7 records); the file
  // holds the header and 3 data records only.
  std::vector<double> stored(10000);
  // Stored values are 1 to 1000 in each row; with BZERO 0.5 they read as 1.5 to 1000.5.
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<double>(i % 1000) + 1;
  Bytes bytes = fixture::file_bytes({make_image(16, {1000, 10}, stored, 1.0, 0.5)});
  // Three of the seven data records are kept: data bytes 0 to 8639.
  bytes.resize(header_bytes + 3 * 2880);
  open(11, "t.fits", bytes);
  std::vector<float> row(1000, -9.0f);
  ASSERT_EQ(fits::rdfitsrow(11, 1, 1, row, 2), 0);  // within the file
  // Stored 6 plus BZERO 0.5.
  EXPECT_EQ(row[5], 6.5f);
  EXPECT_EQ(output(), "");
  // row 5 is data bytes 8000-9999: the first 320 pixels are in the file
  EXPECT_EQ(fits::rdfitsrow(11, 1, 1, row, 5), 1);
  EXPECT_EQ(output(), " ERROR:  The file ends before the data of map 1: missing pixels read as zeros in RDFITSROW\n");
  // The first 320 pixels come from the file; the missing ones read stored zero, which BZERO turns
  // into 0.5.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(row[i], i < 320 ? static_cast<float>(i + 1 + 0.5) : 0.5f) << i;
  // writes that would lengthen the file are refused
  const std::vector<float> values(1000, 2.5f);
  EXPECT_EQ(fits::wrfitsrow(11, 1, 1, values, 5), 1);
  // Columns 991 to 1000 of rows 4 and 5; row 5's columns lie past the end of the file, so the
  // whole write is refused.
  EXPECT_EQ(fits::wrfitsxy(11, 1, 1, values, 10, 991, 10, 4, 2), 1);
  EXPECT_EQ(output(), " ERROR:  The file ends before the data of map 1: these pixels were not written in WRFITSROW\n"
                      " ERROR:  The file ends before the data of map 1: these pixels were not written in WRFITSXY\n");
  EXPECT_EQ(file("t.fits"), bytes);
  // a write within the file goes through
  EXPECT_EQ(fits::wrfitsrow(11, 1, 1, values, 1), 0);
  // 2.5 minus BZERO 0.5 is stored as 2.
  EXPECT_EQ(stored_at(file("t.fits"), 16, header_bytes, 3), (std::vector<double>{2, 2, 2}));
  // up to the file's last byte (the 320 pixels of row 5 it holds), not one
  // pixel beyond
  EXPECT_EQ(fits::wrfitsxy(11, 1, 1, values, 321, 1, 321, 5, 1), 1);
  EXPECT_EQ(fits::wrfitsxy(11, 1, 1, values, 320, 1, 320, 5, 1), 0);
  EXPECT_EQ(file("t.fits").size(), bytes.size());
  // Bytes 318 onward into row 5, inside the written span, now decode as 2: the write went through
  // without changing the file's length.
  EXPECT_EQ(stored_at(file("t.fits"), 16, header_bytes + 8000 + 318, 2), (std::vector<double>{2, 2}));
}

TEST_F(PixelFiles, FailedWriteIsReported) {
  open(11, "f.fits", fixture::file_bytes({make_image(-32, {10, 10}, std::vector<double>(100, 1.0))}));
  const Bytes before = file("f.fits");
  // A write failure is injected before the write and turned off again straight after it.
  support::inject_write_failure(1);
  const std::vector<float> values(10, 4.0f);
  EXPECT_EQ(fits::wrfitsrow(11, 1, 1, values, 3), 1);
  support::inject_write_failure(0);
  const std::string out = output();
  // Only the start and end of the message are checked; what follows the colon is left open.
  EXPECT_EQ(out.rfind(" ERROR:  Cannot write the pixels of map 1 on unit 11: ", 0), 0u) << out;
  EXPECT_NE(out.find(" in WRFITSROW\n"), std::string::npos) << out;
  EXPECT_EQ(file("f.fits"), before);
}

}  // namespace
