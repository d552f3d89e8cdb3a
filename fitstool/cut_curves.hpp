// The curves of the line plots: sampling a cut at unit steps through a
// window of one plane, and building row or column curves (several maps,
// planes and lines at once, or their average) with their colours and line
// styles for the graph driver.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "support/work_arrays.hpp"

namespace fitstool {

struct Direction;

// Rows of every curve array: the graph driver's axis control words sit at
// rows NDIM - 3 .. NDIM of the first column, so a curve holds at most
// max_curve_points points.
inline constexpr std::int32_t curve_ndim = 5800;
inline constexpr std::int32_t max_curve_points = 5795;
// Curves the graph driver draws on one page.
inline constexpr std::int32_t max_curves = 1000;

// A block of count elements obtained and given back through the library's
// work arrays (a failed allocation is its fatal message, never a crash),
// zero-filled.
template <class T>
class WorkArray {
 public:
  explicit WorkArray(std::int64_t count) : count_(count) {
    support::dynamic(block_, count, code(), 1);
    std::fill_n(data(), count_, T{});
  }
  ~WorkArray() { support::dynamic(block_, 0, code(), 0); }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;

  T* data() noexcept { return static_cast<T*>(block_); }
  std::span<T> span() noexcept { return {data(), static_cast<std::size_t>(count_)}; }

 private:
  static constexpr std::string_view code() noexcept {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) == 8) return "  R8";
    return std::is_floating_point_v<T> ? "  R4" : "  I4";
  }
  void* block_ = nullptr;
  std::int64_t count_;
};

// rdfitsxy on unit `lu` with every undefined pixel as NaN: a pixel of an
// integer map that holds the map's BLANK value (floating maps hold NaN
// already).  Defined pixels get the values rdfitsxy gives.  Returns the
// reader's status (0: read).
int read_defined(int lu, int map, int plane, std::span<float> area, int ndim1, int icol, int ncol,
                 int irow, int nrow);

// The pixel value as the graph driver takes it: a value that is not finite
// (a blank NaN pixel) becomes the end marker, a point that is not drawn.
float plotted_value(float v) noexcept;

// Samples the cut from (x1, y1) (window-relative: column 1 of the window
// at x 1..2) along d at distances 0, 1, 2, ... while the distance is at
// most `length` and the point lies in the nx x ny window `area` (leading
// dimension nx); each sample is the value of the pixel holding the point.
// yout is zeroed first and receives at most yout.size() samples.  Returns
// the number of samples.
std::int32_t sample_cut(std::span<const float> area, std::int64_t nx, std::int64_t ny, float x1,
                        float y1, Direction d, float length, std::span<float> yout);

// Reads the window of nx columns from icol1 and ny rows from irow1 of
// plane planen of map mapn of unit 11 into area, makes x1 and y1
// window-relative and samples the cut at `angle` degrees into yout
// (5800 values); length returns the number of samples.  Returns the
// reader's status (0: read; otherwise nothing was sampled).
int linepl1_fits(std::span<float> area, std::int32_t icol1, float& x1, std::int32_t nx,
                 std::int32_t irow1, float& y1, std::int32_t ny, float angle, float& length,
                 std::span<float> yout, int mapn, int planen);

// The words of curve k (from 1): colours yellow, magenta, green, blue,
// cyan, orange, red in turn; line styles 0 to 4 in turn, pen width 0;
// every point; plain line; no symbol.
struct CurveWords {
  std::int32_t color = 0;
  std::int32_t style = 0;
  std::int32_t increment = 1;
  std::int32_t mode = 0;
  std::int32_t symbol = 0;
};
CurveWords curve_words(std::int32_t k) noexcept;

// Rows (command R) or columns (C) of the selected maps as curves.
enum class CutKind { rows, columns };

struct CurveRequest {
  CutKind kind = CutKind::rows;
  std::span<const std::int32_t> maps;    // selected maps, in order
  std::span<const std::int32_t> planes;  // the plane of each selected map
  std::span<const std::int32_t> lines;   // selected rows (R) or columns (C)
  std::int32_t first = 1;                // range along the line: first and
  std::int32_t last = 1;                 // last column (R) or row (C)
  float x0 = 1.5F;                       // world coordinate of pixel 1
  float dx = 1.0F;                       // step per pixel
  bool average = false;                  // only the average of all curves
  int axis = 1;                          // axis of the x values (1 rows, 2 columns)
  // Texts handed to the graph driver.
  std::string_view xlabel, ylabel, title;
};

// Number of curves of a request.
std::int64_t curve_count(const CurveRequest& r) noexcept;
// Points of each curve: last - first + 1, at most max_curve_points.
std::int32_t curve_points(const CurveRequest& r) noexcept;

// The curve arrays handed to the graph driver.
struct CurveSet {
  std::int32_t curves;
  WorkArray<float> x, y;  // curve_ndim x curves, curve by curve
  WorkArray<std::int32_t> npts, style, inc, mode, ish, icolor;
  explicit CurveSet(std::int32_t n);
};

// Gives every curve of `set` its words (curve_words) and `points` points.
void set_curve_words(CurveSet& set, std::int32_t points) noexcept;

// The first `points` samples of a cut as curve 1 of `set` (one curve):
// sample i (from 0) at x = i + 1.5, the pixel centres of a cut that starts
// at pixel 1; undefined samples as the end marker.  False, with `set`
// untouched, when every one of them is undefined.
bool set_cut_curve(CurveSet& set, std::span<const float> samples, std::int32_t points);

// Reads the curves of the request into `set` (which holds one curve when
// averaging, else curve_count(r)) in the order: for each map, each line;
// x values are the world coordinates of the plotted pixels.  Only the
// plotted range of each line is read.  Returns false when a read failed
// (the reader has reported it) or when every pixel read is undefined
// (there is nothing to plot: said at level -1).
bool build_curves(const CurveRequest& r, CurveSet& set);

// Builds the curves and hands them to the graph driver (devices asked,
// automatic scales, cursor loop).  More curves than the driver takes are
// refused (with a message) before anything is read, unless only the
// average is plotted.  Returns false when nothing was plotted.
bool linepl2_fits(const CurveRequest& r);

// Hands the curves of `set` to the graph driver with the line plots'
// settings (automatic scales, no prompting, cursor loop, devices asked).
void plot_curves(CurveSet& set, std::string_view xlabel, std::string_view ylabel,
                 std::string_view title);

}  // namespace fitstool
