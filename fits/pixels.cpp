#include "fits/pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "fits/checksums.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/pixel_convert.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

// Long runs of pixels are read and written in pieces of about this many
// stored bytes, each converted right after its read (or right before its
// write) while its bytes are still in the processor's cache: small enough
// for the L2 cache of common processors with the values beside it, large
// enough that the calls cost little.
constexpr std::int64_t piece_bytes = std::int64_t{128} << 10;

// A run whose values take more than this many bytes fills memory far
// larger than the caches: its values are converted in a cache-resident
// buffer and streamed to their place past the caches.
constexpr std::size_t streamed_bytes = std::size_t{8} << 20;

// Pixels seen in place are converted in pieces of this many stored bytes,
// which stay in the first-level cache.
constexpr std::size_t view_piece_bytes = std::size_t{16} << 10;

// Pixels seen in place that are asked for ahead (see decode_run) are
// converted in steps of this many stored bytes, each first asking for the
// bytes this far ahead of it.
constexpr std::size_t ask_step_bytes = 1024;
constexpr std::size_t ask_ahead_bytes = 2048;

// The staging buffers, one for each element type (stored bytes, and values
// on their way to a large run): each grows to the largest piece seen and is
// kept (the routines are not reentrant; the programs are single-threaded).
template <class T = std::byte>
std::span<T> staging(std::size_t n) {
  static std::vector<T> buffer;
  if (buffer.size() < n) buffer.resize(n);
  return {buffer.data(), n};
}

void report(std::string_view routine, std::string text) {
  text += " in ";
  text += routine;
  support::error(-3, text);
}

std::string num(std::int64_t v) { return std::to_string(v); }

// What the pixel routines need to know of one map, checked against the
// index.
struct MapGeometry {
  int lu = 0;
  int map = 0;
  std::int32_t bitpix = 0;
  std::int64_t pixel = 0;  // bytes of one stored pixel
  std::int64_t naxis1 = 0;
  std::int64_t naxis2 = 0;
  std::int64_t naxis3 = 0;
  std::int64_t row_bytes = 0;
  std::int64_t plane_bytes = 0;
  std::int64_t data_start = 0;  // byte offset of the map's first data byte
  std::int64_t data_bytes = 0;  // bytes of data the map's header declares
  Scaling scaling;

  std::int64_t offset(int plane, std::int64_t row, std::int64_t column) const noexcept {
    return data_start + (plane - 1) * plane_bytes + (row - 1) * row_bytes + (column - 1) * pixel;
  }
};

// Unit, map and plane.
std::optional<MapGeometry> check_map(std::string_view routine, int lu, int map, int plane) {
  if (!valid_unit(lu)) {
    report(routine, "LU " + num(lu) + " out of range");
    return std::nullopt;
  }
  const UnitIntegers& facts = fitsfacts_integer4[lu];
  if (!support::is_connected(lu)) {
    report(routine, "No FITS file open on unit " + num(lu));
    return std::nullopt;
  }
  if (facts.state != IndexState::ok) {
    report(routine, "The file on unit " + num(lu) + " is not an indexed FITS file");
    return std::nullopt;
  }
  // Map 0 is a map of pixels only where the primary header holds an image
  // apart from the extensions.
  const std::int32_t first = first_pixel_map(lu);
  if (map < first || map > facts.map_count || map > max_maps) {
    report(routine, "Map " + num(map) + " out of range (" + num(first) + " to " +
                        num(facts.map_count) + ")");
    return std::nullopt;
  }
  const auto info = map_info(lu, map);
  if (!info->is_image()) {
    report(routine, "Map " + num(map) + " is a table, not an image");
    return std::nullopt;
  }
  if (info->header_damaged) {
    report(routine, "The header of map " + num(map) + " has no END card: its pixels cannot be found");
    return std::nullopt;
  }
  MapGeometry g;
  g.lu = lu;
  g.map = map;
  g.bitpix = info->bitpix;
  g.pixel = static_cast<std::int64_t>(stored_pixel_bytes(g.bitpix));
  if (g.pixel == 0) {
    report(routine, "Map " + num(map) + " has no pixel format (BITPIX " + num(g.bitpix) + ")");
    return std::nullopt;
  }
  g.naxis1 = info->columns;
  g.naxis2 = info->rows;
  g.naxis3 = info->planes;
  if (info->naxis < 1 || g.naxis1 < 1 || g.naxis2 < 1 || g.naxis3 < 1) {
    report(routine, "Map " + num(map) + " has no pixels");
    return std::nullopt;
  }
  // Sizes in 64 bits; a header whose sizes overflow them is refused.
  constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max() / 2;
  if (g.naxis1 > top / g.pixel || g.naxis2 > top / (g.naxis1 * g.pixel) ||
      g.naxis3 > top / (g.naxis1 * g.pixel * g.naxis2)) {
    report(routine, "Map " + num(map) + " is too large");
    return std::nullopt;
  }
  g.row_bytes = g.naxis1 * g.pixel;
  g.plane_bytes = g.row_bytes * g.naxis2;
  const RecordRange data = info->data_records;
  if (data.first < 1 || data.first > top / record_bytes) {
    report(routine, "Map " + num(map) + " has no data records");
    return std::nullopt;
  }
  g.data_start = record_offset(data.first);
  g.data_bytes = info->data_bytes;
  g.scaling = info->scaling;
  if (plane < 1 || plane > g.naxis3) {
    report(routine, "Plane " + num(plane) + " out of range (1 to " + num(g.naxis3) + ")");
    return std::nullopt;
  }
  return g;
}

