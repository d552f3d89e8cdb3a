// Curves of the line plots: sampling a cut through a window, the colour
// and style cycles, curves of several maps and rows read from a file (only
// the plotted range), their average, blank pixels as the end marker.
#include "fitstool/cut_curves.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fitstool/angled_cuts.hpp"
#include "support/value_lists.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;
using fitstool::Direction;

// A window of nx x ny pixels whose value is 1000 * row + column (of the
// map, the window starting at column c0 and row r0).
std::vector<float> window(std::int64_t nx, std::int64_t ny, int c0, int r0) {
  std::vector<float> a(static_cast<std::size_t>(nx * ny));
  for (std::int64_t j = 0; j < ny; ++j) {
    for (std::int64_t i = 0; i < nx; ++i) {
      a[static_cast<std::size_t>(i + nx * j)] = static_cast<float>(1000 * (r0 + j) + c0 + i);
    }
  }
  return a;
}

std::vector<float> samples(const std::vector<float>& area, std::int64_t nx, std::int64_t ny,
                           float x1, float y1, float angle, float length, std::int32_t& n) {
  std::vector<float> out(fitstool::curve_ndim, -1.0F);
  n = fitstool::sample_cut(area, nx, ny, x1, y1, fitstool::direction_of(angle), length, out);
  return out;
}

