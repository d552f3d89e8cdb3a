#include "fitstool/rotations.hpp"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fitstool/map_copy.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"

namespace fitstool {
namespace {

// Pixels of one stored width, moved as unsigned integers of that width
// (bit patterns, never values).
template <class T>
T load(const std::byte* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void store(std::byte* p, T v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

// Quarter turns are transpositions: an output row is an input column.  The
// output band is cut into blocks whose input rows stay in the caches, and
// each block into squares of pixels, read along input rows and written
// along output rows, so that both sides move whole runs of bytes.
constexpr std::int64_t block_columns = 256;  // output columns of a block

// Side of the squares: as many pixels as fill one 128-bit register for
// pixels of 2, 4 and 8 bytes where the processor has such registers;
// otherwise 8, through a small local square.
#if defined(__SSE2__)
template <class T>
constexpr bool in_registers = sizeof(T) >= 2;
#else
template <class T>
constexpr bool in_registers = false;
#endif
template <class T>
constexpr std::int64_t square_side = in_registers<T> ? 16 / std::int64_t{sizeof(T)} : 8;

#if defined(__SSE2__)
// Transposes the square of 16-byte rows r (row a holding pixels 0 .. n-1):
// afterwards r[b] holds pixel b of every row, in row order.  Interleaves
// pixels, then pairs, then quadruples (bit patterns only).
template <class T>
void transpose_registers(__m128i (&r)[square_side<T>]) {
  if constexpr (sizeof(T) == 8) {
    const __m128i o0 = _mm_unpacklo_epi64(r[0], r[1]), o1 = _mm_unpackhi_epi64(r[0], r[1]);
    r[0] = o0, r[1] = o1;
  } else if constexpr (sizeof(T) == 4) {
    const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
    const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
    r[0] = _mm_unpacklo_epi64(t0, t1), r[1] = _mm_unpackhi_epi64(t0, t1);
    r[2] = _mm_unpacklo_epi64(t2, t3), r[3] = _mm_unpackhi_epi64(t2, t3);
  } else {
    static_assert(sizeof(T) == 2);
    __m128i t[8], u[8];
    for (int k = 0; k < 4; ++k) {  // pixels 0-3 and 4-7 of row pairs
      t[2 * k] = _mm_unpacklo_epi16(r[2 * k], r[2 * k + 1]);
      t[2 * k + 1] = _mm_unpackhi_epi16(r[2 * k], r[2 * k + 1]);
    }
    for (int k = 0; k < 2; ++k) {  // pixels 0-1, 2-3, 4-5, 6-7 of row quadruples
      u[4 * k] = _mm_unpacklo_epi32(t[4 * k], t[4 * k + 2]);
      u[4 * k + 1] = _mm_unpackhi_epi32(t[4 * k], t[4 * k + 2]);
      u[4 * k + 2] = _mm_unpacklo_epi32(t[4 * k + 1], t[4 * k + 3]);
      u[4 * k + 3] = _mm_unpackhi_epi32(t[4 * k + 1], t[4 * k + 3]);
    }
    for (int k = 0; k < 4; ++k) {  // each pixel of all eight rows
      r[2 * k] = _mm_unpacklo_epi64(u[k], u[k + 4]);
      r[2 * k + 1] = _mm_unpackhi_epi64(u[k], u[k + 4]);
    }
  }
}
#endif

// One square.  Output pixel (b, a) (row, column) is input pixel `src` +
// a * row_step + b * column_step (in bytes), column_step being sizeof(T)
// or, with `descending`, -sizeof(T); it goes to `dst` + b * out_row + a *
// sizeof(T).
template <class T>
void move_square(const std::byte* src, std::int64_t row_step, bool descending, std::byte* dst,
                 std::int64_t out_row) {
  constexpr std::int64_t side = square_side<T>, w = sizeof(T);
#if defined(__SSE2__)
  if constexpr (in_registers<T>) {
    // Descending runs are loaded from their lowest address, so their
    // output rows come out last to first.
    const std::byte* p = descending ? src - (side - 1) * w : src;
    const std::int64_t first = descending ? (side - 1) * out_row : 0;
    const std::int64_t step = descending ? -out_row : out_row;
    const auto row = [&](std::int64_t a) {
      return reinterpret_cast<const __m128i*>(p + a * row_step);
    };
    const auto out_row_at = [&](std::int64_t b) {
      return reinterpret_cast<__m128i*>(dst + first + b * step);
    };
    __m128i r[side];
    // Unrolled: the square stays in registers.
    [&]<std::size_t... a>(std::index_sequence<a...>) {
      ((r[a] = _mm_loadu_si128(row(a))), ...);
      transpose_registers<T>(r);
      (_mm_storeu_si128(out_row_at(a), r[a]), ...);
    }(std::make_index_sequence<side>{});
    return;
  }
#endif
  const std::int64_t column_step = descending ? -w : w;
  T t[side][side];
  for (std::int64_t a = 0; a < side; ++a)
    for (std::int64_t b = 0; b < side; ++b) t[b][a] = load<T>(src + a * row_step + b * column_step);
  for (std::int64_t b = 0; b < side; ++b)
    for (std::int64_t a = 0; a < side; ++a) store<T>(dst + b * out_row + a * w, t[b][a]);
}

// Output pixel (row i of the band, column X) comes from input pixel
// origin + X * row_step + i * column_step (counted in pixels; column_step
// is 1 or -1).
template <class T>
void transpose_band(const std::byte* in, std::int64_t origin, std::int64_t row_step,
                    std::int64_t column_step, std::int64_t out_columns, std::int64_t row_count,
                    std::byte* out) {
  constexpr std::int64_t w = sizeof(T), side = square_side<T>;
  const auto at = [&](std::int64_t i, std::int64_t x) {
    return in + (origin + x * row_step + i * column_step) * w;
  };
  const auto to = [&](std::int64_t i, std::int64_t x) { return out + (i * out_columns + x) * w; };
  for (std::int64_t x0 = 0; x0 < out_columns; x0 += block_columns) {
    const std::int64_t x1 = std::min(out_columns, x0 + block_columns);
    std::int64_t i = 0;
    for (; i + side <= row_count; i += side) {
      std::int64_t x = x0;
      for (; x + side <= x1; x += side)
        move_square<T>(at(i, x), row_step * w, column_step < 0, to(i, x), out_columns * w);
      for (; x < x1; ++x)  // the block's last columns
        for (std::int64_t b = i; b < i + side; ++b) store<T>(to(b, x), load<T>(at(b, x)));
    }
    for (; i < row_count; ++i)  // the band's last rows
      for (std::int64_t x = x0; x < x1; ++x) store<T>(to(i, x), load<T>(at(i, x)));
  }
}

template <class T>
void turn_typed(const std::byte* in, std::int64_t ncol, std::int64_t nrow, Turn turn,
                std::int64_t first_row, std::int64_t row_count, std::byte* out) {
  constexpr std::int64_t w = sizeof(T);
  if (turn == Turn::half) {
    // Output row Y, column X: input row nrow - Y, column ncol - 1 - X (from 0).
    for (std::int64_t i = 0; i < row_count; ++i) {
      const std::byte* src = in + ((nrow - first_row - i) * ncol - 1) * w;
      std::byte* dst = out + i * ncol * w;
      for (std::int64_t x = 0; x < ncol; ++x) store<T>(dst + x * w, load<T>(src - x * w));
    }
    return;
  }
  // Output rows have nrow columns.  With Y = first_row + i (from 0):
  if (turn == Turn::clockwise)  // output (X, Y) = input (column ncol - 1 - Y, row X)
    transpose_band<T>(in, ncol - 1 - first_row, ncol, -1, nrow, row_count, out);
  else  // output (X, Y) = input (column Y, row nrow - 1 - X)
    transpose_band<T>(in, (nrow - 1) * ncol + first_row, -ncol, 1, nrow, row_count, out);
}

constexpr std::int64_t band_bytes = std::int64_t{1} << 20;

// Memory for pixels that are written before they are read: mapped
// straight from the system, never cleared by us, with large pages asked
// for where the system has them (a quarter turn's plane is read all over).
class PixelBuffer {
 public:
  explicit PixelBuffer(std::int64_t size)
      : size_(static_cast<std::size_t>(std::max<std::int64_t>(size, 1))) {
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    data_ = static_cast<std::byte*>(p);
#ifdef MADV_HUGEPAGE
    (void)::madvise(p, size_, MADV_HUGEPAGE);
#endif
  }
  ~PixelBuffer() {
    if (data_) ::munmap(data_, size_);
  }
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  bool ok() const noexcept { return data_ != nullptr; }
  std::span<std::byte> bytes() const noexcept { return {data_, size_}; }

 private:
  std::size_t size_;
  std::byte* data_ = nullptr;
};

struct TurnedMap {
  std::int32_t in_map = 0;
  std::int32_t columns = 0;  // input NAXIS1
  std::int32_t rows = 0;     // input NAXIS2
  std::int32_t planes = 1;
  int pixel_bytes = 0;
};

Turn ask_turn() {
  for (;;) {
    support::message("Enter a command:");
    support::message("     1 = Rotates by 90 degrees clockwise (default)");
    support::message("     2 = Rotates by 180 degrees clockwise");
    support::message("     3 = Rotates by 90 degrees counterclockwise");
    std::int32_t command = 1;
    support::usrinp(std::span<std::int32_t>(&command, 1), 1, "COMMAND=", " ");
    if (command >= 1 && command <= 3) return static_cast<Turn>(command);
  }
}

// Turns every plane of one map into output map k.
bool turn_map(const TurnedMap& m, Turn turn, OutputMaps& out, std::size_t k) {
  const std::int64_t ncol = m.columns, nrow = m.rows, w = m.pixel_bytes;
  const PlaneSize size = turned_size(turn, ncol, nrow);
  const std::int64_t plane_bytes = ncol * nrow * w;
  const std::int64_t out_row_bytes = size.columns * w;
  const std::int64_t band_rows = std::max<std::int64_t>(1, band_bytes / out_row_bytes);
  // A quarter turn needs the whole input plane; a half turn reads the input
  // rows of one output band at a time.
  const std::int64_t in_bytes = turn == Turn::half ? std::min(band_rows, size.rows) * out_row_bytes
                                                   : plane_bytes;
  const std::int64_t out_bytes = std::min(band_rows, size.rows) * out_row_bytes;
  PixelBuffer input(in_bytes), band(out_bytes);
  if (!input.ok() || !band.ok()) {
    support::error(-3, "There is not enough memory to turn a plane of map " +
                           std::to_string(m.in_map));
    return false;
  }
  const auto read = [&](std::int64_t offset, std::span<std::byte> bytes) {
    if (!read_map_data(input_unit, m.in_map, offset, bytes)) return true;
    support::error(-3, "Error in reading physical record");
    return false;
  };
  for (std::int32_t p = 1; p <= m.planes; ++p) {
    const std::int64_t plane_at = (p - 1) * plane_bytes;
    if (turn != Turn::half && !read(plane_at, input.bytes())) return false;
    for (std::int64_t r = 0; r < size.rows; r += band_rows) {
      const std::int64_t n = std::min(band_rows, size.rows - r);
      const auto part = band.bytes().first(static_cast<std::size_t>(n * out_row_bytes));
      if (turn == Turn::half) {
        // Input rows nrow - r - n .. nrow - r - 1 (from 0) give these rows.
        const auto rows_in = input.bytes().first(part.size());
        if (!read(plane_at + (nrow - r - n) * ncol * w, rows_in)) return false;
        turn_pixels(rows_in, ncol, n, m.pixel_bytes, turn, 0, n, part);
      } else {
        turn_pixels(input.bytes(), ncol, nrow, m.pixel_bytes, turn, r, n, part);
      }
      if (out.write_data(k, plane_at + r * out_row_bytes, part)) return false;
    }
  }
  return true;
}

}  // namespace

PlaneSize turned_size(Turn turn, std::int64_t columns, std::int64_t rows) noexcept {
  if (turn == Turn::half) return {columns, rows};
  return {rows, columns};
}

void turn_pixels(std::span<const std::byte> in, std::int64_t columns, std::int64_t rows,
                 int pixel_bytes, Turn turn, std::int64_t first_row, std::int64_t row_count,
                 std::span<std::byte> out) {
  switch (pixel_bytes) {
    case 1: return turn_typed<std::uint8_t>(in.data(), columns, rows, turn, first_row, row_count, out.data());
    case 2: return turn_typed<std::uint16_t>(in.data(), columns, rows, turn, first_row, row_count, out.data());
    case 4: return turn_typed<std::uint32_t>(in.data(), columns, rows, turn, first_row, row_count, out.data());
    case 8: return turn_typed<std::uint64_t>(in.data(), columns, rows, turn, first_row, row_count, out.data());
    default: return;
  }
}

bool rotate_fits_simple() {
  const Turn turn = ask_turn();

  support::FixedText<80> in_name;
  MapList maps{};
  std::int32_t nmaps = 0, ierr = 0;
  get_input_fits_maps(input_unit, in_name, maps, nmaps, ierr, MapUse::pixels);
  if (ierr != 0) return false;

  std::vector<TurnedMap> turned;
  std::vector<NewMap> made;
  for (std::int32_t i = 0; i < nmaps; ++i) {
    TurnedMap t;
    t.in_map = maps[static_cast<std::size_t>(i)];
    // The input dialogue let only readable images be chosen.
    const auto info = fits::map_info(input_unit, t.in_map);
    const fits::DataFormat format = *info->format;
    t.columns = info->columns;
    t.rows = info->rows;
    t.planes = info->planes;
    t.pixel_bytes = info->pixel_bytes();
    std::vector<std::string> cards;
    if (!read_header_cards(input_unit, t.in_map, cards)) {
      fits::closefits(input_unit);
      return false;
    }
    const PlaneSize size = turned_size(turn, t.columns, t.rows);
    made.push_back({format, static_cast<std::int32_t>(size.columns),
                    static_cast<std::int32_t>(size.rows), t.planes, scaling_cards(cards)});
    turned.push_back(t);
  }

  support::FixedText<80> out_name;
  OutputMaps out;
  if (get_output_fits_maps(output_unit, out_name, made, out) != 0) {
    fits::closefits(input_unit);
    fits::closefits(output_unit);
    return false;
  }

  support::message(" ");
  switch (turn) {
    case Turn::clockwise: support::message("   Rotating 90 Degrees Clockwise"); break;
    case Turn::counterclockwise: support::message("Rotating 90 Degrees Counterclockwise"); break;
    case Turn::half: support::message("     Rotating 180 Degrees"); break;
  }
  support::message("Input Map No.       Output Map No.");
  bool ok = true;
  for (std::size_t k = 0; k < turned.size() && ok; ++k) {
    log_and_show(std::string(7, ' ') + support::format_i(turned[k].in_map, 4) + std::string(17, ' ') +
                 support::format_i(out.map_number(k), 4));
    ok = turn_map(turned[k], turn, out, k);
  }
  const bool done = ok && out.finish() == 0;
  if (!ok) out.cancel();
  fits::closefits(input_unit);
  fits::closefits(output_unit);
  return done;
}

}  // namespace fitstool
