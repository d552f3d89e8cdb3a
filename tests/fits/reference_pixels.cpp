/*
 * Reads and writes pixel rows and rectangular areas of one plane of a map, one 2880-byte record at
 * a time. For each row it works out which bytes of the map's data the row covers and visits every
 * record holding them. Map geometry, scaling and the first data record come from the index arrays
 * fitsfacts_integer4 and fitsfacts_real8 for unit lu, so the unit must already be indexed. On
 * writing, each record is read, changed in place, turned back to file order and rewritten, so its
 * other pixels are kept.
 */
#include "tests/fits/reference_pixels.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "fits/index.hpp"
#include "support/byte_order.hpp"
#include "support/numbers.hpp"
#include "support/units.hpp"

namespace reference {
namespace {

// 2880 divides evenly by every pixel size (1, 2, 4 and 8 bytes), and pixel offsets are multiples
// of the pixel size, so no pixel ever straddles two records.
constexpr std::int64_t record_size = 2880;

// The whole record r (counted from 1); bytes beyond the end of the file are
// zeros.
void read_record(int lu, std::int64_t r, std::array<std::byte, record_size>& buffer) {
  buffer.fill(std::byte{0});
  const std::int64_t offset = (r - 1) * record_size;
  if (!support::read_at(lu, offset, buffer)) return;
  // The code treats a true result of read_at or unit_size as a failure. A full record that reads
  // cleanly is kept; otherwise the buffer is cleared again, since the failed read may have filled
  // part of it.
  buffer.fill(std::byte{0});
  std::int64_t size = 0;
  // With no known size, or a file ending at or before this record, the record stays all zeros.
  if (support::unit_size(lu, size) || size <= offset) return;
  // Only the bytes the file holds are read: a size of 3000 with r = 2 gives offset 2880 and 120
  // bytes, and the rest stays zero.
  const auto available = static_cast<std::size_t>(std::min(size - offset, record_size));
  if (support::read_at(lu, offset, std::span(buffer).first(available))) buffer.fill(std::byte{0});
}

void to_host(std::int32_t bitpix, std::array<std::byte, record_size>& b) {
  // File data are big-endian, so only a little-endian host reorders. Each count covers exactly one
  // record: 1440 two-byte, 720 four-byte or 360 eight-byte values. 8-bit pixels need no change.
  if (support::sys_endian != 'L') return;
  void* p = b.data();
  switch (bitpix) {
    case 16: support::ibmi2(static_cast<std::int16_t*>(p), static_cast<std::int16_t*>(p), 1440); break;
    case 32: support::ibmi4(static_cast<std::int32_t*>(p), static_cast<std::int32_t*>(p), 720); break;
    case -32: support::ieee2unix(p, 720, 1, 1); break;
    case -64: support::ieee2unix64(p, 360, 1, 1); break;
    default: break;
  }
}

void to_file(std::int32_t bitpix, std::array<std::byte, record_size>& b) {
  // Swapping the bytes of an integer undoes itself, so ibmi2 and ibmi4 serve both directions;
  // floats use the unix2ieee converters instead.
  if (support::sys_endian != 'L') return;
  void* p = b.data();
  switch (bitpix) {
    case 16: support::ibmi2(static_cast<std::int16_t*>(p), static_cast<std::int16_t*>(p), 1440); break;
    case 32: support::ibmi4(static_cast<std::int32_t*>(p), static_cast<std::int32_t*>(p), 720); break;
    case -32: support::unix2ieee(p, 720, 1, 1); break;
    case -64: support::unix2ieee64(p, 360, 1, 1); break;
    default: break;
  }
}

// memcpy reads the value at byte offset pixel * s without needing alignment for T.
template <class T>
T get(const std::array<std::byte, record_size>& b, std::int64_t pixel, std::int64_t s) {
  T v;
  std::memcpy(&v, b.data() + pixel * s, sizeof v);
  return v;
}

template <class T>
void put(std::array<std::byte, record_size>& b, std::int64_t pixel, std::int64_t s, T v) {
  std::memcpy(b.data() + pixel * s, &v, sizeof v);
}

// One row piece: ncol pixels from column icol of row irow, to (reading) or
// from (writing, Value const) values[0..ncol-1].
template <class Value>
void row_piece(int lu, int map, int plane, Value* values, int icol, int ncol, int irow) {
  const auto& facts = fits::fitsfacts_integer4[lu];
  const std::int32_t bitpix = facts.bitpix[map];
  const std::int64_t s = std::abs(bitpix) / 8;
  const std::int64_t row_size = std::int64_t{facts.naxis1[map]} * std::abs(bitpix) / 8;
  const std::int64_t plane_size = row_size * facts.naxis2[map];
  const double bscale = fits::fitsfacts_real8[lu].bscale[map];
  const double bzero = fits::fitsfacts_real8[lu].bzero[map];
  const std::int64_t first_data = facts.data_records[map].first;

  // b0 and b1 are the first and last byte of the piece, counted from 0 within the map's data.
  // Example: 10 columns of BITPIX 16 (s = 2, row_size = 20) with irow 3, icol 1, plane 1 and ncol
  // 10 give b0 = 40 and b1 = 59. That is pixels 20 to 29 of the first data record.
  const std::int64_t b0 = std::int64_t{irow - 1} * row_size + std::int64_t{plane - 1} * plane_size +
                          std::int64_t{icol - 1} * s;
  const std::int64_t b1 = b0 + ncol * s - 1;
  const std::int64_t r0 = first_data + b0 / record_size;
  const std::int64_t r1 = first_data + b1 / record_size;
  std::int64_t k = 0;
  // A const Value selects writing, so one template serves both directions.
  constexpr bool reading = !std::is_const_v<Value>;
  std::array<std::byte, record_size> buffer{};
  // Example: a row of 2000 R4 pixels (b0 = 0, b1 = 7999) spans three records, and the loop takes
  // pixels 0-719, 0-719 and 0-559 of them. k carries on across records.
  for (std::int64_t r = r0; r <= r1; ++r) {
    // The record is read on writing too, so pixels outside the piece are written back unchanged.
    read_record(lu, r, buffer);
    // pixel positions within the record, counted from 0
    const std::int64_t from = r == r0 ? (b0 % record_size) / s : 0;
    const std::int64_t to = r == r1 ? (b1 % record_size) / s : record_size / s - 1;
    to_host(bitpix, buffer);
    for (std::int64_t j = from; j <= to; ++j, ++k) {
      if constexpr (reading) {
        double raw = 0;
        switch (bitpix) {
          case 8: raw = static_cast<double>(get<std::uint8_t>(buffer, j, s)); break;
          case 16: raw = static_cast<double>(get<std::int16_t>(buffer, j, s)); break;
          case 32: raw = static_cast<double>(get<std::int32_t>(buffer, j, s)); break;
          case -32: raw = static_cast<double>(get<float>(buffer, j, s)); break;
          case -64: raw = get<double>(buffer, j, s); break;
          // For an unknown BITPIX, values[k] is left untouched but k still advances.
          default: continue;
        }
        const double value = bscale * raw + bzero;
        values[k] = static_cast<std::remove_const_t<Value>>(value);
      } else {
        // This inverts the reading scale; for integer BITPIX the result is then converted by nint.
        const double x = (static_cast<double>(values[k]) - bzero) / bscale;
        switch (bitpix) {
          case 8: put(buffer, j, s, support::nint<std::uint8_t>(x)); break;
          case 16: put(buffer, j, s, support::nint<std::int16_t>(x)); break;
          case 32: put(buffer, j, s, support::nint<std::int32_t>(x)); break;
          case -32: put(buffer, j, s, static_cast<float>(x)); break;
          case -64: put(buffer, j, s, x); break;
          default: break;
        }
      }
    }
    // The record goes back to file order only after all its pixels are stored, and is then written
    // at its own place.
    if constexpr (!reading) {
      to_file(bitpix, buffer);
      (void)support::write_at(lu, (r - 1) * record_size, buffer);
    }
  }
}

// Row j of the area goes to values starting at ndim1 * (j - 1). Example: ndim1 = 100 and ncol = 10
// place rows at 0, 100 and 200, and values between them are not touched.
template <class Value>
void area(int lu, int map, int plane, Value* values, int ndim1, int icol, int ncol,
          int irow, int nrow) {
  for (int j = 1; j <= nrow; ++j)
    row_piece(lu, map, plane, values + std::int64_t{ndim1} * (j - 1), icol, ncol, irow + j - 1);
}

// The row routines always cover a whole row: from column 1 over naxis1 columns.
int naxis1(int lu, int map) { return fits::fitsfacts_integer4[lu].naxis1[map]; }

}  // namespace

// This and the seven routines below only forward. The span's element type picks float or double,
// and its constness picks reading or writing.
void rdfitsrow(int lu, int mapn, int planen, std::span<float> row, int irow) {
  row_piece(lu, mapn, planen, row.data(), 1, naxis1(lu, mapn), irow);
}
void rddpfitsrow(int lu, int mapn, int planen, std::span<double> row, int irow) {
  row_piece(lu, mapn, planen, row.data(), 1, naxis1(lu, mapn), irow);
}
void wrfitsrow(int lu, int mapn, int planen, std::span<const float> row, int irow) {
  row_piece(lu, mapn, planen, row.data(), 1, naxis1(lu, mapn), irow);
}
void wrdpfitsrow(int lu, int mapn, int planen, std::span<const double> row, int irow) {
  row_piece(lu, mapn, planen, row.data(), 1, naxis1(lu, mapn), irow);
}

void rdfitsxy(int lu, int mapn, int planen, std::span<float> a, int ndim1, int icol, int ncol, int irow,
              int nrow) {
  area(lu, mapn, planen, a.data(), ndim1, icol, ncol, irow, nrow);
}
void rddpfitsxy(int lu, int mapn, int planen, std::span<double> a, int ndim1, int icol, int ncol,
                int irow, int nrow) {
  area(lu, mapn, planen, a.data(), ndim1, icol, ncol, irow, nrow);
}
void wrfitsxy(int lu, int mapn, int planen, std::span<const float> a, int ndim1, int icol, int ncol,
              int irow, int nrow) {
  area(lu, mapn, planen, a.data(), ndim1, icol, ncol, irow, nrow);
}
void wrdpfitsxy(int lu, int mapn, int planen, std::span<const double> a, int ndim1, int icol, int ncol,
                int irow, int nrow) {
  area(lu, mapn, planen, a.data(), ndim1, icol, ncol, irow, nrow);
}

}  // namespace reference
