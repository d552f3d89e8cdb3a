// Tests 1, 3, 5 and 6 of the menu: print or overwrite pixels of the map
// fits::mapn, plane fits::planen, of the FITS file open on a unit.
//
// Row numbers and column and row ranges are checked against the map before
// anything is read or written: a value outside the map is refused with a
// message and the question is asked again.  A range whose last element lies
// before its first is empty and moves nothing.  A value that the map's
// format cannot hold (beyond the integer range after BSCALE and BZERO) is
// refused too.  Tests 5 and 6 write only the pixels asked for.  Tests 1
// and 3 on a file that ends inside the pixels asked for say from where on
// they are missing and list the pixels the file holds.  Work buffers
// are sized from the request, never from a fixed maximum.
#pragma once

#include "fits/data_formats.hpp"

namespace fitstool {

// How the values of a map are moved and printed, chosen by its data format.
struct PixelPath {
  bool dual = false;  // moved as 64-bit values: I4, R8, C16
  int width = 15;     // general field of the printed values: 15 with 7
  int digits = 7;     // digits, or 25 with 16 for R8 and C16
};
PixelPath pixel_path(fits::DataFormat format);

// Each test works on map fits::mapn, plane fits::planen, of unit `lu`.
void read_row_test(int lu);    // test 1
void read_area_test(int lu);   // test 3
void write_row_test(int lu);   // test 5
void write_area_test(int lu);  // test 6

}  // namespace fitstool
