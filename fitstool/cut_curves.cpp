/*
 * Builds the curves of the line plots. read_defined turns BLANK pixels of integer maps into NaN.
 * sample_cut steps along a cut through a window read by linepl1_fits. build_curves reads rows or
 * columns into a CurveSet, as separate curves or summed into curve 1 for the average.
 * plotted_value then turns every NaN into the graph driver's end marker, and plot_curves hands the
 * set over. linepl2_fits runs the whole path: count check, allocation, build, plot.
 */
#include "fitstool/cut_curves.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fits/map_info.hpp"
#include "fits/pixels.hpp"
#include "fitstool/angled_cuts.hpp"
#include "fitstool/world_coordinates.hpp"
#include "graph/xyplot.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"
#include "support/value_lists.hpp"

namespace fitstool {
namespace {

constexpr int cut_unit = 11;

constexpr std::array<std::int32_t, 7> colour_cycle{
    0xFFFF00,  // yellow
    0xFF00FF,  // magenta
    0x00FF00,  // green
    0x0000FF,  // blue
    0x00FFFF,  // cyan
    0xFF7700,  // orange
    0xFF0000,  // red
};
// The style cycle has 5 entries and the colour cycle has 7, so the pair repeats only every 35
// curves.
constexpr std::int32_t line_styles = 5;

// Reads the plotted part of line `line` of plane `plane` of map `map` into
// `values` (one value per point), undefined pixels as NaN.
bool read_line(const CurveRequest& r, std::int32_t map, std::int32_t plane, std::int32_t line,
               std::span<float> values) {
  const auto n = static_cast<int>(values.size());
  // A row is read as n columns from r.first on row `line`. A column is read as n rows of one
  // column with leading dimension 1, so its values also land next to each other in `values`.
  if (r.kind == CutKind::rows) {
    return read_defined(cut_unit, map, plane, values, n, r.first, n, line, 1) == 0;
  }
  return read_defined(cut_unit, map, plane, values, 1, line, 1, r.first, n) == 0;
}

bool any_defined(std::span<const float> values) {
  return std::any_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

int read_defined(int lu, int map, int plane, std::span<float> area, int ndim1, int icol, int ncol,
                 int irow, int nrow) {
  const auto info = fits::map_info(lu, map);
  // The float reader is used directly when there is no BLANK, when the map is floating point
  // (BITPIX <= 0), or when the request is empty.
  if (!info || !info->blank || info->bitpix <= 0 || ncol < 1 || nrow < 1) {
    return fits::rdfitsxy(lu, map, plane, area, ndim1, icol, ncol, irow, nrow);
  }
  // Each row read in double, where the BLANK value scales to one value
  // that no other stored value gives, then rounded as the float read
  // rounds it.
  const double blank =
      static_cast<double>(*info->blank) * info->scaling.bscale + info->scaling.bzero;
  const auto width = static_cast<std::size_t>(ncol);
  // These are the elements the window needs: ndim1 * (nrow - 1) + ncol. For a 10-point column,
  // ndim1 1 and ncol 1 give 9 + 1 = 10.
  if (area.size() < static_cast<std::size_t>(ndim1) * static_cast<std::size_t>(nrow - 1) + width) {
    return fits::rdfitsxy(lu, map, plane, area, ndim1, icol, ncol, irow, nrow);  // refused there
  }
  std::vector<double> row(width);
  for (int j = 0; j < nrow; ++j) {
    // Rows are read one at a time at irow + j. The first nonzero status is returned with the rows
    // before it already stored.
    if (const int s = fits::rddpfitsxy(lu, map, plane, row, ncol, icol, ncol, irow + j, 1)) return s;
    const auto start = static_cast<std::size_t>(ndim1) * static_cast<std::size_t>(j);
    for (std::size_t i = 0; i < width; ++i) {
      area[start + i] = row[i] == blank ? std::numeric_limits<float>::quiet_NaN()
                                        : static_cast<float>(row[i]);
    }
  }
  return 0;
}

float plotted_value(float v) noexcept { return std::isfinite(v) ? v : support::end_marker; }

std::int32_t sample_cut(std::span<const float> area, std::int64_t nx, std::int64_t ny, float x1,
                        float y1, Direction d, float length, std::span<float> yout) {
  std::fill(yout.begin(), yout.end(), 0.0F);
  std::int32_t n = 0;
  for (;;) {
    const float xp = x1 + static_cast<float>(n) * d.cos;
    const float yp = y1 + static_cast<float>(n) * d.sin;
    const auto ix = support::saturate_cast<std::int64_t>(xp);
    const auto iy = support::saturate_cast<std::int64_t>(yp);
    // Sampling stops at the first point outside the window, the first distance beyond length, or
    // when yout is full, whichever comes first. For example, with d along +x, x1 1.5 and nx 3,
    // points 1.5, 2.5 and 3.5 are kept, and 4.5 falls in column 4 and stops the cut at 3 samples.
    if (ix > nx || ix < 1 || iy > ny || iy < 1) break;
    if (static_cast<float>(n) > length) break;
    if (static_cast<std::size_t>(n) >= yout.size()) break;
    // The window is stored row after row with leading dimension nx, so pixel (ix, iy) sits at (ix
    // - 1) + nx * (iy - 1).
    yout[static_cast<std::size_t>(n)] = area[static_cast<std::size_t>((ix - 1) + nx * (iy - 1))];
    ++n;
  }
  return n;
}

int linepl1_fits(std::span<float> area, std::int32_t icol1, float& x1, std::int32_t nx,
                 std::int32_t irow1, float& y1, std::int32_t ny, float angle, float& length,
                 std::span<float> yout, int mapn, int planen) {
  const int status = read_defined(cut_unit, mapn, planen, area, nx, icol1, nx, irow1, ny);
  // x1 and y1 are made window-relative even when the read fails. For example, x1 101.5 with icol1
  // 100 becomes 2.5.
  x1 = x1 - static_cast<float>(icol1) + 1.0F;
  y1 = y1 - static_cast<float>(irow1) + 1.0F;
  if (status != 0) {
    std::fill(yout.begin(), yout.end(), 0.0F);
    length = 0.0F;
    return status;
  }
  // length comes in as the longest distance to sample and goes out as the number of samples taken.
  length = static_cast<float>(sample_cut(area, nx, ny, x1, y1, direction_of(angle), length, yout));
  return 0;
}

CurveWords curve_words(std::int32_t k) noexcept {
  CurveWords w;
  // For example, curve 8 gets colour index 0 (yellow) and style 7 % 5 = 2.
  w.color = colour_cycle[static_cast<std::size_t>((k - 1) % 7)];
  w.style = (k - 1) % line_styles;
  return w;
}

std::int64_t curve_count(const CurveRequest& r) noexcept {
  return static_cast<std::int64_t>(r.maps.size()) * static_cast<std::int64_t>(r.lines.size());
}

std::int32_t curve_points(const CurveRequest& r) noexcept {
  const std::int64_t n = std::int64_t{r.last} - r.first + 1;
  // A range with last below first gives 0 points rather than a negative count.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, max_curve_points));
}

CurveSet::CurveSet(std::int32_t n)
    : curves(n),
      x(std::int64_t{curve_ndim} * n),
      y(std::int64_t{curve_ndim} * n),
      npts(n),
      style(n),
      inc(n),
      mode(n),
      ish(n),
      icolor(n) {}

void set_curve_words(CurveSet& set, std::int32_t points) noexcept {
  for (std::int32_t k = 1; k <= set.curves; ++k) {
    const CurveWords w = curve_words(k);
    const auto i = static_cast<std::size_t>(k - 1);
    set.npts.data()[i] = points;
    set.icolor.data()[i] = w.color;
    set.style.data()[i] = w.style;
    set.inc.data()[i] = w.increment;
    set.mode.data()[i] = w.mode;
    set.ish.data()[i] = w.symbol;
  }
}

bool set_cut_curve(CurveSet& set, std::span<const float> samples, std::int32_t points) {
  const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(points, 0, max_curve_points));
  // A set with no curve, too few samples, or only undefined samples returns false before any word
  // or value is written.
  if (set.curves < 1 || n > samples.size() || !any_defined(samples.first(n))) return false;
  set_curve_words(set, static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    set.x.data()[i] = static_cast<float>(i + 1) + 0.5F;
    set.y.data()[i] = plotted_value(samples[i]);
  }
  return true;
}

bool build_curves(const CurveRequest& r, CurveSet& set) {
  // The set must hold every curve to be read, or one curve when averaging. Every map needs a
  // plane.
  if (set.curves < (r.average ? 1 : curve_count(r)) || r.planes.size() < r.maps.size()) {
    return false;
  }
  const std::int32_t points = curve_points(r);
  const auto np = static_cast<std::size_t>(points);
  set_curve_words(set, points);

  auto column = [&](WorkArray<float>& a, std::size_t k) {
    // Curve k occupies elements k * curve_ndim onwards. Only its first np elements are ever read,
    // summed or plotted.
    return a.span().subspan(k * static_cast<std::size_t>(curve_ndim), np);
  };
  // The average is summed into curve 1 curve by curve, in reading order,
  // and divided by the number of curves at the end.
  std::vector<float> line;
  if (r.average) line.resize(np);
  std::size_t k = 0;
  for (std::size_t j = 0; j < r.maps.size(); ++j) {
    for (const std::int32_t l : r.lines) {
      std::span<float> target = r.average ? std::span<float>(line) : column(set.y, k);
      if (!read_line(r, r.maps[j], r.planes[j], l, target)) return false;
      if (r.average) {
        auto sum = column(set.y, 0);
        // The first curve is assigned and the later ones are added. A NaN in any curve makes that
        // point's sum NaN, so it is plotted as undefined.
        for (std::size_t s = 0; s < np; ++s) sum[s] = k == 0 ? line[s] : sum[s] + line[s];
      }
      ++k;
    }
  }
  const std::size_t filled = r.average ? 1 : k;
  bool defined = false;
  // Checking happens before the average is divided and before NaN becomes the end marker, because
  // after that conversion the undefined points would count as finite values.
  for (std::size_t c = 0; c < filled; ++c) defined = defined || any_defined(column(set.y, c));
  if (!defined) {
    support::error(-1, "The chosen pixels are all undefined: there is nothing to plot");
    return false;
  }
  if (r.average) {
    // The divisor k is the number of curves summed: maps times lines.
    const auto n = static_cast<float>(k);
    for (float& v : column(set.y, 0)) v = v / n;
  }
  // Every curve has the same x values: the world coordinates of the range.
  const auto x_first = column(set.x, 0);
  world_coordinates(x_first, r.x0, r.dx, r.first, r.axis);
  for (std::size_t c = 0; c < filled; ++c) {
    for (float& v : column(set.y, c)) v = plotted_value(v);
    if (c > 0) std::copy(x_first.begin(), x_first.end(), column(set.x, c).begin());
  }
  return true;
}

void plot_curves(CurveSet& set, std::string_view xlabel, std::string_view ylabel,
                 std::string_view title) {
  // Automatic linear scales on both axes, whatever an earlier plot left.
  const auto control = static_cast<std::size_t>(curve_ndim - 4);
  set.x.data()[control] = 0.0F;
  set.y.data()[control] = 0.0F;
  std::array<bool, 2> invert{false, false};
  graph::xyplot(set.x.span(), set.y.span(), curve_ndim, set.curves, set.npts.span(),
                set.style.span(), set.inc.span(), set.mode.span(), set.ish.span(), invert,
                set.icolor.span(), 0, 1, xlabel, ylabel, title, " ", 0);
}

bool linepl2_fits(const CurveRequest& r) {
  const std::int64_t curves = curve_count(r);
  if (curves < 1) return false;
  // This refusal happens before the CurveSet is allocated or anything is read. An average is
  // always one curve, so it is never refused.
  if (!r.average && curves > max_curves) {
    support::error(-3, std::to_string(curves) + " curves are more than the " +
                           std::to_string(max_curves) +
                           " a plot can hold: choose fewer, or plot only the average");
    return false;
  }
  CurveSet set(r.average ? 1 : static_cast<std::int32_t>(curves));
  if (!build_curves(r, set)) return false;
  plot_curves(set, r.xlabel, r.ylabel, r.title);
  return true;
}

}  // namespace fitstool