bool check_rows(std::string_view routine, const MapGeometry& g, std::int64_t first, std::int64_t count) {
  if (first < 1 || count < 1 || first > g.naxis2 || count > g.naxis2 - first + 1) {
    const std::string rows = count == 1 ? "Row " + num(first)
                                        : "Rows " + num(first) + " to " + num(first + count - 1);
    report(routine, rows + " out of range (1 to " + num(g.naxis2) + ")");
    return false;
  }
  return true;
}

bool check_columns(std::string_view routine, const MapGeometry& g, std::int64_t first, std::int64_t count) {
  if (count < 1) {
    report(routine, "Column count " + num(count) + " below 1");
    return false;
  }
  if (first < 1 || first > g.naxis1 || count > g.naxis1 - first + 1) {
    report(routine, "Columns " + num(first) + " to " + num(first + count - 1) + " out of range (1 to " +
                        num(g.naxis1) + ")");
    return false;
  }
  return true;
}

// Every pixel moved lies within the data the map's header declares: the
// axes of the index never reach past them (into the next header, say).
// `begin` and `end` are the file offsets of the first byte and the byte
// after the last.
bool check_extent(std::string_view routine, const MapGeometry& g, std::int64_t begin, std::int64_t end) {
  if (begin < g.data_start || end - g.data_start > g.data_bytes) {
    report(routine, "These pixels lie beyond the data of map " + num(g.map) + " (its header declares " +
                        num(g.data_bytes) + " bytes)");
    return false;
  }
  return true;
}

bool check_writable(std::string_view routine, const MapGeometry& g) {
  const double bscale = g.scaling.bscale;
  if (bscale == 0.0 || !std::isfinite(bscale)) {
    report(routine, "BSCALE of map " + num(g.map) + " is " + (bscale == 0.0 ? "0" : "not a finite number") +
                        ": pixels cannot be written");
    return false;
  }
  return true;
}

// A write must not lengthen the file: a map whose data the file does not
// hold in full is a damaged file, and is left as it is.  The size is asked
// at every write, so a file cut short since it was indexed is safe too.
bool check_room(std::string_view routine, const MapGeometry& g, std::int64_t end) {
  std::int64_t size = 0;
  if (const std::error_code ec = support::unit_size(g.lu, size)) {
    report(routine, "Cannot find the size of the file on unit " + num(g.lu) + ": " + ec.message());
    return false;
  }
  if (end > size) {
    report(routine, truncation_text(g.map) + ": these pixels were not written");
    return false;
  }
  return true;
}

// The reads of one request, in one or more pieces.  Bytes beyond the end of
// the file read as zeros; that, and any other failure, is reported once,
// when the request ends (status()).
class Fetch {
 public:
  Fetch(std::string_view routine, const MapGeometry& g) : routine_(routine), g_(g) {}

  // Runs `visit` on the n bytes at `offset` where they lie in the unit, if
  // they can be seen there (a mapped file, a unit in memory); false when
  // they cannot, or when the file lost some of them meanwhile: the caller
  // then reads them, and what `visit` wrote is written again.
  template <class Visit>
  bool view(std::int64_t offset, std::size_t n, Visit&& visit) {
    return !support::view_at(g_.lu, offset, n, std::forward<Visit>(visit));
  }

