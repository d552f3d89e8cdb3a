#include "fitstool/row_area_tests.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fits/data_formats.hpp"
#include "fits/map_info.hpp"
#include "fits/pixels.hpp"
#include "fitstool/listing.hpp"
#include "fitstool/map_copy.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"
#include "support/signal_hold.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace fitstool {
namespace {

// Pixels are moved in blocks of at most this many values (bands of whole
// rows, or pieces of one row when a row is longer), so that a large map or
// request never needs one buffer of its full size.
constexpr std::int64_t block_values = std::int64_t{1} << 22;

// The current map with its size, or nothing (after a message) when it
// holds no pixels that the tests could move.
std::optional<fits::MapInfo> current_map(int lu) {
  auto info = fits::map_info(lu, fits::mapn);
  if (!info || !info->holds_pixels || info->columns < 1) {
    support::error(-3, "The chosen map holds no image pixels");
    return std::nullopt;
  }
  if (const std::string refusal = unscaled_map_refusal(*info); !refusal.empty()) {
    support::error(-3, refusal);
    return std::nullopt;
  }
  info->rows = std::max<std::int32_t>(info->rows, 1);
  return info;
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

Range ask_columns(const fits::MapInfo& map) {
  return ask_range("COLUMNS=", "Enter the start column and end column:", map.columns, "Columns");
}

// The columns of a row listing: a range that lists nothing (one number, or
// the end column before the start column) is refused and asked again.
Range ask_listed_columns(const fits::MapInfo& map) {
  const auto refusal = [](const Range& r) -> std::string {
    if (r.last == support::int_end_marker) {
      return "Enter two numbers: the start column and the end column";
    }
    if (r.empty()) return "The end column cannot lie before the start column";
    return "";
  };
  return support::ask_until([&] { return ask_columns(map); }, refusal);
}

Range ask_rows(const fits::MapInfo& map) {
  return ask_range("ROWS=", "Enter the start row and end row:", map.rows, "Rows");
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

// The stored integers of an integer map and its BLANK value.
std::optional<fits::IntegerPixels> integer_pixels(const fits::MapInfo& map) {
  return fits::IntegerPixels::of(*map.format, map.scaling, map.blank);
}

// Whether the map's format can hold `value` as it is: an integer format
// would otherwise store its nearest limit, a floating-point one an
// infinity; and a value stored as BLANK would turn the pixel undefined.
// When not, `why` tells the user what the map can hold.
bool storable(const fits::MapInfo& map, double value, std::string& why) {
  if (fits::storable(*map.format, map.scaling, value)) {
    const auto pixels = integer_pixels(map);
    if (!pixels || !pixels->blank() ||
        pixels->stored(value) != static_cast<double>(*pixels->blank()))
      return true;
    why = "The value would be stored as BLANK, the mark of an undefined pixel, in this map";
    return false;
  }
  if (const auto range = fits::storable_range(*map.format, map.scaling)) {
    why = "The value must lie between " + shown(range->low) + " and " + shown(range->high) +
          " for this map";
  } else if (map.pixel_bytes() == 4) {
    why = "The value is too large for the 32-bit floating-point pixels of this map";
  } else {
    why = "The value is too large for the pixels of this map";
  }
  return false;
}

template <class T>
T ask_value(const fits::MapInfo& map) {
  for (;;) {
    T value = 0;
    support::usrinp(std::span<T>(&value, 1), 0, "VALUE=", "Enter the value:");
    std::string why;
    if (storable(map, static_cast<double>(value), why)) return value;
    support::error(-1, why);
  }
}

// What the file holds of the pixels asked for in the current plane: the
// data of a file cut short end at a pixel, so the pixels held are those
// before it in the order of the rows.
class Holding {
 public:
  Holding(const fits::MapInfo& map, Range columns, Range rows)
      : map_(map), first_missing_(map.present_pixels()), columns_(columns) {
    // The first row of `rows` that misses some of the columns.
    std::int32_t lo = rows.first, hi = rows.empty() ? rows.first : rows.last + 1;
    while (lo < hi) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (held(mid).last < columns.last) hi = mid; else lo = mid + 1;
    }
    short_row_ = lo;
    complete_ = columns.empty() || rows.empty() || short_row_ > rows.last;
  }

  bool complete() const { return complete_; }
  // The first row whose pixels are not all held.
  std::int32_t short_row() const { return short_row_; }
  // The columns asked for that the file holds in row `row`.
  Range held(std::int32_t row) const {
    const std::int64_t start = map_.pixel_index(1, row, fits::planen);
    const std::int64_t count = std::clamp<std::int64_t>(first_missing_ - start, 0, map_.columns);
    return {columns_.first, static_cast<std::int32_t>(std::min<std::int64_t>(columns_.last, count))};
  }

  // Says from which pixel on those asked for are missing.
  void report() const {
    const std::int32_t column = std::max(held(short_row_).last + 1, columns_.first);
    support::error(-3, "The file ends before the data of map " + std::to_string(map_.map) +
                           ": the pixels asked for are missing from column " +
                           std::to_string(column) + " of row " + std::to_string(short_row_) +
                           " on");
  }

 private:
  const fits::MapInfo& map_;
  std::int64_t first_missing_;
  Range columns_;
  std::int32_t short_row_ = 0;
  bool complete_ = true;
};

// The area routines: reading in 64 bits, writing in the map's precision.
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
// count) returns false to stop (the pixel routine has then said why); so
// does for_blocks then.
template <class Visit>
bool for_blocks(Range columns, Range rows, Visit&& visit) {
  const BlockShape shape = block_shape(columns, rows);
  for (std::int64_t r = rows.first; r <= rows.last; r += shape.rows) {
    const auto nrow = static_cast<int>(std::min(shape.rows, rows.last - r + 1));
    for (std::int64_t c = columns.first; c <= columns.last; c += shape.columns) {
      const auto ncol = static_cast<int>(std::min(shape.columns, columns.last - c + 1));
      if (!visit(static_cast<int>(c), ncol, static_cast<int>(r), nrow)) return false;
    }
  }
  return true;
}

// A value as listed: in the field of the map's path, rounded to the path's
// precision first; a BLANK pixel as an undefined (NaN) value.  Values are
// read in 64 bits so that BLANK is recognised exactly.
template <class T>
std::string listed(double value, const std::optional<fits::IntegerPixels>& pixels,
                   const PixelPath& path) {
  if (pixels && pixels->is_blank(value)) value = std::numeric_limits<double>::quiet_NaN();
  return support::format_g(static_cast<T>(value), path.width, path.digits);
}

template <class T>
bool list_row(int lu, const fits::MapInfo& map, const PixelPath& path, std::int32_t irow,
              Range columns) {
  support::message("COLUMN       VALUE");
  if (columns.empty()) return true;
  const auto pixels = integer_pixels(map);
  const Range row{irow, irow};
  std::vector<double> values(block_shape(columns, row).values());
  return for_blocks(columns, row, [&](int icol, int ncol, int jrow, int nrow) {
    if (read_area(lu, std::span<double>(values), ncol, icol, ncol, jrow, nrow) != 0) return false;
    for (int i = 0; i < ncol; ++i) {
      print_line("   " + support::format_i(icol + i, 4) + "    " +
                 listed<T>(values[static_cast<std::size_t>(i)], pixels, path));
    }
    return true;
  });
}

// Prints the row line of each row, then its columns.  An empty column range
// still shows the row lines of the rows asked for.
template <class T>
bool list_area(int lu, const fits::MapInfo& map, const PixelPath& path, Range columns,
               Range rows) {
  if (rows.empty()) return true;
  if (columns.empty()) {
    for (std::int64_t r = rows.first; r <= rows.last; ++r) {
      print_line(" ROW =" + support::format_i(r, 5));
    }
    return true;
  }
  const auto pixels = integer_pixels(map);
  std::vector<double> block(block_shape(columns, rows).values());
  return for_blocks(columns, rows, [&](int icol, int ncol, int jrow, int nrow) {
    if (read_area(lu, std::span<double>(block), ncol, icol, ncol, jrow, nrow) != 0) return false;
    for (int j = 0; j < nrow; ++j) {
      if (icol == columns.first) print_line(" ROW =" + support::format_i(jrow + j, 5));
      for (int i = 0; i < ncol; ++i) {
        print_line(" COLUMN =" + support::format_i(icol + i, 5) + "    VALUE = " +
                   listed<T>(block[static_cast<std::size_t>(i) +
                                   static_cast<std::size_t>(ncol) * j],
                             pixels, path));
      }
    }
    return true;
  });
}

// Sets the pixels of `columns` x `rows` to `value`.  Only those pixels are
// written: every other pixel of the file keeps its stored bytes.  Ctrl-C,
// Ctrl-\, SIGTERM and SIGHUP wait until every pixel is written (or a write
// has failed); one that arrived then ends the program, saying so.
template <class T>
bool fill_area(int lu, Range columns, Range rows, T value) {
  if (columns.empty() || rows.empty()) return true;
  const std::vector<T> block(block_shape(columns, rows).values(), value);
  const support::SignalHold hold;
  const bool written = for_blocks(columns, rows, [&](int icol, int ncol, int jrow, int nrow) {
    return write_area(lu, std::span<const T>(block), ncol, icol, ncol, jrow, nrow) == 0;
  });
  const std::string file = support::unit_name(lu);
  support::end_if_signal_arrived(written ? "the change to " + file + " was completed first"
                                         : "the change to " + file + " could not be completed");
  return written;
}

// Calls `work` with a value of the type in which the map's values are
// moved (float, or double on the 64-bit path) and the map's path; returns
// what `work` returns.
template <class Work>
bool on_path(const fits::MapInfo& map, Work&& work) {
  const PixelPath path = pixel_path(*map.format);
  if (path.dual) return work(double{}, path);
  return work(float{}, path);
}

}  // namespace

PixelPath pixel_path(fits::DataFormat format) {
  PixelPath path;
  switch (format) {
    case fits::DataFormat::R8:
    case fits::DataFormat::C16:
      path.dual = true;
      path.width = 25;
      path.digits = 16;
      break;
    case fits::DataFormat::I4:
      // 32-bit integers do not all fit a 32-bit floating-point value.
      path.dual = true;
      break;
    default:
      break;
  }
  return path;
}

bool read_row_test(int lu) {
  const auto map = current_map(lu);
  if (!map) return false;
  const std::int32_t irow = ask_row_number(map->rows);
  const Range columns = ask_listed_columns(*map);
  const Holding holding(*map, columns, Range{irow, irow});
  if (!holding.complete()) holding.report();
  const bool listed = on_path(*map, [&]<class T>(T, const PixelPath& path) {
    return list_row<T>(lu, *map, path, irow, holding.held(irow));
  });
  return listed && holding.complete();
}

bool read_area_test(int lu) {
  const auto map = current_map(lu);
  if (!map) return false;
  const Range columns = ask_columns(*map);
  const Range rows = ask_rows(*map);
  const Holding holding(*map, columns, rows);
  return on_path(*map, [&]<class T>(T, const PixelPath& path) {
    if (holding.complete()) return list_area<T>(lu, *map, path, columns, rows);
    // The rows held in full, then what is held of the first row cut short.
    holding.report();
    const std::int32_t short_row = holding.short_row();
    (void)(list_area<T>(lu, *map, path, columns, Range{rows.first, short_row - 1}) &&
           list_area<T>(lu, *map, path, holding.held(short_row), Range{short_row, short_row}));
    return false;
  });
}

bool write_row_test(int lu) {
  const auto map = current_map(lu);
  if (!map) return false;
  const std::int32_t irow = ask_row_number(map->rows);
  const Range columns = ask_columns(*map);
  return on_path(*map, [&]<class T>(T, const PixelPath&) {
    return fill_area(lu, columns, Range{irow, irow}, ask_value<T>(*map));
  });
}

bool write_area_test(int lu) {
  const auto map = current_map(lu);
  if (!map) return false;
  const Range columns = ask_columns(*map);
  const Range rows = ask_rows(*map);
  return on_path(*map, [&]<class T>(T, const PixelPath&) {
    return fill_area(lu, columns, rows, ask_value<T>(*map));
  });
}

}  // namespace fitstool
