#include "fitstool/arithmetic.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "fits/data_formats.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/open.hpp"
#include "fits/pixels.hpp"
#include "fitstool/map_copy.hpp"
#include "fitstool/working_copy.hpp"
#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace fitstool {
namespace {

// Every row of plane `plane` of map `map`, read from `lu_in`, changed by
// `change` and written to the same place of `lu_out`.  False after a
// reported failure.
template <class T, class Change>
bool rewrite_rows(int lu_in, int lu_out, int map, int plane, std::int32_t columns,
                  std::int32_t rows, Change change) {
  std::vector<T> row(static_cast<std::size_t>(columns));
  for (int r = 1; r <= rows; ++r) {
    int status;
    if constexpr (std::is_same_v<T, float>) {
      status = fits::rdfitsrow(lu_in, map, plane, row, r);
    } else {
      status = fits::rddpfitsrow(lu_in, map, plane, row, r);
    }
    if (status != 0) return false;
    change(std::span<T>(row));
    if constexpr (std::is_same_v<T, float>) {
      status = fits::wrfitsrow(lu_out, map, plane, row, r);
    } else {
      status = fits::wrdpfitsrow(lu_out, map, plane, row, r);
    }
    if (status != 0) return false;
  }
  return true;
}

template <class T>
std::int64_t add_and_scale_typed(std::span<T> row, T bias, T factor) {
  std::int64_t beyond = 0;
  for (T& v : row) {
    const bool finite = std::isfinite(v);
    const T sum = v + bias;  // rounded to T before the product
    v = sum * factor;
    if (finite && !std::isfinite(v)) ++beyond;
  }
  return beyond;
}

template <class T>
void ask_bias_and_factor(T& bias, T& factor) {
  bias = 0;
  support::usrinp(std::span<T>(&bias, 1), 1, "BIAS=", "Enter a bias value:  (default = 0.0)");
  factor = 1;
  support::usrinp(std::span<T>(&factor, 1), 1, "FACTOR=", "Enter a factor:  (default = 1.0)");
}

void report_clipped(std::int64_t clipped) {
  if (clipped > 0) {
    support::message(std::to_string(clipped) + " values were out of range and were clipped");
  }
}

// Every value v of one plane of a floating-point map becomes
// (v + bias) * factor in the precision T of the map's code.
template <class T>
bool change_floating_plane(std::int32_t map, std::int32_t plane, std::int32_t columns,
                           std::int32_t rows) {
  T bias = 0, factor = 1;
  ask_bias_and_factor(bias, factor);
  std::int64_t beyond = 0;
  const bool written =
      rewrite_rows<T>(input_unit, copy_unit, map, plane, columns, rows,
                      [&](std::span<T> row) { beyond += add_and_scale(row, bias, factor); });
  if (written) report_clipped(beyond);
  return written;
}

// Every value v of one plane of an integer map, but BLANK pixels, becomes
// (v + bias) * factor in 64 bits.
bool change_integer_plane(std::int32_t map, std::int32_t plane, std::int32_t columns,
                          std::int32_t rows, const fits::IntegerPixels& pixels) {
  double bias = 0, factor = 1;
  ask_bias_and_factor(bias, factor);
  std::int64_t clipped = 0;
  const bool written = rewrite_rows<double>(
      input_unit, copy_unit, map, plane, columns, rows,
      [&](std::span<double> row) { clipped += add_and_scale(row, bias, factor, pixels); });
  if (written) report_clipped(clipped);
  return written;
}

// Opens the input and lets the user choose a map whose pixels can be read
// (asked again while the choice is one that cannot).  False after a
// reported failure.
bool open_input(support::FixedText<80>& name) {
  for (;;) {
    std::int32_t old = 1, nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = 0;
    support::FixedText<3> format;
    fits::openfits(input_unit, old, "FILE=", name, 0, 0, nmaps, nplanes, ncols, nrows, format,
                   ierr);
    if (ierr == 1) return false;
    if (ierr == 0 && map_pixels_readable(input_unit, fits::mapn)) return true;
    // openfits has said why when it failed.
    if (ierr == 0) support::error(-3, "The chosen map holds no image pixels that can be read");
    // Only a file that offered a choice of maps is opened again.
    if (!support::is_connected(input_unit) ||
        (fits::no_of_fits_maps(input_unit) <= 1 && !fits::primary_image_apart(input_unit))) {
      return false;
    }
    fits::closefits(input_unit);
  }
}

}  // namespace

std::int64_t add_and_scale(std::span<double> row, double bias, double factor) {
  return add_and_scale_typed(row, bias, factor);
}

std::int64_t add_and_scale(std::span<float> row, float bias, float factor) {
  return add_and_scale_typed(row, bias, factor);
}

std::int64_t add_and_scale(std::span<double> row, double bias, double factor,
                           const fits::IntegerPixels& pixels) {
  std::int64_t clipped = 0;
  for (double& v : row) {
    if (pixels.is_blank(v)) continue;
    const auto fitted = pixels.fit((v + bias) * factor);
    v = fitted.value;
    if (fitted.clipped) ++clipped;
  }
  return clipped;
}

bool arithmetic_fits_simple() {
  support::FixedText<80> name;
  if (!open_input(name)) {
    fits::closefits(input_unit);
    return false;
  }
  const std::int32_t map = fits::mapn;
  const std::int32_t plane = fits::planen;
  const fits::MapInfo info = *fits::map_info(input_unit, map);
  if (const std::string refusal = unscaled_map_refusal(info); !refusal.empty()) {
    fits::closefits(input_unit);
    support::fatal(refusal);
  }
  const std::int32_t columns = info.columns;
  const std::int32_t rows = info.rows;

  WorkingCopy copy;
  const MapResize same{map, columns, rows, true};
  if (copy.open_temp_fits(input_unit, copy_unit, std::span(&same, 1)) != 0) {
    fits::closefits(input_unit);
    return false;
  }

  bool written = false;
  switch (*info.format) {
    case fits::DataFormat::I1:
    case fits::DataFormat::I2:
    case fits::DataFormat::I4: {
      // Integer maps in 64 bits: every stored value is exact, BLANK pixels
      // stay blank, and no result becomes BLANK or wraps.  Bias and factor
      // are asked in 64 bits too, so that the result is rounded once (to
      // the stored integer).
      const auto pixels = *fits::IntegerPixels::of(*info.format, info.scaling, info.blank);
      written = change_integer_plane(map, plane, columns, rows, pixels);
      break;
    }
    case fits::DataFormat::R4:
    case fits::DataFormat::C8:
      written = change_floating_plane<float>(map, plane, columns, rows);
      break;
    case fits::DataFormat::R8:
    case fits::DataFormat::C16:
      written = change_floating_plane<double>(map, plane, columns, rows);
      break;
  }
  if (!written) {
    support::message("Nothing was saved; the working copy was removed");
    fits::closefits(input_unit);
    return false;
  }
  MapList maps{};
  maps.fill(support::int_end_marker);
  maps[0] = map;
  return copy.save_save_as(save_as_unit, maps, 1);
}

}  // namespace fitstool
