// Host byte order and the reordering of data arrays.  FITS data are
// big-endian; the pixel paths reorder only on a little-endian host.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace support {

// Named global record: 'L' least significant byte first, 'B' most
// significant first, 'U' unknown, ' ' before get_endian.
extern char sys_endian;

void get_endian();

void ibmi2(const std::int16_t* in, std::int16_t* out, int n) noexcept;
void ibmi4(const std::int32_t* in, std::int32_t* out, int n) noexcept;
void ieee2unix(void* a, int n, int f1, int f2) noexcept;
void unix2ieee(void* a, int n, int f1, int f2) noexcept;
void ieee2unix64(void* a, int n, int f1, int f2) noexcept;
void unix2ieee64(void* a, int n, int f1, int f2) noexcept;

// Fast whole-array reversal of the bytes of every `width`-byte element
// (width 2, 4 or 8; any other width is reversed plainly) of `bytes`, in
// place; a trailing partial element is left alone.
void reverse_each(std::span<std::byte> bytes, std::size_t width) noexcept;

}  // namespace support
