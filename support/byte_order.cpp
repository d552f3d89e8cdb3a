// Host byte order and the reordering of data arrays.
#include "support/byte_order.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "support/messages.hpp"

namespace support {

char sys_endian = ' ';

namespace {

// Exchanges the two bytes of every 16-bit lane of a 32- or 64-bit word.
// Acting on lanes, it means the same in memory on any host.
constexpr std::uint32_t swap_lane_bytes(std::uint32_t x) noexcept {
  return ((x & 0x00FF00FFu) << 8) | ((x >> 8) & 0x00FF00FFu);
}
constexpr std::uint64_t swap_lane_bytes(std::uint64_t x) noexcept {
  return ((x & 0x00FF00FF00FF00FFull) << 8) | ((x >> 8) & 0x00FF00FF00FF00FFull);
}
// Exchanges the two 16-bit halves of a 32-bit word.
constexpr std::uint32_t swap_halves(std::uint32_t x) noexcept { return (x << 16) | (x >> 16); }
// Reverses the order of the four 16-bit quarters of a 64-bit word.
constexpr std::uint64_t reverse_quarters(std::uint64_t x) noexcept {
  x = (x << 32) | (x >> 32);
  return ((x & 0x0000FFFF0000FFFFull) << 16) | ((x >> 16) & 0x0000FFFF0000FFFFull);
}

// Applies `op` to each of the n words of type Word at `a`, in place.
template <typename Word, typename Op>
void each_word(void* a, int n, Op op) noexcept {
  auto* bytes = static_cast<unsigned char*>(a);
  for (int k = 0; k < n; ++k) {
    Word w;
    std::memcpy(&w, bytes + static_cast<std::size_t>(k) * sizeof w, sizeof w);
    w = op(w);
    std::memcpy(bytes + static_cast<std::size_t>(k) * sizeof w, &w, sizeof w);
  }
}

// The two steps of the 32-bit routines: `lanes` exchanges the bytes inside
// each half, `halves` exchanges the halves.
void reorder32(void* a, int n, bool lanes, bool halves) noexcept {
  if (n <= 0 || (!lanes && !halves)) return;
  each_word<std::uint32_t>(a, n, [lanes, halves](std::uint32_t w) {
    if (lanes) w = swap_lane_bytes(w);
    if (halves) w = swap_halves(w);
    return w;
  });
}

void reorder64(void* a, int n, bool lanes, bool quarters) noexcept {
  if (n <= 0 || (!lanes && !quarters)) return;
  each_word<std::uint64_t>(a, n, [lanes, quarters](std::uint64_t w) {
    if (lanes) w = swap_lane_bytes(w);
    if (quarters) w = reverse_quarters(w);
    return w;
  });
}

template <typename Word>
void reverse_words(std::span<std::byte> bytes) noexcept {
  const std::size_t n = bytes.size() / sizeof(Word);
  std::byte* p = bytes.data();
  for (std::size_t k = 0; k < n; ++k) {
    Word w;
    std::memcpy(&w, p + k * sizeof w, sizeof w);
    if constexpr (sizeof(Word) == 2) {
      w = __builtin_bswap16(w);
    } else if constexpr (sizeof(Word) == 4) {
      w = __builtin_bswap32(w);
    } else {
      w = __builtin_bswap64(w);
    }
    std::memcpy(p + k * sizeof w, &w, sizeof w);
  }
}

}  // namespace

void get_endian() {
  static constexpr std::array<unsigned char, 8> pattern{0x01, 0x02, 0x04, 0x08,
                                                        0x10, 0x20, 0x40, 0x80};
  std::array<std::uint16_t, 4> words;
  std::memcpy(words.data(), pattern.data(), pattern.size());
  if (words == std::array<std::uint16_t, 4>{0x0201, 0x0804, 0x2010, 0x8040}) {
    sys_endian = 'L';
  } else if (words == std::array<std::uint16_t, 4>{0x0102, 0x0408, 0x1020, 0x4080}) {
    sys_endian = 'B';
  } else {
    sys_endian = 'U';
    error(-3, "Unknown system endian;  call GET_ENDIAN");
  }
}

void ibmi2(const std::int16_t* in, std::int16_t* out, int n) noexcept {
  for (int k = 0; k < n; ++k) {
    const auto v = static_cast<std::uint16_t>(in[k]);
    out[k] = static_cast<std::int16_t>(__builtin_bswap16(v));
  }
}

void ibmi4(const std::int32_t* in, std::int32_t* out, int n) noexcept {
  for (int k = 0; k < n; ++k) {
    const auto v = static_cast<std::uint32_t>(in[k]);
    out[k] = static_cast<std::int32_t>(__builtin_bswap32(v));
  }
}

void ieee2unix(void* a, int n, int f1, int f2) noexcept { reorder32(a, n, f1 == 1, f2 == 1); }

void unix2ieee(void* a, int n, int f1, int f2) noexcept { reorder32(a, n, f2 == 1, f1 == 1); }

void ieee2unix64(void* a, int n, int f1, int f2) noexcept { reorder64(a, n, f1 == 1, f2 == 1); }

void unix2ieee64(void* a, int n, int f1, int f2) noexcept { reorder64(a, n, f2 == 1, f1 == 1); }

void reverse_each(std::span<std::byte> bytes, std::size_t width) noexcept {
  switch (width) {
    case 0:
    case 1:
      return;
    case 2:
      reverse_words<std::uint16_t>(bytes);
      return;
    case 4:
      reverse_words<std::uint32_t>(bytes);
      return;
    case 8:
      reverse_words<std::uint64_t>(bytes);
      return;
    default:
      for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + width));
      }
  }
}

}  // namespace support
