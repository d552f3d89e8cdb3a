/*
 * Cuts one rectangle out of each chosen map. The corners are asked and checked against every
 * chosen map before anything is written. A working copy is then opened with each map resized to
 * the area, and its placing cards are moved by shift_reference_pixel through the edit callback.
 * crop_map then copies the stored bytes band by band into that copy, and Save or Save As keeps it.
 * Any failure before saving closes the input unit and returns false. placing_axis finds the
 * placing cards by reading only the keyword field of each card.
 */
#include "fitstool/crop.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fitstool/map_copy.hpp"
#include "fitstool/working_copy.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/text_utilities.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace fitstool {
namespace {

// Bytes of input rows read at once (whole rows; at least one row).
constexpr std::int64_t band_bytes = std::int64_t{8} << 20;

// Whether the area lies within map `map`.
bool fits_map(const CropArea& a, int lu, std::int32_t map) {
  // A map number the unit does not describe counts as not fitting. Only the upper corner is
  // checked here, because ask_area has already required the lower corner to be at least (1, 1).
  const auto info = fits::map_info(lu, map);
  return info && a.last_column <= info->columns && a.last_row <= info->rows;
}

// Copies the area of every plane of map `map` from `lu_in` to the same map
// of `lu_out` (which has the area's size), as stored bytes.
std::error_code crop_map(int lu_in, int lu_out, std::int32_t map, const CropArea& a) {
  const auto in_info = fits::map_info(lu_in, map);
  if (!in_info) return std::make_error_code(std::errc::invalid_argument);
  const fits::MapInfo& in_map = *in_info;
  // Sizes are in stored bytes, so the copy moves values bit for bit whatever BITPIX is. Nothing is
  // converted or rescaled.
  const std::int64_t width = in_map.pixel_bytes();
  const std::int64_t in_columns = in_map.columns;
  const std::int64_t in_rows = in_map.rows;
  // Every plane of every further axis.
  const std::int64_t planes = in_map.data_bytes / (width * in_columns * in_rows);
  const std::int64_t in_row = in_columns * width;
  const std::int64_t out_row = a.columns() * width;
  // This is the number of rows per read. With 4000 columns of 4 bytes, in_row is 16000 and 8 MiB /
  // 16000 gives 524 rows, capped at the area's height. A row wider than 8 MiB still gives one row.
  // The upper bound needs a.rows() >= 1, which ask_area ensures.
  const std::int64_t band = std::clamp<std::int64_t>(band_bytes / in_row, 1, a.rows());
  std::vector<std::byte> in(static_cast<std::size_t>(band * in_row));
  std::vector<std::byte> out(static_cast<std::size_t>(band * out_row));
  const auto out_map = fits::map_info(lu_out, map);
  if (!out_map) return std::make_error_code(std::errc::invalid_argument);
  // The output map already has the area's size, so its data starts at its own first data record,
  // not at the input's offset.
  const std::int64_t out_start = fits::record_offset(out_map->data_records.first);
  for (std::int64_t p = 0; p < planes; ++p) {
    for (std::int64_t r = 0; r < a.rows(); r += band) {
      const std::int64_t n = std::min(band, a.rows() - r);
      // Whole input rows are read, starting at row first_row of plane p plus the rows already
      // done. The columns are picked out of memory afterwards.
      const std::int64_t at = (p * in_rows + a.first_row - 1 + r) * in_row;
      const std::span<std::byte> rows_in(in.data(), static_cast<std::size_t>(n * in_row));
      if (auto ec = read_map_data(lu_in, map, at, rows_in)) return ec;
      for (std::int64_t i = 0; i < n; ++i) {
        // This skips first_column - 1 pixels of each input row and keeps a.columns() pixels. For
        // example, first_column 11 with 2-byte pixels starts the copy at byte 20.
        std::copy_n(in.data() + i * in_row + (a.first_column - 1) * width, out_row,
                    out.data() + i * out_row);
      }
      // The output planes lie packed one after another at the cropped size, so plane p begins p *
      // a.rows() output rows in.
      const std::int64_t to = out_start + (p * a.rows() + r) * out_row;
      const std::span<const std::byte> rows_out(out.data(), static_cast<std::size_t>(n * out_row));
      if (auto ec = support::write_at(lu_out, to, rows_out)) return ec;
    }
  }
  // The copy is flushed only after every plane is written. An earlier write error returns before
  // the flush.
  return support::flush_unit(lu_out);
}

// A corner: asked again until the answer holds both a column and a row.
std::array<std::int32_t, 2> ask_corner(std::string_view keyword, std::string_view text) {
  // Both entries start as the end marker, so inel counts only the numbers actually typed. One
  // number, or none, asks again.
  return support::ask_until(
      [&] {
        std::array<std::int32_t, 2> corner{support::int_end_marker, support::int_end_marker};
        support::usrinp(std::span<std::int32_t>(corner), 0, keyword, text);
        return corner;
      },
      [](const std::array<std::int32_t, 2>& c) { return support::inel(c, 2) == 2; },
      "Enter two numbers: the column and the row");
}

// Asks for the two corners.  False (after the message) when the area is
// not a rectangle of at least one pixel with corners from (1, 1) on.
bool ask_area(CropArea& a) {
  support::message("Define the cropped area");
  const auto lower =
      ask_corner("LOWER_LEFT=", "Enter the column and row of the lower left corner:");
  a.first_column = lower[0];
  a.first_row = lower[1];
  const auto upper =
      ask_corner("UPPER_RIGHT=", "Enter the column and row of the upper right corner:");
  a.last_column = upper[0];
  a.last_row = upper[1];
  // columns() or rows() below 1 means the upper right corner lies left of or below the lower left
  // one. Equal corners give a one-pixel area.
  if (a.first_column < 1 || a.first_row < 1 || a.columns() < 1 || a.rows() < 1) {
    support::error(-3,
                   "A crop corner lies below 1, or the upper right corner lies left of or "
                   "below the lower left one");
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The axis (1 or 2) of a card that places pixel coordinates: CRPIXj,
// CRPIXja (a = A..Z) and LTVj; 0 for any other card.
int placing_axis(std::string_view card) {
  // Only the keyword field (the first 8 characters) is looked at, with trailing blanks removed, so
  // a card's value never affects the match.
  const std::string_view key = support::trim_right(card.substr(0, std::min<std::size_t>(8, card.size())));
  std::string_view axis;
  if (key.starts_with("CRPIX")) {
    axis = key.substr(5);
    // A single letter A..Z after the digit is dropped, so CRPIX1A gives axis 1. CRPIX12 keeps "12"
    // and gives 0, and so does LTV1A, since no suffix is stripped after LTV.
    if (axis.size() == 2 && axis[1] >= 'A' && axis[1] <= 'Z') axis = axis.substr(0, 1);
  } else if (key.starts_with("LTV")) {
    axis = key.substr(3);
  }
  if (axis == "1") return 1;
  if (axis == "2") return 2;
  return 0;
}

}  // namespace

// Each matching card is rewritten as a real64 value under its own trimmed keyword, and its comment
// is kept. For example, cropping from column 101 turns CRPIX1 = 512.0 into 412.0. Cards whose
// value does not parse as a number, or cannot be formatted, stay as they were.
void shift_reference_pixel(std::vector<std::string>& cards, const CropArea& area) {
  for (std::string& card : cards) {
    const int axis = placing_axis(card);
    if (axis == 0) continue;
    const auto value = fits::card_text::parse_value(card);
    const auto v = fits::card_text::real_value(value.text);
    if (!v) continue;  // not a number: left as it is
    // Axis 1 moves by the first column and axis 2 by the first row, each less one, because pixel 1
    // of the new map is pixel first_column (or first_row) of the old one.
    const double shift = axis == 1 ? area.first_column - 1 : area.first_row - 1;
    const auto field = fits::value_field(*v - shift, fits::ValueForm::real64);
    if (!field) continue;
    const std::string key(support::trim_right(card.substr(0, 8)));
    card = fits::value_card(key, *field, value.comment.value_or(""));
  }
}

bool crop_fits_simple() {
  support::FixedText<80> name;
  MapList maps{};
  std::int32_t nmaps = 0, ierr = 0;
  get_input_fits_maps(input_unit, name, maps, nmaps, ierr, MapUse::pixels);
  if (ierr != 0) return false;
  const std::span<const std::int32_t> chosen(maps.data(), static_cast<std::size_t>(nmaps));
  CropArea area;
  if (!ask_area(area)) {
    fits::closefits(input_unit);
    return false;
  }
  for (const std::int32_t m : chosen) {
    // Every chosen map is checked before the working copy exists, so a refusal leaves nothing to
    // remove.
    if (!fits_map(area, input_unit, m)) {
      support::error(-3, "A crop boundary exceeded a map size");
      fits::closefits(input_unit);
      return false;
    }
  }
  std::vector<MapResize> sizes;
  for (const std::int32_t m : chosen) {
    sizes.push_back(
        {m, static_cast<std::int32_t>(area.columns()), static_cast<std::int32_t>(area.rows())});
  }
  WorkingCopy copy;
  // The map number is ignored, because all the maps receive the same area.
  const auto edit = [&](std::int32_t, std::vector<std::string>& cards) {
    shift_reference_pixel(cards, area);
  };
  // The input unit is closed here on failure, since save_save_as is never reached.
  if (copy.open_temp_fits(input_unit, copy_unit, sizes, edit) != 0) {
    fits::closefits(input_unit);
    return false;
  }
  for (const std::int32_t m : chosen) {
    if (const auto ec = crop_map(input_unit, copy_unit, m, area)) {
      support::error(-3, "Error in writing physical record");
      support::message(ec.message() + "; nothing was saved, the working copy was removed");
      fits::closefits(input_unit);
      return false;
    }
  }
  return copy.save_save_as(save_as_unit, maps, nmaps);
}

}  // namespace fitstool
