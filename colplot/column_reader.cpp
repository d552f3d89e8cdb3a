/*
 * Fills two flat float arrays, X and Y, with the chosen columns of every data file and hands them
 * to the graph driver in one call. Each curve has one column of ld rows. colplot1 sizes the arrays
 * from the plan. read_file then fills each file's curves from that file's current read position,
 * so every file must already stand just after its header lines. Four control rows beyond maxpts
 * carry the scale setting, and rows a file no longer has get the end marker.
 */
#include "colplot/column_reader.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "colplot/curve_styles.hpp"
#include "colplot/data_lines.hpp"
#include "graph/xyplot.hpp"
#include "plot/availability.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace colplot {

namespace {

// The curve arrays: ncurves columns of ld rows each.
struct CurveArrays {
  std::int64_t ld = 0;
  std::vector<float> x, y;

  // Column-major layout: curve c, row r is element c*ld + r; with ld 14, curve 2, row 3 is element
  // 31.
  float& at(std::vector<float>& a, std::int64_t row, int curve) {
    return a[static_cast<std::size_t>(curve) * static_cast<std::size_t>(ld) +
             static_cast<std::size_t>(row)];
  }
};

// Reads the rows of one file into the curves it serves.
void read_file(const DataFile& f, CurveArrays& arrays) {
  Words words;
  const std::string name = f.name;
  std::int64_t row = 0;
  std::error_code ec;
  std::string line;
  for (; row < f.points; ++row) {
    const bool got = support::read_line(f.unit, line, &ec);
    // The error is checked before the end-of-file test, so a failing read stops the program
    // instead of passing for a short file.
    if (ec) cannot_read(f, ec);
    if (!got) break;
    const int nwords = split_words(line, words);
    FieldPlace place{name, f.header_lines + row + 1, 0};
    for (std::size_t c = 0; c < f.absc.size(); ++c) {
      place.column = f.absc[c];
      arrays.at(arrays.x, row, f.first_curve + static_cast<int>(c)) =
          field_value(words, nwords, place);
    }
    for (std::size_t c = 0; c < f.ord.size(); ++c) {
      place.column = f.ord[c];
      arrays.at(arrays.y, row, f.first_curve + static_cast<int>(c)) =
          field_value(words, nwords, place);
    }
  }
  // A file that has become shorter since it was counted: the missing rows
  // are points not drawn.
  for (; row < f.points; ++row) {
    for (std::size_t c = 0; c < f.absc.size(); ++c) {
      arrays.at(arrays.x, row, f.first_curve + static_cast<int>(c)) = support::end_marker;
    }
    for (std::size_t c = 0; c < f.ord.size(); ++c) {
      arrays.at(arrays.y, row, f.first_curve + static_cast<int>(c)) = support::end_marker;
    }
  }
}

}  // namespace

void cannot_read(const DataFile& file, const std::error_code& ec) {
  support::fatal("Cannot read " + file.name + ": " + ec.message());
}

void skip_header(const DataFile& file) {
  if (const auto ec = support::rewind_unit(file.unit)) cannot_read(file, ec);
  std::error_code ec;
  for (std::int64_t i = 0; i < file.header_lines; ++i) {
    if (!support::read_line(file.unit, &ec)) {
      if (ec) cannot_read(file, ec);
      support::fatal(file.name + " has fewer lines than its " +
                     std::to_string(file.header_lines) + " header lines");
    }
  }
}

void colplot1(const ColumnPlan& plan, int setup_lu) {
  constexpr std::int64_t control_rows = 4;
  // ld must fit the driver's 32-bit leading dimension, and ld is maxpts plus the four control
  // rows.
  if (plan.maxpts > std::numeric_limits<std::int32_t>::max() - control_rows) {
    support::fatal("Too many data lines to plot: " + std::to_string(plan.maxpts));
  }
  CurveArrays arrays;
  arrays.ld = plan.maxpts + control_rows;
  plot::get_dp_availability();

  // At least one curve's worth of cells is allocated, so the arrays are not empty even when
  // ncurves is 0.
  const std::size_t cells =
      static_cast<std::size_t>(std::max(plan.ncurves, 1)) * static_cast<std::size_t>(arrays.ld);
  arrays.x.assign(cells, 0.0f);
  arrays.y.assign(cells, 0.0f);
  for (const DataFile& f : plan.files) read_file(f, arrays);

  // Automatic linear scales on both axes.
  arrays.at(arrays.x, arrays.ld - control_rows, 0) = 0.0f;
  arrays.at(arrays.y, arrays.ld - control_rows, 0) = 0.0f;

  const std::vector<std::int32_t> increments(static_cast<std::size_t>(plan.ncurves), 1);
  CurveStyles styles = curve_styles(plan.ncurves, setup_lu);
  graph::xyplot(arrays.x, arrays.y, static_cast<std::int32_t>(arrays.ld), plan.ncurves, plan.npts,
                styles.style, increments, styles.mode, styles.symbol, styles.invert, styles.color,
                0, 1, styles.xlabel, styles.ylabel, styles.title, "   ", 0);
}

}  // namespace colplot
