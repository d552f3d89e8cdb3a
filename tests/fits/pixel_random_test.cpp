// The fast row and area routines against the record-by-record reference,
// over random files (every data format, scalings, layouts of one or several
// maps, planes) and random rows and rectangles: the values read must be the
// same bit for bit, and the files written the same byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fits/pixel_convert.hpp"
#include "fits/pixels.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/pixel_test_files.hpp"
#include "tests/fits/reference_pixels.hpp"

namespace {

using fixture::Bytes;
using fixture::Hdu;
using pixel_tests::PixelFiles;

// Each data format as a BITPIX value plus a flag: the flagged entries get CTYPE3 = 'COMPLEX' in
// random_map and are always given two planes in make_files.
struct Format {
  int bitpix;
  bool complex;
};
constexpr Format formats[] = {{8, false}, {16, false}, {32, false}, {-32, false},
                              {-64, false}, {-32, true}, {-64, true}};

// A BSCALE and BZERO pair; random_map writes each card only when it differs from its default.
struct Scale {
  double bscale, bzero;
};
// The pairs cover offsets on both sides, fractional, negative and large factors, and a BZERO of
// negative zero, which random_map writes as a card because its sign bit is set.
constexpr Scale scales[] = {{1, 0},    {1, 32768},   {1, -128},  {2, 100},      {-3, 7},
                            {0.1, 0},  {2.5, -1.25}, {1, -0.0},  {1e-5, 1e5},   {1, 2147483648.0},
                            {-1, 0},   {0.5, 0.5},   {256, 0},   {1.0 / 3, -2}, {4, -16777216}};

class Random {
 public:
  explicit Random(unsigned seed) : gen_(seed) {}
  // Every draw comes from the one generator, so a seed fixes the whole run of files and requests.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(gen_); }
  std::byte byte() { return static_cast<std::byte>(between(0, 255)); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen_); }

  // A value to write: ordinary, halves, beyond every range, NaN, infinities.
  double value(double bscale, double bzero) {
    // Outcomes 6 to 9 all fall to the default, so four draws in ten are ordinary scaled values and
    // the rest split among the special cases.
    switch (between(0, 9)) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return chance(0.5) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
      case 2: return real(-1e12, 1e12);
      // Unscaling gives an integer plus one half, up to floating rounding, so rounding of halves
      // is exercised; with BSCALE 2, BZERO 100 and a draw of 3 the value is 100 + 2 * 3.5 = 107.
      case 3: return bzero + bscale * (between(-70000, 70000) + 0.5);  // a half after unscaling
      case 4: return chance(0.5) ? -0.0 : 0.0;
      case 5: return real(-1e-3, 1e-3);
      default: return bzero + bscale * real(-300, 300);
    }
  }

 private:
  std::mt19937 gen_;
};

struct MapShape {
  Format format;
  Scale scale;
  int n1, n2, n3;
};

