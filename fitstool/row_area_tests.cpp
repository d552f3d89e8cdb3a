#include "fitstool/row_area_tests.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fits/index.hpp"
#include "fits/pixels.hpp"
#include "fitstool/listing.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"

namespace fitstool {
namespace {

// Pixels are moved in blocks of at most this many values (bands of whole
// rows, or pieces of one row when a row is longer), so that a large map or
// request never needs one buffer of its full size.
constexpr std::int64_t block_values = std::int64_t{1} << 22;

struct MapSize {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
};

// The size of the current map, or nothing (after a message) when it holds
// no pixels that the tests could move.
bool current_map(int lu, MapSize& size) {
  const int map = fits::mapn;
  if (fits::map_holds_pixels(lu, map)) {
    const auto& facts = fits::fitsfacts_integer4[lu];
    size.columns = facts.naxis1[static_cast<std::size_t>(map)];
    size.rows = std::max<std::int32_t>(facts.naxis2[static_cast<std::size_t>(map)], 1);
    if (facts.naxis[static_cast<std::size_t>(map)] >= 1 && size.columns >= 1) return true;
  }
  support::error(-3, "The chosen map holds no image pixels");
  return false;
}

// A column or row range as typed: first and last.
struct Range {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int64_t count() const { return std::int64_t{last} - first + 1; }
  bool empty() const { return count() <= 0; }
};

std::string limits_text(std::int32_t limit) {
  return "between 1 and " + std::to_string(limit);
}

std::int32_t ask_row_number(std::int32_t rows) {
  for (;;) {
    std::int32_t row = 1;
    support::usrinp(std::span<std::int32_t>(&row, 1), 1, "IROW=",
                    "Enter the row number:  (default = 1)");
    if (row >= 1 && row <= rows) return row;
    support::error(-1, "The row number must lie " + limits_text(rows));
  }
}

// Asks for a range until it is empty or lies within 1..limit.
Range ask_range(std::string_view keyword, std::string_view text, std::int32_t limit,
                std::string_view what) {
  for (;;) {
    std::array<std::int32_t, 2> typed{0, 0};
    support::usrinp(std::span<std::int32_t>(typed), 0, keyword, text);
    const Range r{typed[0], typed[1]};
    if (r.empty() || (r.first >= 1 && r.last <= limit)) return r;
    support::error(-1, std::string(what) + " must lie " + limits_text(limit));
  }
}

Range ask_columns(const MapSize& size) {
  return ask_range("COLUMNS=", "Enter the start column and end column:", size.columns, "Columns");
}

Range ask_rows(const MapSize& size) {
  return ask_range("ROWS=", "Enter the start row and end row:", size.rows, "Rows");
}

// A limit of a map's values for a message: 15 significant digits, without
// trailing zeros.
std::string shown(double v) {
  std::string text(support::trim(support::format_g(v, 24, 15)));
  if (text.find('.') != std::string::npos && text.find('E') == std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// Whether the map's format can hold `value` as it is: an integer format
// would otherwise store its nearest limit, a 32-bit floating-point one an
// infinity.  When not, `why` tells the user what the map can hold.
bool storable(int lu, double value, std::string& why) {
  const int map = fits::mapn;
  const double bscale = fits::fitsfacts_real8[lu].bscale[static_cast<std::size_t>(map)];
  const double bzero = fits::fitsfacts_real8[lu].bzero[static_cast<std::size_t>(map)];
  const std::int32_t bitpix = fits::fitsfacts_integer4[lu].bitpix[static_cast<std::size_t>(map)];
  if (bscale == 0.0 || std::isnan(value)) return true;
  const double x = (value - bzero) / bscale;
  double lo = 0.0, hi = 0.0;
  switch (bitpix) {
    case 8: lo = 0.0; hi = 255.0; break;
    case 16: lo = -32768.0; hi = 32767.0; break;
    case 32: lo = -2147483648.0; hi = 2147483647.0; break;
    case -32:
      if (std::isfinite(x) && std::abs(x) <= std::numeric_limits<float>::max()) return true;
      why = "The value is too large for the 32-bit floating-point pixels of this map";
      return false;
    default:
      if (std::isfinite(x)) return true;
      why = "The value is too large for the pixels of this map";
      return false;
  }
  const double stored = support::round_half_away(x);
  if (stored >= lo && stored <= hi) return true;
  double low = bzero + bscale * lo;
  double high = bzero + bscale * hi;
  if (low > high) std::swap(low, high);
  why = "The value must lie between " + shown(low) + " and " + shown(high) + " for this map";
  return false;
}

template <class T>
T ask_value(int lu) {
  for (;;) {
    T value = 0;
    support::usrinp(std::span<T>(&value, 1), 0, "VALUE=", "Enter the value:");
    std::string why;
    if (storable(lu, static_cast<double>(value), why)) return value;
    support::error(-1, why);
  }
}

// The row and area routines of one precision.
int read_area(int lu, std::span<float> area, int ndim1, int icol, int ncol, int irow, int nrow) {
  return fits::rdfitsxy(lu, fits::mapn, fits::planen, area, ndim1, icol, ncol, irow, nrow);
}
int read_area(int lu, std::span<double> area, int ndim1, int icol, int ncol, int irow, int nrow) {
  return fits::rddpfitsxy(lu, fits::mapn, fits::planen, area, ndim1, icol, ncol, irow, nrow);
}
int write_area(int lu, std::span<const float> area, int ndim1, int icol, int ncol, int irow,
               int nrow) {
  return fits::wrfitsxy(lu, fits::mapn, fits::planen, area, ndim1, icol, ncol, irow, nrow);
}
int write_area(int lu, std::span<const double> area, int ndim1, int icol, int ncol, int irow,
               int nrow) {
  return fits::wrdpfitsxy(lu, fits::mapn, fits::planen, area, ndim1, icol, ncol, irow, nrow);
}

// The shape of the blocks in which `columns` x `rows` is moved: bands of
// whole rows, or pieces of one row when a row alone exceeds a block.
struct BlockShape {
  std::int64_t columns = 1;
  std::int64_t rows = 1;
  std::size_t values() const { return static_cast<std::size_t>(columns * rows); }
};

BlockShape block_shape(Range columns, Range rows) {
  const std::int64_t piece = std::min(columns.count(), block_values);
  return {piece, std::clamp<std::int64_t>(block_values / piece, 1, rows.count())};
}

// Visits the non-empty area `columns` x `rows` block by block, in the
// order of its rows.  `visit`(first column, column count, first row, row
// count) returns false to stop (the pixel routine has then said why).
template <class Visit>
void for_blocks(Range columns, Range rows, Visit&& visit) {
  const BlockShape shape = block_shape(columns, rows);
  for (std::int64_t r = rows.first; r <= rows.last; r += shape.rows) {
    const auto nrow = static_cast<int>(std::min(shape.rows, rows.last - r + 1));
    for (std::int64_t c = columns.first; c <= columns.last; c += shape.columns) {
      const auto ncol = static_cast<int>(std::min(shape.columns, columns.last - c + 1));
      if (!visit(static_cast<int>(c), ncol, static_cast<int>(r), nrow)) return;
    }
  }
}

template <class T>
void list_row(int lu, const PixelPath& path, std::int32_t irow, Range columns) {
  support::message("COLUMN       VALUE");
  if (columns.empty()) return;
  const Range row{irow, irow};
  std::vector<T> values(block_shape(columns, row).values());
  for_blocks(columns, row, [&](int icol, int ncol, int jrow, int nrow) {
    if (read_area(lu, std::span<T>(values), ncol, icol, ncol, jrow, nrow) != 0) return false;
    for (int i = 0; i < ncol; ++i) {
      print_line("   " + support::format_i(icol + i, 4) + "    " +
                 support::format_g(values[static_cast<std::size_t>(i)], path.width, path.digits));
    }
    return true;
  });
}

// Prints the row line of each row, then its columns.  An empty column range
// still shows the row lines of the rows asked for.
template <class T>
void list_area(int lu, const PixelPath& path, Range columns, Range rows) {
  if (rows.empty()) return;
  if (columns.empty()) {
    for (std::int64_t r = rows.first; r <= rows.last; ++r) {
      print_line(" ROW =" + support::format_i(r, 5));
    }
    return;
  }
  std::vector<T> block(block_shape(columns, rows).values());
  for_blocks(columns, rows, [&](int icol, int ncol, int jrow, int nrow) {
    if (read_area(lu, std::span<T>(block), ncol, icol, ncol, jrow, nrow) != 0) return false;
    for (int j = 0; j < nrow; ++j) {
      if (icol == columns.first) print_line(" ROW =" + support::format_i(jrow + j, 5));
      for (int i = 0; i < ncol; ++i) {
        print_line(" COLUMN =" + support::format_i(icol + i, 5) + "    VALUE = " +
                   support::format_g(block[static_cast<std::size_t>(i) +
                                           static_cast<std::size_t>(ncol) * j],
                                     path.width, path.digits));
      }
    }
    return true;
  });
}

// Sets the pixels of `columns` x `rows` to `value`.  Only those pixels are
// written: every other pixel of the file keeps its stored bytes.
template <class T>
void fill_area(int lu, Range columns, Range rows, T value) {
  if (columns.empty() || rows.empty()) return;
  const std::vector<T> block(block_shape(columns, rows).values(), value);
  for_blocks(columns, rows, [&](int icol, int ncol, int jrow, int nrow) {
    return write_area(lu, std::span<const T>(block), ncol, icol, ncol, jrow, nrow) == 0;
  });
}

// Calls `work` with a value of the type in which the map's values are
// moved (float, or double on the 64-bit path) and the map's path.
template <class Work>
void on_path(std::string_view format_code, Work&& work) {
  const PixelPath path = pixel_path(format_code);
  if (path.dual) {
    work(double{}, path);
  } else {
    work(float{}, path);
  }
}

}  // namespace

PixelPath pixel_path(std::string_view format_code) {
  const std::string_view code = format_code.substr(0, std::min<std::size_t>(3, format_code.size()));
  PixelPath path;
  if (code.starts_with("R8") || code == "C16") {
    path.dual = true;
    path.width = 25;
    path.digits = 16;
  } else if (code.starts_with("I4")) {
    // 32-bit integers do not all fit a 32-bit floating-point value.
    path.dual = true;
  }
  return path;
}

void read_row_test(int lu, std::string_view format_code) {
  MapSize size;
  if (!current_map(lu, size)) return;
  const std::int32_t irow = ask_row_number(size.rows);
  const Range columns = ask_columns(size);
  on_path(format_code, [&]<class T>(T, const PixelPath& path) {
    list_row<T>(lu, path, irow, columns);
  });
}

void read_area_test(int lu, std::string_view format_code) {
  MapSize size;
  if (!current_map(lu, size)) return;
  const Range columns = ask_columns(size);
  const Range rows = ask_rows(size);
  on_path(format_code, [&]<class T>(T, const PixelPath& path) {
    list_area<T>(lu, path, columns, rows);
  });
}

void write_row_test(int lu, std::string_view format_code) {
  MapSize size;
  if (!current_map(lu, size)) return;
  const std::int32_t irow = ask_row_number(size.rows);
  const Range columns = ask_columns(size);
  on_path(format_code, [&]<class T>(T, const PixelPath&) {
    fill_area(lu, columns, Range{irow, irow}, ask_value<T>(lu));
  });
}

void write_area_test(int lu, std::string_view format_code) {
  MapSize size;
  if (!current_map(lu, size)) return;
  const Range columns = ask_columns(size);
  const Range rows = ask_rows(size);
  on_path(format_code, [&]<class T>(T, const PixelPath&) {
    fill_area(lu, columns, rows, ask_value<T>(lu));
  });
}

}  // namespace fitstool