  // Bytes [offset, offset + out.size()) of the unit into `out`.
  void operator()(std::int64_t offset, std::span<std::byte> out) {
    const std::error_code ec = support::read_at(g_.lu, offset, out);
    if (!ec) return;
    std::int64_t size = 0;
    std::error_code size_ec = support::unit_size(g_.lu, size);
    std::size_t available = 0;
    if (!size_ec && size > offset)
      available = static_cast<std::size_t>(
          std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(out.size())));
    if (available > 0) size_ec = support::read_at(g_.lu, offset, out.first(available));
    if (size_ec) {
      std::fill(out.begin(), out.end(), std::byte{0});
      if (!failure_) failure_ = ec;
      return;
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(available), out.end(), std::byte{0});
    if (available < out.size()) missing_ = true;  // else a passing failure: all read the second time
  }

  // 0 when every byte was read; otherwise the failure is reported and 1
  // returned.
  int status() const {
    if (failure_) {
      report(routine_, "Cannot read the pixels of map " + num(g_.map) + " on unit " + num(g_.lu) + ": " +
                           failure_.message());
      return 1;
    }
    if (missing_) {
      report(routine_, truncation_text(g_.map) + ": missing pixels read as zeros");
      return 1;
    }
    return 0;
  }

 private:
  std::string_view routine_;
  const MapGeometry& g_;
  std::error_code failure_;
  bool missing_ = false;
};

int store(std::string_view routine, const MapGeometry& g, std::int64_t offset, std::span<const std::byte> in) {
  if (const std::error_code ec = support::write_at(g.lu, offset, in)) {
    report(routine, "Cannot write the pixels of map " + num(g.map) + " on unit " + num(g.lu) + ": " +
                        ec.message());
    return 1;
  }
  return 0;
}

// --- reading ---------------------------------------------------------------

// The first out.size() stored pixels of `in` as values into `out`, a short
// step at a time, each step first asking for the bytes of `in` a little
// way ahead of it (the pixels that follow it in the run).
template <class Value>
void decode_asking_ahead(const MapGeometry& g, std::span<const std::byte> in, std::span<Value> out) {
  const auto pixel = static_cast<std::size_t>(g.pixel);
  const std::size_t per_step = std::max<std::size_t>(1, ask_step_bytes / pixel);
  for (std::size_t first = 0; first < out.size(); first += per_step) {
    const std::size_t count = std::min(per_step, out.size() - first);
    const std::size_t from = std::min(in.size(), first * pixel + ask_ahead_bytes);
    const std::size_t to = std::min(in.size(), from + ask_step_bytes);
    for (std::size_t k = from; k < to; k += 64) __builtin_prefetch(in.data() + k);
    decode_pixels(g.bitpix, g.scaling, in.subspan(first * pixel, count * pixel), out.subspan(first, count));
  }
}

// The stored pixels `in`, seen where they lie in the unit, as values into
// `out`, a piece at a time.  Memory far away keeps up with a conversion only
// when many of its reads are in flight.  The vector kernels keep enough in
// flight on their own for pixels of 4 bytes and more.  Narrower pixels cost
// them more work per byte, and are first copied close (into the staging
// buffer) by the library's copy.  The portable kernels reorder one word at
// a time, and leave memory idle unless asked ahead step by step (a whole
// piece asked for at once stalls them as long as the reads take).  A run
// far larger than the caches is converted into a cache-resident buffer and
// streamed to its place past the caches; with the stores to far memory in
// flight as well, every build then asks ahead.
template <class Value>
void decode_run(const MapGeometry& g, std::span<const std::byte> in, std::span<Value> out) {
  const std::size_t n = out.size();
  const auto pixel = static_cast<std::size_t>(g.pixel);
  const bool copied_close = pixel < 4;
  const bool streamed = n * sizeof(Value) > streamed_bytes;
  const bool asked_ahead = !copied_close && (streamed || pixel_kernels_in_use() == PixelKernels::portable);
  const std::size_t per_piece = std::max<std::size_t>(1, view_piece_bytes / pixel);
  for (std::size_t first = 0; first < n; first += per_piece) {
    const std::size_t count = std::min(per_piece, n - first);
    std::span<const std::byte> stored = in.subspan(first * pixel, count * pixel);
    if (copied_close) {
      const auto stage = staging(stored.size());
      std::memcpy(stage.data(), stored.data(), stored.size());
      stored = stage;
    }
    const auto convert = [&](std::span<Value> values) {
      if (asked_ahead) decode_asking_ahead(g, in.subspan(first * pixel), values);
      else decode_pixels(g.bitpix, g.scaling, stored, values);
    };
    if (streamed) {
      const auto values = staging<Value>(count);
      convert(values);
      copy_past_caches(std::as_bytes(values), std::as_writable_bytes(out.subspan(first, count)));
    } else {
      convert(out.subspan(first, count));
    }
  }
}

