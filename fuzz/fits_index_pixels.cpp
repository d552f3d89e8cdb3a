// The header index and the pixel routines over any file (the input is the
// whole file).
//
// The index: the scan never stops the program; it describes the file's
// bytes (its size and records), its headers lie inside the file in order,
// each map's data begin right after its header, and the data of a map not
// marked truncated lie inside the file.
//
// The pixels, on every map (the first two and the last): rows, single
// pixels and areas inside the map read exactly the values of an independent
// decode of the file's bytes (BSCALE * stored + BZERO, bytes beyond the end
// of the file as zeros, reported), with the fast or the portable kernels
// and with the bytes seen in place or read first, as the input chooses;
// the caller's elements outside what was asked stay untouched;
// requests outside the map or beyond its declared data, on a map without
// pixels or with too small a buffer are refused with the buffer untouched.
// Reading never changes the file.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/pixel_convert.hpp"
#include "fits/pixels.hpp"
#include "fuzz/fits_session.hpp"

namespace {

using namespace fits_fuzz;

constexpr int lu = file_unit;
constexpr float sentinel_f = -123456.75f;
constexpr double sentinel_d = -654321.25;
constexpr std::int64_t widest_row = 4096;  // rows read whole up to this width
constexpr std::int64_t largest_area = 4096;

// ---------------------------------------------------------------------------
// The index.

void check_index(const Bytes& file) {
  const auto& f4 = fits::fitsfacts_integer4[lu];
  const auto& fl = fits::fitsfacts_logicals[lu];
  const auto size = static_cast<std::int64_t>(file.size());
  check(f4.file_bytes == size, "the index knows the file's size", f4.file_bytes);
  check(f4.record_count == (size + fits::record_bytes - 1) / fits::record_bytes,
        "the record count", f4.record_count);
  if (f4.state != fits::IndexState::ok) {
    check(f4.map_count == 0, "a file that is not FITS has no maps", f4.map_count);
    return;
  }
  check(f4.map_count >= 1 && f4.map_count <= fits::max_maps, "map count", f4.map_count);
  const bool plain = f4.form == fits::FileForm::plain_image;
  check(plain || f4.form == fits::FileForm::extensions, "file form");
  const int headers_last = plain ? 0 : f4.map_count;
  std::int64_t after_previous = 1;  // the first record the next header may use
  for (int m = 0; m <= headers_last; ++m) {
    const auto i = static_cast<std::size_t>(m);
    const auto h = f4.header_records[i];
    const auto d = f4.data_records[i];
    check(h.first >= after_previous && h.first <= h.last && h.last <= f4.record_count,
          "header records inside the file and in order", m);
    check(d.first == h.last + 1 && d.last <= f4.record_count, "data records after the header", m);
    after_previous = std::max(h.last, d.last) + 1;
    const std::int64_t bytes = f4.data_bytes[i];
    const std::int64_t start = fits::record_offset(d.first);
    check(bytes >= 0, "declared bytes not negative", m);
    // The data padded to whole records end within 64-bit offsets: no later
    // sum overflows.
    const std::int64_t records = bytes / fits::record_bytes + (bytes % fits::record_bytes != 0);
    check(records <= (std::numeric_limits<std::int64_t>::max() - start) / fits::record_bytes,
          "declared data within the largest file", m);
    if (fl.header_damaged[i]) check(bytes == 0, "a damaged header declares no data", m);
    if (fl.truncated[i]) {
      check(bytes > size - start, "a truncated map's data pass the end of the file", m);
      check(d.last == f4.record_count, "a truncated map's data run to the end", m);
    } else if (bytes > 0) {
      check(start + bytes <= size, "the data of a map lie inside the file", m);
      check(bytes <= d.count() * fits::record_bytes, "the data lie in the map's records", m);
    }
    const auto info = fits::map_info(lu, m);
    check(info.has_value(), "every indexed map has a view", m);
    check(info->present_bytes >= 0 && info->present_bytes <= bytes &&
              info->present_bytes <= std::max<std::int64_t>(size - start, 0),
          "present bytes inside the file and the declared data", m);
    check(info->truncated == (info->present_bytes < bytes), "truncated when bytes are missing", m);
  }
  if (plain) {
    check(fits::map_info(lu, 1).has_value(), "a plain image's map 1");
    check(same_range(f4.header_records[1], f4.header_records[0]) &&
              same_range(f4.data_records[1], f4.data_records[0]) &&
              f4.data_bytes[1] == f4.data_bytes[0],
          "a plain image's map 1 is its primary");
  }
  check(!fits::map_info(lu, f4.map_count + 1).has_value(), "no view beyond the last map");
}

// ---------------------------------------------------------------------------
// An independent decode of the stored pixels.

std::uint64_t big_endian(const Bytes& file, std::int64_t offset, int n) {
  std::uint64_t v = 0;
  for (int k = 0; k < n; ++k) {
    const std::int64_t at = offset + k;
    const auto b = at < static_cast<std::int64_t>(file.size())
                       ? std::to_integer<std::uint64_t>(file[static_cast<std::size_t>(at)])
                       : 0;
    v = (v << 8) | b;
  }
  return v;
}

double stored_value(const Bytes& file, std::int32_t bitpix, std::int64_t offset) {
  switch (bitpix) {
    case 8: return static_cast<double>(big_endian(file, offset, 1));
    case 16: return static_cast<double>(static_cast<std::int16_t>(big_endian(file, offset, 2)));
    case 32: return static_cast<double>(static_cast<std::int32_t>(big_endian(file, offset, 4)));
    case -32:
      return static_cast<double>(
          std::bit_cast<float>(static_cast<std::uint32_t>(big_endian(file, offset, 4))));
    case -64: return std::bit_cast<double>(big_endian(file, offset, 8));
  }
  broken("a map with pixels has a known BITPIX", bitpix);
}

template <class T>
bool same_value(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>(a) ==
         std::bit_cast<std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>(b);
}

struct Map {
  fits::MapInfo info;
  std::int64_t pixel = 0;
  std::int64_t data_start = 0;
  std::int64_t offset(std::int64_t col, std::int64_t row, std::int64_t plane) const {
    return data_start + info.pixel_index(col, row, plane) * pixel;
  }
  double value(const Bytes& file, std::int64_t col, std::int64_t row, std::int64_t plane) const {
    return info.scaling.bscale * stored_value(file, info.bitpix, offset(col, row, plane)) +
           info.scaling.bzero;
  }
};

// What a read of the pixels from (col, row) to (last_col, last_row) of
// `plane` must do: refused (beyond the declared data), or done, reporting 1
// when some of its bytes lie beyond the end of the file.
enum class Expect { refused, read, read_short };

Expect expected(const Map& m, const Bytes& file, std::int64_t col, std::int64_t row,
                std::int64_t last_col, std::int64_t last_row, std::int64_t plane) {
  const std::int64_t begin = m.offset(col, row, plane);
  const std::int64_t end = m.offset(last_col, last_row, plane) + m.pixel;
  if (end - m.data_start > m.info.data_bytes) return Expect::refused;
  return end > static_cast<std::int64_t>(file.size()) || begin < 0 ? Expect::read_short
                                                                     : Expect::read;
}

template <class T>
void untouched(std::span<const T> s, T sentinel, const char* what) {
  for (const T x : s) check(same_value(x, sentinel), what);
}

// ---------------------------------------------------------------------------
// Rows and areas.

template <class T>
int read_row(int map, int plane, std::span<T> row, int irow) {
  if constexpr (std::is_same_v<T, float>)
    return fits::rdfitsrow(lu, map, plane, row, irow);
  else
    return fits::rddpfitsrow(lu, map, plane, row, irow);
}

template <class T>
int read_area(int map, int plane, std::span<T> area, int ndim1, int icol, int ncol, int irow,
              int nrow) {
  if constexpr (std::is_same_v<T, float>)
    return fits::rdfitsxy(lu, map, plane, area, ndim1, icol, ncol, irow, nrow);
  else
    return fits::rddpfitsxy(lu, map, plane, area, ndim1, icol, ncol, irow, nrow);
}

template <class T>
constexpr T sentinel() {
  if constexpr (std::is_same_v<T, float>)
    return sentinel_f;
  else
    return sentinel_d;
}

// One area (a row is the area of one row of every column): compared with
// the reference, or refused untouched.
template <class T>
void check_area(const Map& m, const Bytes& file, int plane, int icol, int ncol, int irow,
                int nrow, int spare, bool as_row) {
  const int ndim1 = ncol + spare;
  const std::size_t n = static_cast<std::size_t>(ndim1) * static_cast<std::size_t>(nrow) + 3;
  std::vector<T> area(n, sentinel<T>());
  const Expect want = expected(m, file, icol, irow, std::int64_t{icol} + ncol - 1,
                               std::int64_t{irow} + nrow - 1, plane);
  const int rc = as_row ? read_row<T>(m.info.map, plane, area, irow)
                        : read_area<T>(m.info.map, plane, area, ndim1, icol, ncol, irow, nrow);
  if (want == Expect::refused) {
    check(rc == 1, "a read beyond the declared data is refused", m.info.map);
    untouched<T>(area, sentinel<T>(), "a refused read leaves the buffer untouched");
    return;
  }
  check(rc == (want == Expect::read_short ? 1 : 0), "a read reports bytes beyond the file", rc);
  for (int j = 0; j < nrow; ++j) {
    for (int i = 0; i < ndim1; ++i) {
      const T got = area[static_cast<std::size_t>(j) * static_cast<std::size_t>(ndim1) +
                         static_cast<std::size_t>(i)];
      if (i >= ncol) {
        check(same_value(got, sentinel<T>()), "elements between an area's rows untouched", i);
        continue;
      }
      const T want_value = static_cast<T>(m.value(file, icol + i, irow + j, plane));
      check(same_value(got, want_value), "a pixel reads as BSCALE * stored + BZERO",
            (static_cast<long long>(irow + j) << 32) | (icol + i));
    }
  }
  untouched<T>(std::span<const T>(area).subspan(static_cast<std::size_t>(ndim1) * static_cast<std::size_t>(nrow)),
               sentinel<T>(), "nothing written past the area");
}

// Requests that must be refused with the buffer untouched.
void check_refusals(int map, std::int64_t n1, std::int64_t n2, std::int64_t n3, bool pixels) {
  const std::size_t width = static_cast<std::size_t>(std::clamp<std::int64_t>(n1, 1, widest_row)) + 4;
  auto refused = [&](const char* what, auto&& read, std::size_t size) {
    std::vector<float> buffer(std::max<std::size_t>(size, 1), sentinel_f);
    const int rc = read(std::span<float>(buffer.data(), size));
    check(rc == 1, what, map);
    untouched<float>(buffer, sentinel_f, what);
  };
  refused("row 0 refused", [&](std::span<float> s) { return fits::rdfitsrow(lu, map, 1, s, 0); }, width);
  refused("plane 0 refused", [&](std::span<float> s) { return fits::rdfitsrow(lu, map, 0, s, 1); }, width);
  if (n2 < std::numeric_limits<std::int32_t>::max())
    refused("the row after the last refused",
            [&](std::span<float> s) { return fits::rdfitsrow(lu, map, 1, s, static_cast<int>(n2 + 1)); }, width);
  if (n3 < std::numeric_limits<std::int32_t>::max())
    refused("the plane after the last refused",
            [&](std::span<float> s) { return fits::rdfitsrow(lu, map, static_cast<int>(n3 + 1), s, 1); }, width);
  if (n1 >= 1 && n1 <= widest_row)
    refused("a row buffer one short refused",
            [&](std::span<float> s) { return fits::rdfitsrow(lu, map, 1, s, 1); },
            static_cast<std::size_t>(n1 - 1));
  refused("an area of no columns refused",
          [&](std::span<float> s) { return fits::rdfitsxy(lu, map, 1, s, 4, 1, 0, 1, 1); }, 4);
  if (n1 < std::numeric_limits<std::int32_t>::max())
    refused("an area past the last column refused",
            [&](std::span<float> s) { return fits::rdfitsxy(lu, map, 1, s, 2, static_cast<int>(n1), 2, 1, 1); }, 2);
  refused("an area with ndim1 below ncol refused",
          [&](std::span<float> s) { return fits::rdfitsxy(lu, map, 1, s, 1, 1, 2, 1, 1); }, 8);
  if (n1 >= 2)
    refused("an area buffer one short refused",
            [&](std::span<float> s) { return fits::rdfitsxy(lu, map, 1, s, 2, 1, 2, 1, 1); }, 1);
  if (!pixels)
    refused("a map without pixels refused",
            [&](std::span<float> s) { return fits::rdfitsrow(lu, map, 1, s, 1); }, width);
}

// Rows, single pixels and areas of one map, with the kernels as set.
template <class T>
void check_pixels(const Map& m, const Bytes& file, std::uint64_t choice) {
  const std::int64_t n1 = m.info.columns, n2 = m.info.rows, n3 = m.info.planes;
  const std::int64_t some_row = 1 + static_cast<std::int64_t>((choice >> 20) % static_cast<std::uint64_t>(n2));
  std::vector<std::int64_t> planes{1, n3}, rows{1, some_row, n2};
  std::sort(planes.begin(), planes.end());
  planes.erase(std::unique(planes.begin(), planes.end()), planes.end());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const std::int64_t p : planes) {
    for (const std::int64_t r : rows) {
      if (r > n2) continue;
      if (n1 <= widest_row)
        check_area<T>(m, file, static_cast<int>(p), 1, static_cast<int>(n1), static_cast<int>(r), 1, 0, true);
      if (r == 1)
        for (const std::int64_t c : {std::int64_t{1}, n1})
          check_area<T>(m, file, static_cast<int>(p), static_cast<int>(c), 1, static_cast<int>(r), 1, 0, false);
    }
    // The whole plane when it is small, else an area chosen by the input.
    if (n1 * n2 <= largest_area) {
      check_area<T>(m, file, static_cast<int>(p), 1, static_cast<int>(n1), 1, static_cast<int>(n2),
                    static_cast<int>(choice % 3), false);
    }
    const std::int64_t ncol = 1 + static_cast<std::int64_t>(choice % 64) % n1;
    const std::int64_t nrow = 1 + static_cast<std::int64_t>((choice >> 6) % 16) % n2;
    const std::int64_t icol = 1 + static_cast<std::int64_t>((choice >> 10) % static_cast<std::uint64_t>(n1 - ncol + 1));
    const std::int64_t irow = 1 + static_cast<std::int64_t>((choice >> 30) % static_cast<std::uint64_t>(n2 - nrow + 1));
    check_area<T>(m, file, static_cast<int>(p), static_cast<int>(icol), static_cast<int>(ncol),
                  static_cast<int>(irow), static_cast<int>(nrow), static_cast<int>((choice >> 50) % 4), false);
    // The last pixel of the plane with its neighbour before it.
    if (n1 >= 2)
      check_area<T>(m, file, static_cast<int>(p), static_cast<int>(n1 - 1), 2, static_cast<int>(n2), 1, 1, false);
  }
}