TEST(SampleCut, HorizontalCutSamplesTheColumnsOfItsRow) {
  // Window from column 45, row 50; start at map column 45.5 (window 1.5).
  const auto area = window(11, 1, 45, 50);
  std::int32_t n = 0;
  const auto y = samples(area, 11, 1, 1.5F, 1.5F, 0.0F, 10.0F, n);
  ASSERT_EQ(n, 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(y[i], 50045.0F + static_cast<float>(i));
  EXPECT_EQ(y[11], 0.0F);  // zero after the last sample
}

TEST(SampleCut, SampleCountsOfTheLength) {
  const auto area = window(40, 40, 1, 1);
  std::int32_t n = 0;
  samples(area, 40, 40, 5.5F, 5.5F, 0.0F, 10.5F, n);
  EXPECT_EQ(n, 11);
  const auto one = samples(area, 40, 40, 7.5F, 9.5F, 33.0F, 0.0F, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(one[0], 9007.0F);
  // Leaving the window before the length is reached: the last pixel inside.
  const auto out = samples(area, 40, 40, 35.5F, 2.5F, 0.0F, 20.0F, n);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(out[5], 2040.0F);
  // ... and so at the first row and the first column.
  const auto low = samples(area, 40, 40, 5.5F, 2.5F, 270.0F, 20.0F, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ((std::array<float, 3>{low[0], low[1], low[2]}), (std::array<float, 3>{2005.0F, 1005.0F, 0.0F}));
  const auto left = samples(area, 40, 40, 2.5F, 5.5F, 180.0F, 20.0F, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ((std::array<float, 3>{left[0], left[1], left[2]}), (std::array<float, 3>{5002.0F, 5001.0F, 0.0F}));
  // Angle 90 runs up the column, 180 back along the row.
  const auto up = samples(area, 40, 40, 3.5F, 3.5F, 90.0F, 2.0F, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ((std::array<float, 3>{up[0], up[1], up[2]}),
            (std::array<float, 3>{3003.0F, 4003.0F, 5003.0F}));
  const auto back = samples(area, 40, 40, 3.5F, 3.5F, 180.0F, 2.0F, n);
  EXPECT_EQ((std::array<float, 3>{back[0], back[1], back[2]}),
            (std::array<float, 3>{3003.0F, 3002.0F, 3001.0F}));
}

// A cut through a pixel edge at a right angle stays in its one column or
// row from end to end of a one-column (one-row) window.
TEST(SampleCut, RightAnglesThroughPixelEdgesSampleTheWholeLine) {
  const auto column = window(1, 80, 100, 1);
  std::int32_t n = 0;
  const auto up = samples(column, 1, 80, 1.0F, 1.0F, 90.0F, 79.0F, n);
  EXPECT_EQ(n, 80);
  EXPECT_EQ(up[79], 80100.0F);
  const auto down = samples(column, 1, 80, 1.0F, 80.0F, 270.0F, 79.0F, n);
  EXPECT_EQ(n, 80);
  EXPECT_EQ(down[79], 1100.0F);
  const auto row = window(200, 1, 1, 40);
  const auto left = samples(row, 200, 1, 200.0F, 1.0F, 180.0F, 199.0F, n);
  EXPECT_EQ(n, 200);
  EXPECT_EQ(left[199], 40001.0F);
}

// A cut of 1000 at 45 degrees through the middle of a 100 x 100 map is
// shortened at both ends; its samples are the shortened length + 1.
TEST(SampleCut, ShortenedDiagonalCut) {
  const fitstool::MapExtent map{100, 100};
  const Direction d = fitstool::direction_of(45.0F);
  const auto e = fitstool::cut_ends(50.5F, 50.5F, 1000.0F, d, map);
  const float length = e.back + e.forward;
  const auto w = fitstool::cut_window(e.x1, e.y1, e.x2, e.y2, map);
  const auto area = window(w.columns(), w.rows(), w.first_column, w.first_row);
  std::vector<float> out(fitstool::curve_ndim);
  const float x1 = e.x1 - static_cast<float>(w.first_column) + 1.0F;
  const float y1 = e.y1 - static_cast<float>(w.first_row) + 1.0F;
  const auto n = fitstool::sample_cut(area, w.columns(), w.rows(), x1, y1, d, length, out);
  EXPECT_EQ(n, static_cast<std::int32_t>(length) + 1);
  EXPECT_EQ(n, 142);           // halves of 70 and 71 pixels
  EXPECT_EQ(out[0], 1001.0F);  // from pixel (1, 1) up the diagonal
  EXPECT_EQ(out[141], 100100.0F);
}

TEST(SampleCut, NeverMoreSamplesThanTheOutputHolds) {
  const auto row = window(7000, 1, 1, 1);
  std::vector<float> out(fitstool::curve_ndim);
  const auto n = fitstool::sample_cut(row, 7000, 1, 1.5F, 1.5F, Direction{}, 6999.0F, out);
  EXPECT_EQ(n, fitstool::curve_ndim);
}

// The samples of a cut are plotted at the pixel centres 1.5, 2.5, ...;
// undefined ones are not drawn, and a cut of undefined samples only is not
// a curve.
TEST(CutCurve, SamplesAtPixelCentres) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> samples = {7.0F, nan, -2.5F, 4.0F, 99.0F};
  fitstool::CurveSet set(1);
  ASSERT_TRUE(fitstool::set_cut_curve(set, samples, 4));
  EXPECT_EQ(set.npts.data()[0], 4);
  const std::array<float, 4> x{1.5F, 2.5F, 3.5F, 4.5F};
  const std::array<float, 4> y{7.0F, support::end_marker, -2.5F, 4.0F};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(set.x.data()[i], x[i]) << i;
    EXPECT_EQ(set.y.data()[i], y[i]) << i;
  }
  EXPECT_EQ(set.icolor.data()[0], 0xFFFF00);
  fitstool::CurveSet none(1);
  const std::vector<float> undefined = {nan, nan, 5.0F};
  EXPECT_FALSE(fitstool::set_cut_curve(none, undefined, 2));
  EXPECT_TRUE(fitstool::set_cut_curve(none, undefined, 3));
  EXPECT_EQ(none.x.data()[2], 3.5F);
}

// More samples than a curve holds give a curve of max_curve_points points,
// so that the graph driver's control words stay beyond the data; a count
// beyond the samples given is refused with the curve untouched.
TEST(CutCurve, NoMorePointsThanACurveHoldsNorThanTheSamples) {
  std::vector<float> samples(fitstool::curve_ndim);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i + 1);
  for (const std::int32_t points : {fitstool::max_curve_points + 1, fitstool::curve_ndim}) {
    fitstool::CurveSet set(1);
    ASSERT_TRUE(fitstool::set_cut_curve(set, samples, points)) << points;
    EXPECT_EQ(set.npts.data()[0], fitstool::max_curve_points) << points;
    const auto last = static_cast<std::size_t>(fitstool::max_curve_points - 1);
    EXPECT_EQ(set.y.data()[last], static_cast<float>(fitstool::max_curve_points));
    EXPECT_EQ(set.x.data()[last], static_cast<float>(fitstool::max_curve_points) + 0.5F);
    EXPECT_EQ(set.y.data()[last + 1], 0.0F) << points;  // beyond the curve: untouched
    EXPECT_EQ(set.x.data()[last + 1], 0.0F) << points;
  }
  const std::vector<float> three = {1.0F, 2.0F, 3.0F};
  fitstool::CurveSet set(1);
  EXPECT_FALSE(fitstool::set_cut_curve(set, three, 4));
  EXPECT_EQ(set.npts.data()[0], 0);
  EXPECT_EQ(set.y.data()[0], 0.0F);
  EXPECT_EQ(set.x.data()[0], 0.0F);
}

TEST(CurveWords, ColourAndStyleCycles) {
  const std::array<std::int32_t, 8> colours{0xFFFF00, 0xFF00FF, 0x00FF00, 0x0000FF,
                                            0x00FFFF, 0xFF7700, 0xFF0000, 0xFFFF00};
  const std::array<std::int32_t, 8> styles{0, 1, 2, 3, 4, 0, 1, 2};
  for (std::int32_t k = 1; k <= 8; ++k) {
    const auto w = fitstool::curve_words(k);
    EXPECT_EQ(w.color, colours[k - 1]) << k;
    EXPECT_EQ(w.style, styles[k - 1]) << k;
    EXPECT_EQ(w.increment, 1);
    EXPECT_EQ(w.mode, 0);
    EXPECT_EQ(w.symbol, 0);
  }
}

TEST(PlottedValue, BlankPixelsBecomeTheEndMarker) {
  EXPECT_EQ(fitstool::plotted_value(std::numeric_limits<float>::quiet_NaN()), support::end_marker);
  EXPECT_EQ(fitstool::plotted_value(std::numeric_limits<float>::infinity()), support::end_marker);
  EXPECT_EQ(fitstool::plotted_value(-2.5F), -2.5F);
}

class CurvesFromFile : public fits_testing::FitsSession {
 protected:
  // Maps of `columns` x `rows` (R4) whose pixel is map * 1e6 + 1000 * row +
  // column, in a file of `maps` extensions; `nan_at` row 2 column 3 of map 1
  // is a NaN; the last map has `last_map_rows` rows when that is given.
  void open(int maps, std::int64_t columns, std::int64_t rows, bool nan_at = false,
            std::int64_t last_map_rows = 0) {
    std::vector<Hdu> hdus{empty_primary()};
    for (int m = 1; m <= maps; ++m) {
      if (m == maps && last_map_rows > 0) rows = last_map_rows;
      Hdu h = image(-32, {columns, rows}, false);
      std::vector<double> v;
      for (std::int64_t r = 1; r <= rows; ++r) {
        for (std::int64_t c = 1; c <= columns; ++c) v.push_back(m * 1e6 + 1000.0 * r + c);
      }
      if (nan_at && m == 1) v[static_cast<std::size_t>(columns + 2)] = std::nan("");
      h.data = encode(-32, v);
      hdus.push_back(h);
    }
    put("c.fits", file_bytes(hdus));
    connect(11, "c.fits");
    fits::get_fits_info(11);
  }
};

TEST_F(CurvesFromFile, TwoMapsAndThreeRowsGiveSixCurvesInReadingOrder) {
  open(2, 20, 5);
  const std::vector<std::int32_t> maps{1, 2}, planes{1, 1}, rows{1, 2, 3};
  fitstool::CurveRequest r;
  r.maps = maps;
  r.planes = planes;
  r.lines = rows;
  r.first = 4;
  r.last = 8;
  r.x0 = 4001.0F;
  r.dx = 2.0F;
  ASSERT_EQ(fitstool::curve_count(r), 6);
  fitstool::CurveSet set(6);
  ASSERT_TRUE(fitstool::build_curves(r, set));
  const auto nd = static_cast<std::size_t>(fitstool::curve_ndim);
  for (std::size_t k = 0; k < 6; ++k) {
    const double map = k < 3 ? 1 : 2;
    const double row = static_cast<double>(k % 3 + 1);
    EXPECT_EQ(set.npts.data()[k], 5);
    EXPECT_EQ(set.icolor.data()[k], fitstool::curve_words(static_cast<int>(k + 1)).color);
    for (std::size_t s = 0; s < 5; ++s) {
      EXPECT_EQ(set.y.data()[k * nd + s], static_cast<float>(map * 1e6 + 1000 * row + 4 + s));
      EXPECT_EQ(set.x.data()[k * nd + s], 4001.0F + 2.0F * static_cast<float>(3 + s));
    }
  }
}

TEST_F(CurvesFromFile, AverageOfThreeColumnsInTheSameSinglePrecisionOrder) {
  open(1, 6, 40, true);
  const std::vector<std::int32_t> maps{1}, planes{1}, columns{2, 3, 6};
  fitstool::CurveRequest r;
  r.kind = fitstool::CutKind::columns;
  r.maps = maps;
  r.planes = planes;
  r.lines = columns;
  r.first = 1;
  r.last = 40;
  r.average = true;
  fitstool::CurveSet set(1);
  ASSERT_TRUE(fitstool::build_curves(r, set));
  EXPECT_EQ(set.npts.data()[0], 40);
  for (int row = 1; row <= 40; ++row) {
    const auto v = [&](int c) { return static_cast<float>(1e6 + 1000.0 * row + c); };
    const float expected = ((v(2) + v(3)) + v(6)) / 3.0F;
    const float got = set.y.data()[row - 1];
    // Row 2 of column 3 is blank: its average is not drawn.
    EXPECT_EQ(got, row == 2 ? support::end_marker : expected) << row;
    EXPECT_EQ(set.x.data()[row - 1], static_cast<float>(row) + 0.5F);
  }
}

TEST_F(CurvesFromFile, LongRangeIsCutTo5795PointsAndOnlyThatIsRead) {
  open(1, 6000, 2);
  const std::vector<std::int32_t> maps{1}, planes{1}, rows{2};
  fitstool::CurveRequest r;
  r.maps = maps;
  r.planes = planes;
  r.lines = rows;
  r.first = 1;
  r.last = 6000;
  EXPECT_EQ(fitstool::curve_points(r), 5795);
  fitstool::CurveSet set(1);
  ASSERT_TRUE(fitstool::build_curves(r, set));
  EXPECT_EQ(set.npts.data()[0], 5795);
  EXPECT_EQ(set.y.data()[5794], static_cast<float>(1e6 + 2000 + 5795));
  EXPECT_EQ(set.y.data()[5795], 0.0F);  // the rest of the column untouched
}

TEST_F(CurvesFromFile, MoreCurvesThanAPlotHoldsAreRefusedBeforeReading) {
  open(1, 4, 1100);
  std::vector<std::int32_t> rows(1001);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int32_t>(i + 1);
  const std::vector<std::int32_t> maps{1}, planes{1};
  fitstool::CurveRequest r;
  r.maps = maps;
  r.planes = planes;
  r.lines = rows;
  r.first = 1;
  r.last = 4;
  screen();
  EXPECT_FALSE(fitstool::linepl2_fits(r));
  EXPECT_EQ(screen(),
            " ERROR:  1001 curves are more than the 1000 a plot can hold: choose fewer, or plot "
            "only the average\n");
  // The average of them all is one curve.
  r.average = true;
  fitstool::CurveSet set(1);
  ASSERT_TRUE(fitstool::build_curves(r, set));
  float sum = 0.0F;
  for (const auto row : rows) sum = sum + static_cast<float>(1e6 + 1000.0 * row + 1);
  EXPECT_EQ(set.y.data()[0], sum / 1001.0F);
}

TEST_F(CurvesFromFile, SamplerReadsItsWindowFromTheMap) {
  open(1, 100, 100);
  std::vector<float> area(11 * 1 + 1);
  std::vector<float> out(fitstool::curve_ndim);
  float x1 = 45.5F, y1 = 50.5F, length = 10.0F;
  ASSERT_EQ(fitstool::linepl1_fits(area, 45, x1, 11, 50, y1, 1, 0.0F, length, out, 1, 1), 0);
  EXPECT_EQ(x1, 1.5F);
  EXPECT_EQ(y1, 1.5F);
  EXPECT_EQ(length, 11.0F);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(out[i], static_cast<float>(1e6 + 50000 + 45 + i));
}

// Rows that a later map lacks (maps are taken at the first map's size):
// rows beyond it, or a column range reaching beyond its rows, are not read,
// and nothing is plotted rather than curves of those rows at y = 0, alone
// or in the average.
TEST_F(CurvesFromFile, RowsThatAMapLacksGiveNoCurves) {
  open(2, 8, 6, false, 3);
  const std::vector<std::int32_t> maps{1, 2}, planes{1, 1}, rows{2, 5}, columns{4};
  for (const bool average : {false, true}) {
    fitstool::CurveRequest r;
    r.maps = maps;
    r.planes = planes;
    r.lines = rows;
    r.first = 1;
    r.last = 8;
    r.average = average;
    fitstool::CurveSet set(4);
    EXPECT_FALSE(fitstool::build_curves(r, set)) << average;

    r.kind = fitstool::CutKind::columns;
    r.lines = columns;
    r.last = 6;
    fitstool::CurveSet by_column(2);
    EXPECT_FALSE(fitstool::build_curves(r, by_column)) << average;
    r.last = 3;  // rows every map has
    fitstool::CurveSet within(2);
    ASSERT_TRUE(fitstool::build_curves(r, within)) << average;
    const auto nd = static_cast<std::size_t>(fitstool::curve_ndim);
    EXPECT_EQ(within.y.data()[2], average ? static_cast<float>((1e6 + 3004 + 2e6 + 3004) / 2)
                                          : static_cast<float>(1e6 + 3004));
    if (!average) {
      EXPECT_EQ(within.y.data()[nd + 2], static_cast<float>(2e6 + 3004));
    }
  }
}

// A window reaching beyond the map's rows is not read: no sample is taken
// (length 0, every sample 0), so rows that are not there give no points at
// y = 0; the start is still made window-relative.
TEST_F(CurvesFromFile, SamplerTakesNothingFromAWindowBeyondTheMap) {
  open(1, 20, 10);
  std::vector<float> area(20 * 4);
  std::vector<float> out(fitstool::curve_ndim, -1.0F);
  float x1 = 3.5F, y1 = 9.5F, length = 6.0F;
  EXPECT_NE(fitstool::linepl1_fits(area, 1, x1, 20, 8, y1, 4, 90.0F, length, out, 1, 1), 0);
  EXPECT_EQ(length, 0.0F);
  EXPECT_EQ(x1, 3.5F);
  EXPECT_EQ(y1, 2.5F);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0F) << i;
  fitstool::CurveSet set(1);
  EXPECT_FALSE(fitstool::set_cut_curve(set, out, static_cast<std::int32_t>(length)));
  EXPECT_EQ(set.npts.data()[0], 0);
}

}  // namespace