Hdu random_map(Random& r, const MapShape& m, bool primary) {
  Hdu h = fixture::image(m.format.bitpix, {m.n1, m.n2, m.n3}, primary);
  if (m.scale.bscale != 1.0) h.bscale = m.scale.bscale;
  // The sign test catches BZERO = -0.0, which compares equal to 0.0 but still needs its card.
  if (m.scale.bzero != 0.0 || std::signbit(m.scale.bzero)) h.bzero = m.scale.bzero;
  if (m.format.complex) h.cards.push_back(fixture::string_card("CTYPE3", "COMPLEX"));
  // Bytes per value times every element; for example BITPIX -64 with 1500 x 9 x 3 gives 8 * 40500
  // = 324000 bytes.
  const auto bytes = static_cast<std::size_t>(std::abs(m.format.bitpix) / 8 * m.n1 * m.n2 * m.n3);
  h.data.resize(bytes);
  for (auto& b : h.data) b = r.byte();  // every bit pattern, NaNs of every payload included
  return h;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  // Compared with memcmp rather than ==, so NaNs of any payload and the sign of zero must match
  // too.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <class T>
std::vector<T> sentinels(std::size_t n, Random& r) {
  std::vector<T> v(n);
  // Both copies of the array start with the same values, so any element a routine leaves alone
  // must stay equal bit for bit in both.
  for (auto& x : v) x = static_cast<T>(r.real(-1, 1));
  return v;
}

// Run on each build of the conversion kernels this processor runs, and on
// the one it chooses.
class PixelRandom : public PixelFiles, public ::testing::WithParamInterface<fits::PixelKernels> {
 protected:
  void SetUp() override {
    PixelFiles::SetUp();
    // Builds this processor cannot run are skipped rather than failed.
    if (!fits::use_pixel_kernels(GetParam())) GTEST_SKIP() << "no such build of the kernels here";
  }

  struct Rectangle {
    int map, plane, icol, ncol, irow, nrow, ndim1;
  };

  // One random file, its maps' shapes, on units 11 (fast) and 12 (reference).
  std::vector<MapShape> make_files(Random& r, bool truncate) {
    std::vector<MapShape> shapes;
    const int maps = r.between(1, 3);
    // Several maps always go into extensions behind an empty primary; a single map is in extension
    // form half the time and otherwise is the primary image.
    const bool extension_form = maps > 1 || r.chance(0.5);
    for (int k = 0; k < maps; ++k) {
      Format f = formats[r.between(0, 6)];
      const Scale s = scales[r.between(0, static_cast<int>(std::size(scales)) - 1)];
      // n1 is drawn from 1 to 1500 and n2 from 1 to 9 on the next line; complex maps take exactly
      // two planes.
      const int n3 = f.complex ? 2 : r.between(1, 3);
      shapes.push_back({f, s, r.between(1, 1500), r.between(1, 9), n3});
    }
    write_files(r, shapes, extension_form, truncate);
    return shapes;
  }

  void write_files(Random& r, const std::vector<MapShape>& shapes, bool extension_form, bool truncate) {
    std::vector<Hdu> hdus;
    if (extension_form) hdus.push_back(fixture::empty_primary());
    for (const auto& m : shapes) hdus.push_back(random_map(r, m, !extension_form));
    Bytes bytes = fixture::file_bytes(hdus);
    if (truncate) {  // cut into the last map's data, not always at a record boundary
      const std::int64_t last_data = fixture::declared_data_bytes(hdus.back());
      // Rounds the last map's data up to whole 2880-byte records; 324000 bytes become 113 records,
      // 325440 bytes, and from 1 byte up to all of that is cut off.
      const std::int64_t padded = (last_data + 2879) / 2880 * 2880;
      bytes.resize(bytes.size() - static_cast<std::size_t>(r.between(1, static_cast<int>(padded))));
    }
    // Both units get identical bytes, so any difference afterwards comes from the two sets of
    // routines alone.
    fixture::write_file(path("fast.fits"), bytes);
    fixture::write_file(path("reference.fits"), bytes);
    connect(11, "fast.fits");
    connect(12, "reference.fits");
  }

  // Reads of the rectangle through the fast routines and the reference, in
  // both value types; true when they agree bit for bit.
  ::testing::AssertionResult reads_agree(Random& r, const Rectangle& q) {
    // The least array the request needs, ndim1 * (nrow - 1) + ncol, plus up to 3 spare elements
    // whose sentinels must survive.
    const std::size_t size = static_cast<std::size_t>(q.ndim1) * (q.nrow - 1) + q.ncol + r.between(0, 3);
    auto af = sentinels<float>(size, r), af_ref = af;
    (void)fits::rdfitsxy(11, q.map, q.plane, af, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
    reference::rdfitsxy(12, q.map, q.plane, af_ref, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
    if (!same_bits(af, af_ref)) return ::testing::AssertionFailure() << "rdfitsxy";
    auto ad = sentinels<double>(size, r), ad_ref = ad;
    (void)fits::rddpfitsxy(11, q.map, q.plane, ad, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
    reference::rddpfitsxy(12, q.map, q.plane, ad_ref, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
    if (!same_bits(ad, ad_ref)) return ::testing::AssertionFailure() << "rddpfitsxy";
    return ::testing::AssertionSuccess();
  }

  Rectangle rectangle(Random& r, const std::vector<MapShape>& shapes) {
    Rectangle q;
    q.map = r.between(1, static_cast<int>(shapes.size()));
    const MapShape& m = shapes[q.map - 1];
    q.plane = r.between(1, m.n3);
    // Three times in ten the request spans the whole row; otherwise the columns are any run within
    // the row.
    if (r.chance(0.3)) {
      q.icol = 1, q.ncol = m.n1;
    } else {
      q.icol = r.between(1, m.n1);
      q.ncol = r.between(1, m.n1 - q.icol + 1);
    }
    q.irow = r.between(1, m.n2);
    q.nrow = r.between(1, m.n2 - q.irow + 1);
    // ndim1 either equals the column count or exceeds it by 1 to 7, leaving gaps between rows in
    // the array.
    q.ndim1 = q.ncol + (r.chance(0.5) ? 0 : r.between(1, 7));
    return q;
  }
};

// Pixels are converted where they lie in the mapped file, or read first
// when the file cannot be seen in place: both ways give the same values.
TEST_P(PixelRandom, ReadsMatchTheReferenceBitForBit) {
  for (const bool views : {true, false}) {
    SCOPED_TRACE(views ? "seen in place" : "read");
    support::allow_views(views);
    // Seeded again in each pass, so both passes see the same files and the same requests.
    Random r(20261212);
    for (int file_no = 0; file_no < 60; ++file_no) {
      // Every fifth file is cut short; reads of its missing pixels print messages, so only whole
      // files are held to silence below.
      const bool truncate = file_no % 5 == 4;
      const auto shapes = make_files(r, truncate);
      for (int request = 0; request < 25; ++request) {
        const Rectangle q = rectangle(r, shapes);
        SCOPED_TRACE("file " + std::to_string(file_no) + " map " + std::to_string(q.map) + " plane " +
                     std::to_string(q.plane) + " columns " + std::to_string(q.icol) + "+" +
                     std::to_string(q.ncol) + " rows " + std::to_string(q.irow) + "+" +
                     std::to_string(q.nrow) + " ndim1 " + std::to_string(q.ndim1));
        const MapShape& m = shapes[q.map - 1];
        // rows
        auto f = sentinels<float>(m.n1 + 3, r), f_ref = f;
        (void)fits::rdfitsrow(11, q.map, q.plane, f, q.irow);
        reference::rdfitsrow(12, q.map, q.plane, f_ref, q.irow);
        ASSERT_TRUE(same_bits(f, f_ref)) << "rdfitsrow";
        auto d = sentinels<double>(m.n1 + 3, r), d_ref = d;
        (void)fits::rddpfitsrow(11, q.map, q.plane, d, q.irow);
        reference::rddpfitsrow(12, q.map, q.plane, d_ref, q.irow);
        ASSERT_TRUE(same_bits(d, d_ref)) << "rddpfitsrow";
        // areas, with the elements between the rows left alone
        ASSERT_TRUE(reads_agree(r, q));
      }
      if (!truncate) {
        EXPECT_EQ(output(), "");
      }
      (void)output();
      support::close_all_units();
    }
  }
}

TEST_P(PixelRandom, WritesMatchTheReferenceByteForByte) {
  Random r(31415926);
  for (int file_no = 0; file_no < 60; ++file_no) {
    const auto shapes = make_files(r, false);
    for (int request = 0; request < 12; ++request) {
      const Rectangle q = rectangle(r, shapes);
      SCOPED_TRACE("file " + std::to_string(file_no) + " request " + std::to_string(request));
      const MapShape& m = shapes[q.map - 1];
      // Values are drawn around the map's own scaling, so many land inside the stored format's
      // range and many outside it.
      const auto value = [&] { return r.value(m.scale.bscale, m.scale.bzero); };
      switch (r.between(0, 3)) {
        case 0: {
          std::vector<float> row(m.n1);
          for (auto& v : row) v = static_cast<float>(value());
          // Only the fast routines' status is checked; the reference is only the source of the
          // expected bytes.
          ASSERT_EQ(fits::wrfitsrow(11, q.map, q.plane, row, q.irow), 0);
          reference::wrfitsrow(12, q.map, q.plane, row, q.irow);
          break;
        }
        case 1: {
          std::vector<double> row(m.n1);
          for (auto& v : row) v = value();
          ASSERT_EQ(fits::wrdpfitsrow(11, q.map, q.plane, row, q.irow), 0);
          reference::wrdpfitsrow(12, q.map, q.plane, row, q.irow);
          break;
        }
        case 2: {
          std::vector<float> area(static_cast<std::size_t>(q.ndim1) * q.nrow);
          for (auto& v : area) v = static_cast<float>(value());
          ASSERT_EQ(fits::wrfitsxy(11, q.map, q.plane, area, q.ndim1, q.icol, q.ncol, q.irow, q.nrow), 0);
          reference::wrfitsxy(12, q.map, q.plane, area, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
          break;
        }
        default: {
          std::vector<double> area(static_cast<std::size_t>(q.ndim1) * q.nrow);
          for (auto& v : area) v = value();
          ASSERT_EQ(fits::wrdpfitsxy(11, q.map, q.plane, area, q.ndim1, q.icol, q.ncol, q.irow, q.nrow), 0);
          reference::wrdpfitsxy(12, q.map, q.plane, area, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
          break;
        }
      }
      // The files are compared after every write, so the trace names the first request on which
      // they part.
      ASSERT_EQ(file("fast.fits"), file("reference.fits"));
    }
    EXPECT_EQ(output(), "");
    support::close_all_units();
  }
}

// Maps larger than the pieces long runs are read and written in (a whole
// frame, whole rows into a wider array, rows wider than a piece, rows close
// together and far apart; a frame whose values are streamed past the
// caches), whole and cut short inside their data: the same values and bytes
// as the reference, and one message for a request that meets the end of
// the file.
TEST_P(PixelRandom, MapsLargerThanAPieceMatchTheReference) {
  for (const bool views : {true, false}) {
    SCOPED_TRACE(views ? "seen in place" : "read");
    support::allow_views(views);
    Random r(2718281);
    const std::vector<MapShape> shapes = {{{16, false}, {2.5, -1.25}, 700, 401, 1},
                                          {{-64, false}, {1, 0}, 20011, 5, 1},
                                          {{8, false}, {1, 0}, 1000, 300, 2},
                                          {{16, false}, {1, 32768}, 1100, 1000, 1},  // streamed as doubles
                                          {{-32, false}, {1, 0}, 1050, 1000, 1},     // streamed as doubles
                                          {{-32, false}, {1, 0}, 513, 300, 1}};
    for (bool truncate : {false, true}) {
      SCOPED_TRACE(truncate ? "cut short" : "whole");
      write_files(r, shapes, true, truncate);
      for (int map = 1; map <= static_cast<int>(shapes.size()); ++map) {
        const MapShape& m = shapes[map - 1];
        SCOPED_TRACE("map " + std::to_string(map));
        // The whole of the last plane; rows 2 onward into a wider array; columns 2 to n1 - 2 of
        // every row; and a narrow run of 7 columns at leading dimension 9.
        const Rectangle requests[] = {{map, m.n3, 1, m.n1, 1, m.n2, m.n1},
                                      {map, 1, 1, m.n1, 2, m.n2 - 1, m.n1 + 3},
                                      {map, 1, 2, m.n1 - 3, 1, m.n2, m.n1},
                                      {map, 1, 5, 7, 1, m.n2, 9}};
        for (const Rectangle& q : requests) {
          ASSERT_TRUE(reads_agree(r, q));
          const std::string said = output();
          // Truncation only cuts into the last map's data, so only requests on that map can meet
          // the end of the file.
          const bool cut = truncate && map == static_cast<int>(shapes.size());
          std::size_t messages = 0;
          for (std::size_t at = said.find("ends before"); at != std::string::npos; at = said.find("ends before", at + 1))
            ++messages;
          EXPECT_EQ(messages, cut ? 2u : 0u) << said;  // one for each value type
        }
        // Writes run on whole files only.
        if (truncate) continue;
        for (const Rectangle& q : requests) {
          std::vector<double> area(static_cast<std::size_t>(q.ndim1) * q.nrow);
          for (auto& v : area) v = r.value(m.scale.bscale, m.scale.bzero);
          ASSERT_EQ(fits::wrdpfitsxy(11, q.map, q.plane, area, q.ndim1, q.icol, q.ncol, q.irow, q.nrow), 0);
          reference::wrdpfitsxy(12, q.map, q.plane, area, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
          // The same values in single precision are written over the same rectangle, so the final
          // bytes come from the float path.
          const std::vector<float> singles(area.begin(), area.end());
          ASSERT_EQ(fits::wrfitsxy(11, q.map, q.plane, singles, q.ndim1, q.icol, q.ncol, q.irow, q.nrow), 0);
          reference::wrfitsxy(12, q.map, q.plane, singles, q.ndim1, q.icol, q.ncol, q.irow, q.nrow);
        }
        ASSERT_EQ(file("fast.fits"), file("reference.fits"));
      }
      support::close_all_units();
    }
  }
}

// Instances are named after the build of the kernels they select.
INSTANTIATE_TEST_SUITE_P(Builds, PixelRandom,
                         ::testing::Values(fits::PixelKernels::portable, fits::PixelKernels::ssse3,
                                           fits::PixelKernels::avx2, fits::PixelKernels::chosen),
                         [](const auto& info) {
                           switch (info.param) {
                             case fits::PixelKernels::portable: return "portable";
                             case fits::PixelKernels::ssse3: return "ssse3";
                             case fits::PixelKernels::avx2: return "avx2";
                             default: return "chosen";
                           }
                         });

}  // namespace