void check_maps(const Bytes& file) {
  const auto& f4 = fits::fitsfacts_integer4[lu];
  if (f4.state != fits::IndexState::ok) {
    check_refusals(1, 1, 1, 1, false);
    return;
  }
  const std::uint64_t choice = input_hash(file);
  const int count = f4.map_count;
  // Map 0 is a map of pixels where the primary header of a file with
  // extensions holds an image of 1 to 3 axes whose data are its pixels.
  const auto primary = fits::map_info(lu, 0);
  check(primary.has_value(), "a view of the primary header", 0);
  std::int64_t primary_bytes = primary->pixel_bytes();
  for (const std::int64_t n : {std::int64_t{primary->columns}, std::int64_t{primary->rows},
                               std::int64_t{primary->planes}})
    if (n < 1 || __builtin_mul_overflow(primary_bytes, n, &primary_bytes)) primary_bytes = -1;
  const bool primary_image = f4.form == fits::FileForm::extensions && primary->holds_pixels &&
                             primary->naxis <= 3 && primary_bytes == primary->data_bytes;
  const int first = primary_image ? 0 : 1;
  check(fits::first_pixel_map(lu) == first, "the first map of pixels", first);
  // Maps out of range, and the requests outside one map chosen by the input.
  check_refusals(choice % 2 ? first - 1 : count + 1, 1, 1, 1, false);
  const int refused_map =
      first + static_cast<int>((choice >> 8) % static_cast<std::uint64_t>(count - first + 1));
  for (int map = first; map <= count;
       map = (map < 2 || map + 1 >= count) ? map + 1 : count) {
    const auto info = fits::map_info(lu, map);
    check(info.has_value(), "a view of every map", map);
    if (map == refused_map || !info->holds_pixels)
      check_refusals(map, info->columns, info->rows, info->planes, info->holds_pixels);
    if (!info->holds_pixels) continue;
    Map m{*info, info->pixel_bytes(), fits::record_offset(info->data_records.first)};
    check(m.pixel == std::abs(info->bitpix) / 8, "pixel width of the format", info->bitpix);
    // A map the pixel routines call too large is refused whole: the
    // refusals above cover it.
    if (m.info.columns < 1 || m.info.rows < 1 || m.info.planes < 1) continue;
    if (m.info.columns > std::numeric_limits<std::int64_t>::max() / 4 / m.pixel / m.info.rows / m.info.planes)
      continue;
    // The fast or the portable kernels, and the bytes seen in place or
    // read first, as the input chooses.
    fits::use_portable_pixel_kernels((choice >> 4) % 2 != 0);
    support::allow_views((choice >> 5) % 2 != 0);
    check_pixels<float>(m, file, choice);
    check_pixels<double>(m, file, choice);
    fits::use_portable_pixel_kernels(false);
    support::allow_views(true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes file = as_bytes(data, size);
  begin_input();
  open_file(lu, file);
  no_stop("the index scan stopped the program", [] { fits::get_fits_info(lu); });
  check_index(file);
  no_stop("a pixel read stopped the program", [&] { check_maps(file); });
  check(file_bytes(lu) == file, "reading never changes the file");
  end_input();
  return 0;
}
