// Pixel rows and rectangular areas of the maps of an open FITS unit.
//
// Values in memory are BSCALE * stored value + BZERO (32- or 64-bit floating
// point); written values are unscaled and stored in the map's format (see
// pixel_convert.hpp: integer formats store the nearest integer, limited to
// the format's range, NaN as 0).  Columns, rows, planes and maps count from
// 1.  A complex map is two planes: 1 the real parts, 2 the imaginary parts.
//
// Every routine checks its request against the header index before any
// I/O: the unit (11-20, connected and indexed), the map (1 to the map count,
// a primary or IMAGE header with a data format), the plane (1 to NAXIS3),
// the rows and columns (within NAXIS2 and NAXIS1), the bytes they occupy
// (within the data the map's header declares) and the size of the caller's
// array.  A request that does not fit is reported (error level -3, naming
// the routine), nothing is read or written and the caller's array is left
// as it was.  A write never lengthens the file: pixels beyond its end (a
// file cut short) are refused in the same way.  The routines return 0 when
// the pixels moved and 1 when they did not (or, on reading, when part of
// the data lay beyond the end of the file: that part reads as stored
// zeros).
//
// Writing the pixels of a map whose header holds CHECKSUM or DATASUM cards
// first turns those cards into blank cards (see checksums.hpp): the sums
// would no longer hold.
//
// A row is one positioned read or write of its bytes; a full-width area is
// read and written in pieces of about 128 KiB, each converted while in the
// processor's cache (as is a row longer than that); an area narrower than
// the map is one read per row unless its rows lie close together, and one
// write per row.
#pragma once

#include <cstdint>
#include <span>

namespace fits {

// Row IROW of plane PLANEN of map MAPN of unit LU: NAXIS1 values from
// row[0] on (row must hold at least NAXIS1 values).
int rdfitsrow(int lu, int mapn, int planen, std::span<float> row, int irow);
int rwfitsrow(int lu, int mapn, int planen, std::span<float> row, int irow);  // the same as rdfitsrow
int rddpfitsrow(int lu, int mapn, int planen, std::span<double> row, int irow);
int wrfitsrow(int lu, int mapn, int planen, std::span<const float> row, int irow);
int wrdpfitsrow(int lu, int mapn, int planen, std::span<const double> row, int irow);

// The rectangle of NCOL columns from column ICOL and NROW rows from row
// IROW of plane PLANEN of map MAPN of unit LU.  The pixel of column
// ICOL + i and row IROW + j (i, j from 0) is area[i + ndim1 * j]; other
// elements of `area` are not touched.  ndim1 is at least ncol and `area`
// holds at least ndim1 * (nrow - 1) + ncol values.  NROW below 1 does
// nothing (and is no error).
int rdfitsxy(int lu, int mapn, int planen, std::span<float> area, int ndim1, int icol, int ncol,
             int irow, int nrow);
int rwfitsxy(int lu, int mapn, int planen, std::span<float> area, int ndim1, int icol, int ncol,
             int irow, int nrow);  // the same as rdfitsxy
int rddpfitsxy(int lu, int mapn, int planen, std::span<double> area, int ndim1, int icol,
               int ncol, int irow, int nrow);
int wrfitsxy(int lu, int mapn, int planen, std::span<const float> area, int ndim1, int icol,
             int ncol, int irow, int nrow);
int wrdpfitsxy(int lu, int mapn, int planen, std::span<const double> area, int ndim1, int icol,
               int ncol, int irow, int nrow);

}  // namespace fits
