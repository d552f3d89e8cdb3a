// Test 9: the same rectangle cut out of every chosen map of a file, in every
// plane, on a working copy kept by Save or Save As.  Stored values move
// bit for bit (BSCALE, BZERO and BLANK keep their meaning); the reference
// pixels (CRPIXj and CRPIXja) and IRAF's LTVj of the two axes follow the
// corner, so that every pixel keeps its world and physical coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fitstool {

// A corner pair as typed: lower left and upper right (column, row).
struct CropArea {
  std::int32_t first_column = 0;
  std::int32_t first_row = 0;
  std::int32_t last_column = 0;
  std::int32_t last_row = 0;
  std::int64_t columns() const { return std::int64_t{last_column} - first_column + 1; }
  std::int64_t rows() const { return std::int64_t{last_row} - first_row + 1; }
};

// Header cards of a cropped map: CRPIX1, CRPIX2, CRPIX1a, CRPIX2a (a = A..Z),
// LTV1 and LTV2, where present with a number, moved by the corner (column
// - 1 on axis 1, row - 1 on axis 2).  Other cards stay as they are.
void shift_reference_pixel(std::vector<std::string>& cards, const CropArea& area);

// Test 9 of the menu.  False when it ended without doing what was asked.
bool crop_fits_simple();

}  // namespace fitstool
