// A plain, record-at-a-time implementation of the pixel row and area
// routines, written for the tests only: it follows the documented steps
// literally (read each 2880-byte record that holds part of a row, reorder
// the whole record to host order when the host is little-endian, convert
// pixel by pixel in 64-bit floating point, and on writing reorder back and
// write the whole record).  The fast routines must give the same values and
// the same file bytes.
//
// It differs from the documented steps only where the library mends them:
// integer pixels written out of range saturate (NaN stores 0), and bytes of
// a record beyond the end of the file read as zeros.  It checks nothing:
// the tests give it valid requests only.
#pragma once

#include <span>

namespace reference {

void rdfitsrow(int lu, int mapn, int planen, std::span<float> row, int irow);
void rddpfitsrow(int lu, int mapn, int planen, std::span<double> row, int irow);
void wrfitsrow(int lu, int mapn, int planen, std::span<const float> row, int irow);
void wrdpfitsrow(int lu, int mapn, int planen, std::span<const double> row, int irow);

void rdfitsxy(int lu, int mapn, int planen, std::span<float> area, int ndim1, int icol, int ncol,
              int irow, int nrow);
void rddpfitsxy(int lu, int mapn, int planen, std::span<double> area, int ndim1, int icol,
                int ncol, int irow, int nrow);
void wrfitsxy(int lu, int mapn, int planen, std::span<const float> area, int ndim1, int icol,
              int ncol, int irow, int nrow);
void wrdpfitsxy(int lu, int mapn, int planen, std::span<const double> area, int ndim1, int icol,
                int ncol, int irow, int nrow);

}  // namespace reference