// n = out.size() consecutive stored pixels from `offset` into `out`:
// converted where they lie when the unit's bytes can be seen in place;
// otherwise read piece by piece, straight into the caller's array and
// converted in place when the stored pixel is as wide as the value, else
// through the staging buffer (which stays in the cache), and for a run far
// larger than the caches converted beside it and streamed to its place.
template <class Value>
void read_run(Fetch& fetch, const MapGeometry& g, std::int64_t offset, std::span<Value> out) {
  const std::size_t n = out.size();
  const auto pixel = static_cast<std::size_t>(g.pixel);
  if (fetch.view(offset, n * pixel, [&](std::span<const std::byte> in) { decode_run(g, in, out); })) return;
  const std::size_t per_piece = std::max<std::size_t>(1, piece_bytes / g.pixel);
  for (std::size_t first = 0; first < n; first += per_piece) {
    const std::size_t count = std::min(per_piece, n - first);
    const std::span<Value> piece = out.subspan(first, count);
    const std::int64_t at = offset + static_cast<std::int64_t>(first) * g.pixel;
    if (pixel == sizeof(Value)) {
      fetch(at, {reinterpret_cast<std::byte*>(piece.data()), count * pixel});
      decode_pixels_in_place(g.bitpix, g.scaling, piece);
    } else if (n * sizeof(Value) > streamed_bytes) {
      const auto stage = staging(count * pixel);
      const auto values = staging<Value>(count);
      fetch(at, stage);
      decode_pixels(g.bitpix, g.scaling, stage, values);
      copy_past_caches(std::as_bytes(values), std::as_writable_bytes(piece));
    } else {
      const auto stage = staging(count * pixel);
      fetch(at, stage);
      decode_pixels(g.bitpix, g.scaling, stage, piece);
    }
  }
}

template <class Value>
int read_row(std::string_view routine, int lu, int mapn, int planen, std::span<Value> row, int irow) {
  const auto g = check_map(routine, lu, mapn, planen);
  if (!g || !check_rows(routine, *g, irow, 1)) return 1;
  if (static_cast<std::uint64_t>(row.size()) < static_cast<std::uint64_t>(g->naxis1)) {
    report(routine, "Row array of " + num(static_cast<std::int64_t>(row.size())) +
                        " values too small for " + num(g->naxis1) + " columns");
    return 1;
  }
  const std::int64_t offset = g->offset(planen, irow, 1);
  if (!check_extent(routine, *g, offset, offset + g->row_bytes)) return 1;
  Fetch fetch(routine, *g);
  read_run(fetch, *g, offset, row.first(static_cast<std::size_t>(g->naxis1)));
  return fetch.status();
}

// Checks of an area request common to reading and writing.
template <class Span>
bool check_area(std::string_view routine, const MapGeometry& g, const Span& area, int ndim1, int planen,
                int icol, int ncol, int irow, int nrow) {
  if (!check_columns(routine, g, icol, ncol) || !check_rows(routine, g, irow, nrow)) return false;
  const std::int64_t first = g.offset(planen, irow, icol);
  if (!check_extent(routine, g, first, first + std::int64_t{nrow - 1} * g.row_bytes + std::int64_t{ncol} * g.pixel))
    return false;
  if (ndim1 < ncol) {
    report(routine, "Leading dimension " + num(ndim1) + " below the column count " + num(ncol));
    return false;
  }
  const std::int64_t needed = std::int64_t{ndim1} * (nrow - 1) + ncol;
  if (static_cast<std::uint64_t>(area.size()) < static_cast<std::uint64_t>(needed)) {
    report(routine, "Area array of " + num(static_cast<std::int64_t>(area.size())) +
                        " values too small for " + num(needed));
    return false;
  }
  return true;
}

