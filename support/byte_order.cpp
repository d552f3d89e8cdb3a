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
// Reverses the order of the 16-bit lanes: the two halves of a 32-bit word,
// the four quarters of a 64-bit word.
constexpr std::uint32_t reverse_lanes(std::uint32_t x) noexcept { return (x << 16) | (x >> 16); }
constexpr std::uint64_t reverse_lanes(std::uint64_t x) noexcept {
  x = (x << 32) | (x >> 32);
  return ((x & 0x0000FFFF0000FFFFull) << 16) | ((x >> 16) & 0x0000FFFF0000FFFFull);
}

// The two steps of the reordering routines on the n words of type Word at
// `a`, in place: `lane_bytes` exchanges the bytes inside each 16-bit lane,
// `lanes` then reverses the order of the lanes.
template <typename Word>
void reorder(void* a, int n, bool lane_bytes, bool lanes) noexcept {
  if (n <= 0 || (!lane_bytes && !lanes)) return;
  auto* bytes = static_cast<unsigned char*>(a);
  for (int k = 0; k < n; ++k) {
    unsigned char* at = bytes + static_cast<std::size_t>(k) * sizeof(Word);
    Word w;
    std::memcpy(&w, at, sizeof w);
    if (lane_bytes) w = swap_lane_bytes(w);
    if (lanes) w = reverse_lanes(w);
    std::memcpy(at, &w, sizeof w);
  }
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

void ieee2unix(void* a, int n, int f1, int f2) noexcept {
  reorder<std::uint32_t>(a, n, f1 == 1, f2 == 1);
}

void unix2ieee(void* a, int n, int f1, int f2) noexcept {
  reorder<std::uint32_t>(a, n, f2 == 1, f1 == 1);
}

void ieee2unix64(void* a, int n, int f1, int f2) noexcept {
  reorder<std::uint64_t>(a, n, f1 == 1, f2 == 1);
}

void unix2ieee64(void* a, int n, int f1, int f2) noexcept {
  reorder<std::uint64_t>(a, n, f2 == 1, f1 == 1);
}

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
