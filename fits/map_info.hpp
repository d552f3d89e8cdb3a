// One checked view of a map of an indexed FITS unit: what its header says
// and where its data lie, read from the header index with every check made
// once.  Programs read maps through this view; they never parse format
// codes or index the fitsfacts_* records themselves.
#pragma once

#include <cstdint>
#include <optional>

#include "fits/data_formats.hpp"
#include "fits/index.hpp"

namespace fits {

struct MapInfo {
  int map = 0;
  HduType type = HduType::primary;
  std::int32_t bitpix = 0;
  std::optional<DataFormat> format;  // nothing: BITPIX has no data format
  std::int32_t naxis = 0;
  // NAXIS1-3 of the axes NAXIS declares (0, 1, 1 for the others).
  std::int32_t columns = 0;
  std::int32_t rows = 1;
  std::int32_t planes = 1;
  Scaling scaling;
  std::optional<std::int64_t> blank;  // the BLANK card's value, when readable
  RecordRange header_records;
  RecordRange data_records;
  std::int64_t data_bytes = 0;     // the data the header declares
  std::int64_t present_bytes = 0;  // of these, the bytes the file holds
  bool truncated = false;          // the file ends before the declared data do
  bool header_damaged = false;     // no END before the next header
  // Pixel rows and areas may be read and written: a primary or IMAGE
  // header, not damaged, with at least one axis and a data format.
  bool holds_pixels = false;

  bool is_image() const noexcept { return type == HduType::primary || type == HduType::image; }
  // Bytes of one stored pixel (0 without a data format).
  int pixel_bytes() const noexcept { return format ? format_info(*format).bytes_per_pixel : 0; }
  // Whole pixels from the start of the data that the file holds.
  std::int64_t present_pixels() const noexcept {
    return pixel_bytes() > 0 ? present_bytes / pixel_bytes() : 0;
  }
  // Pixel `column` of `row` of `plane` (all from 1) counted from 0 in the
  // data.
  std::int64_t pixel_index(std::int64_t column, std::int64_t row, std::int64_t plane) const noexcept {
    return ((plane - 1) * rows + (row - 1)) * std::int64_t{columns} + (column - 1);
  }
};

// The view of map `map` (0 = primary header, 1 .. map count) of unit `lu`.
// Nothing when the unit is outside 11-20, has not been indexed as a FITS
// file, or the map is not one of the file's.
std::optional<MapInfo> map_info(int lu, int map);

}  // namespace fits