template <class Value>
int read_area(std::string_view routine, int lu, int mapn, int planen, std::span<Value> area, int ndim1,
              int icol, int ncol, int irow, int nrow) {
  if (nrow < 1) return 0;
  const auto g = check_map(routine, lu, mapn, planen);
  if (!g || !check_area(routine, *g, area, ndim1, planen, icol, ncol, irow, nrow)) return 1;
  const std::int64_t first = g->offset(planen, irow, icol);
  const auto width = static_cast<std::size_t>(ncol);
  const auto stride = static_cast<std::size_t>(ndim1);
  const auto rows = static_cast<std::size_t>(nrow);

  Fetch fetch(routine, *g);
  const std::int64_t run_bytes = std::int64_t{ncol} * g->pixel;
  if (nrow == 1 || (ncol == g->naxis1 && ndim1 == ncol)) {
    // One row, or whole rows into a packed array: one run.
    read_run(fetch, *g, first, area.first(width * rows));
  } else if (2 * run_bytes >= g->row_bytes &&
             fetch.view(first, static_cast<std::size_t>((nrow - 1) * g->row_bytes + run_bytes),
                        [&](std::span<const std::byte> in) {
                          for (std::size_t j = 0; j < rows; ++j)
                            decode_run(*g,
                                       in.subspan(j * static_cast<std::size_t>(g->row_bytes),
                                                  static_cast<std::size_t>(run_bytes)),
                                       area.subspan(j * stride, width));
                        })) {
    // Rows lying close together, converted where they lie.
  } else if (2 * run_bytes >= g->row_bytes && g->row_bytes <= piece_bytes) {
    // Rows lying close together: one read for as many rows as a piece
    // holds, then each row converted into its place.
    const auto per_piece = static_cast<std::size_t>(piece_bytes / g->row_bytes);
    for (std::size_t j = 0; j < rows; j += per_piece) {
      const std::size_t count = std::min(per_piece, rows - j);
      const std::int64_t span_bytes = static_cast<std::int64_t>(count - 1) * g->row_bytes + run_bytes;
      const auto stage = staging(static_cast<std::size_t>(span_bytes));
      fetch(first + static_cast<std::int64_t>(j) * g->row_bytes, stage);
      for (std::size_t k = 0; k < count; ++k)
        decode_pixels(g->bitpix, g->scaling,
                      stage.subspan(k * static_cast<std::size_t>(g->row_bytes),
                                    static_cast<std::size_t>(run_bytes)),
                      area.subspan((j + k) * stride, width));
    }
  } else {
    // Pieces of rows far apart, or rows wider than a piece: row by row,
    // into their places.
    for (std::size_t j = 0; j < rows; ++j)
      read_run(fetch, *g, first + static_cast<std::int64_t>(j) * g->row_bytes, area.subspan(j * stride, width));
  }
  return fetch.status();
}

// --- writing ---------------------------------------------------------------

// n = in.size() consecutive pixels from `offset`: encoded into the staging
// buffer and written in one write (in pieces for very large runs).
template <class Value>
int write_run(std::string_view routine, const MapGeometry& g, std::int64_t offset, std::span<const Value> in) {
  const std::size_t n = in.size();
  const std::size_t per_piece = std::max<std::size_t>(1, piece_bytes / g.pixel);
  for (std::size_t first = 0; first < n; first += per_piece) {
    const std::size_t count = std::min(per_piece, n - first);
    const auto stage = staging(count * static_cast<std::size_t>(g.pixel));
    encode_pixels(g.bitpix, g.scaling, in.subspan(first, count), stage);
    if (store(routine, g, offset + static_cast<std::int64_t>(first) * g.pixel, stage)) return 1;
  }
  return 0;
}

template <class Value>
int write_row(std::string_view routine, int lu, int mapn, int planen, std::span<const Value> row, int irow) {
  const auto g = check_map(routine, lu, mapn, planen);
  if (!g || !check_rows(routine, *g, irow, 1) || !check_writable(routine, *g)) return 1;
  if (static_cast<std::uint64_t>(row.size()) < static_cast<std::uint64_t>(g->naxis1)) {
    report(routine, "Row array of " + num(static_cast<std::int64_t>(row.size())) +
                        " values too small for " + num(g->naxis1) + " columns");
    return 1;
  }
  const std::int64_t offset = g->offset(planen, irow, 1);
  if (!check_extent(routine, *g, offset, offset + g->row_bytes) ||
      !check_room(routine, *g, offset + g->row_bytes) ||
      !drop_checksums_before_pixels(routine, lu, mapn))
    return 1;
  return write_run(routine, *g, offset, row.first(static_cast<std::size_t>(g->naxis1)));
}

