// Test 7: quarter and half turns of every plane of chosen maps, written as
// new maps of an output file.
//
// Turns move the stored pixels themselves, byte for byte: the output map has
// the input map's data format and carries its BSCALE, BZERO and BLANK cards,
// so every value keeps its exact meaning (no pass through floating point).
//
// Senses hold for the usual display of an image, row 1 at the bottom and
// column 1 at the left.  With input pixel (x, y) of an NCOL x NROW plane and
// output pixel (X, Y):
//   clockwise          X = y,            Y = NCOL + 1 - x  (NROW x NCOL)
//   half turn          X = NCOL + 1 - x, Y = NROW + 1 - y  (NCOL x NROW)
//   counterclockwise   X = NROW + 1 - y, Y = x             (NROW x NCOL)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fitstool {

enum class Turn : std::int32_t { clockwise = 1, half = 2, counterclockwise = 3 };

// Output columns and rows of a turned plane of `columns` x `rows`.
struct PlaneSize {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};
PlaneSize turned_size(Turn turn, std::int64_t columns, std::int64_t rows) noexcept;

// Output rows first_row .. first_row + row_count - 1 (counted from 0) of
// the turned plane.  `in` holds the whole input plane (columns x rows
// pixels of pixel_bytes bytes, column fastest); `out` receives row_count
// whole output rows.  pixel_bytes is 1, 2, 4 or 8.
//
// For a half turn the output rows depend only on input rows
// rows - first_row - row_count .. rows - first_row - 1, so a caller may pass
// just those (as `in`, with `rows` = row_count and first_row = 0).
void turn_pixels(std::span<const std::byte> in, std::int64_t columns, std::int64_t rows,
                 int pixel_bytes, Turn turn, std::int64_t first_row, std::int64_t row_count,
                 std::span<std::byte> out);

// Test 7 of the menu.  False when it ended without doing what was asked.
bool rotate_fits_simple();

}  // namespace fitstool