template <class Value>
int write_area(std::string_view routine, int lu, int mapn, int planen, std::span<const Value> area,
               int ndim1, int icol, int ncol, int irow, int nrow) {
  if (nrow < 1) return 0;
  const auto g = check_map(routine, lu, mapn, planen);
  if (!g || !check_area(routine, *g, area, ndim1, planen, icol, ncol, irow, nrow) || !check_writable(routine, *g))
    return 1;
  const std::int64_t first = g->offset(planen, irow, icol);
  const std::int64_t run_bytes = std::int64_t{ncol} * g->pixel;
  if (!check_room(routine, *g, first + std::int64_t{nrow - 1} * g->row_bytes + run_bytes) ||
      !drop_checksums_before_pixels(routine, lu, mapn))
    return 1;
  const auto width = static_cast<std::size_t>(ncol);
  const auto stride = static_cast<std::size_t>(ndim1);
  const auto rows = static_cast<std::size_t>(nrow);

  if (nrow == 1 || (ncol == g->naxis1 && ndim1 == ncol))
    return write_run(routine, *g, first, area.first(width * rows));

  if (ncol == g->naxis1 && g->row_bytes <= piece_bytes) {
    // Whole rows from a wider array: packed into the staging buffer, one
    // write per piece.
    const auto per_piece = static_cast<std::size_t>(piece_bytes / g->row_bytes);
    for (std::size_t j = 0; j < rows; j += per_piece) {
      const std::size_t count = std::min(per_piece, rows - j);
      const auto stage = staging(count * static_cast<std::size_t>(run_bytes));
      for (std::size_t k = 0; k < count; ++k)
        encode_pixels(g->bitpix, g->scaling, area.subspan((j + k) * stride, width),
                      stage.subspan(k * static_cast<std::size_t>(run_bytes)));
      if (store(routine, *g, first + static_cast<std::int64_t>(j) * g->row_bytes, stage)) return 1;
    }
    return 0;
  }
  // Parts of rows (one write per row, leaving the pixels between untouched),
  // or rows wider than a piece.
  for (std::size_t j = 0; j < rows; ++j)
    if (write_run(routine, *g, first + static_cast<std::int64_t>(j) * g->row_bytes,
                  area.subspan(j * stride, width)))
      return 1;
  return 0;
}

}  // namespace

int rdfitsrow(int lu, int mapn, int planen, std::span<float> row, int irow) {
  return read_row("RDFITSROW", lu, mapn, planen, row, irow);
}

int rwfitsrow(int lu, int mapn, int planen, std::span<float> row, int irow) {
  return read_row("RWFITSROW", lu, mapn, planen, row, irow);
}

int rddpfitsrow(int lu, int mapn, int planen, std::span<double> row, int irow) {
  return read_row("RDDPFITSROW", lu, mapn, planen, row, irow);
}

int wrfitsrow(int lu, int mapn, int planen, std::span<const float> row, int irow) {
  return write_row("WRFITSROW", lu, mapn, planen, row, irow);
}

int wrdpfitsrow(int lu, int mapn, int planen, std::span<const double> row, int irow) {
  return write_row("WRDPFITSROW", lu, mapn, planen, row, irow);
}

int rdfitsxy(int lu, int mapn, int planen, std::span<float> area, int ndim1, int icol, int ncol, int irow,
             int nrow) {
  return read_area("RDFITSXY", lu, mapn, planen, area, ndim1, icol, ncol, irow, nrow);
}

int rwfitsxy(int lu, int mapn, int planen, std::span<float> area, int ndim1, int icol, int ncol, int irow,
             int nrow) {
  return read_area("RWFITSXY", lu, mapn, planen, area, ndim1, icol, ncol, irow, nrow);
}

int rddpfitsxy(int lu, int mapn, int planen, std::span<double> area, int ndim1, int icol, int ncol,
               int irow, int nrow) {
  return read_area("RDDPFITSXY", lu, mapn, planen, area, ndim1, icol, ncol, irow, nrow);
}

int wrfitsxy(int lu, int mapn, int planen, std::span<const float> area, int ndim1, int icol, int ncol,
             int irow, int nrow) {
  return write_area("WRFITSXY", lu, mapn, planen, area, ndim1, icol, ncol, irow, nrow);
}

int wrdpfitsxy(int lu, int mapn, int planen, std::span<const double> area, int ndim1, int icol, int ncol,
               int irow, int nrow) {
  return write_area("WRDPFITSXY", lu, mapn, planen, area, ndim1, icol, ncol, irow, nrow);
}

}  // namespace fits
