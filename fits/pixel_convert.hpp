// Conversion of FITS pixels between their stored form (big-endian bytes of
// an unsigned 8-bit, signed 16- or 32-bit integer, or an IEEE 32- or 64-bit
// float, by BITPIX 8, 16, 32, -32, -64) and values in memory.
//
// Reading:  value = BSCALE * stored + BZERO, computed in 64-bit floating
//           point from the stored value taken exactly, then rounded to the
//           value type (float or double).
// Writing:  x = (value - BZERO) / BSCALE in 64-bit floating point (a float
//           value widened first); integer formats store the nearest integer
//           to x (halves away from zero) limited to the format's range
//           (0..255, -32768..32767, -2^31..2^31-1), NaN as 0; BITPIX -32
//           stores x rounded to float, -64 stores x.
//
// The kernels are pure (no I/O, no messages) and work on whole arrays in
// tight loops; shortcuts taken for common scalings (BSCALE 1 and BZERO 0,
// small integer scalings of small integers) give bit for bit the values of
// the general formula.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fits/data_formats.hpp"

namespace fits {

// Stored pixels -> values.  `stored` holds values.size() pixels of the
// format (at least values.size() * stored_pixel_bytes(bitpix) bytes).  An
// unknown BITPIX leaves `values` unchanged.
void decode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const std::byte> stored,
                   std::span<float> values) noexcept;
void decode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const std::byte> stored,
                   std::span<double> values) noexcept;

// Values -> stored pixels.  `stored` receives values.size() pixels.  An
// unknown BITPIX leaves `stored` unchanged.
void encode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const float> values,
                   std::span<std::byte> stored) noexcept;
void encode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const double> values,
                   std::span<std::byte> stored) noexcept;

// Decoding where the stored pixels already lie in the values' own memory:
// the first values.size() * stored_pixel_bytes(bitpix) bytes of `values`
// hold the stored pixels on entry, and `values` holds the values on return.
// Works for every format whose pixel is not wider than the value (the
// stored bytes are then staged through a small buffer, front to back: each
// value is written only over stored bytes already converted).  Returns
// false, changing nothing, when the stored pixel is wider than the value
// (BITPIX -64 into float) or BITPIX is unknown.
bool decode_pixels_in_place(std::int32_t bitpix, Scaling scaling, std::span<float> values) noexcept;
bool decode_pixels_in_place(std::int32_t bitpix, Scaling scaling, std::span<double> values) noexcept;

// Where decode_pixels_in_place expects the stored bytes of n pixels inside
// an array of n values: the byte offset of the first stored pixel (0 when
// pixel and value have the same size; the stored pixels then fill the
// array's tail otherwise).
std::size_t in_place_stored_offset(std::int32_t bitpix, std::size_t value_bytes,
                                   std::size_t n) noexcept;

// Copies `from` to `to` (the same size) with stores that go past the
// caches where the processor has them, so that the destination's old
// contents are not fetched first: for filling memory far larger than the
// caches that will not be read again soon.
void copy_past_caches(std::span<const std::byte> from, std::span<std::byte> to) noexcept;

// The builds of the kernels, all giving the same values bit for bit: the
// portable one (any processor; 8-byte words reordered one at a time), and
// on x86-64 those for processors with SSSE3 and with AVX2 (bytes reordered
// by vector shuffles).  `chosen` is the fastest build the processor runs,
// picked at the first call.
enum class PixelKernels { chosen, avx2, ssse3, portable };

// Tests and benchmarks: every kernel uses the given build from now on
// (`chosen` lets the processor choose again).  Returns false, changing
// nothing, when this processor or compiler has no such build.
bool use_pixel_kernels(PixelKernels kernels) noexcept;
// The build the kernels use now (never `chosen`).
PixelKernels pixel_kernels_in_use() noexcept;
// use_pixel_kernels(portable) when `on`, else use_pixel_kernels(chosen);
// returns true when a build other than the portable one is now in use.
bool use_portable_pixel_kernels(bool on) noexcept;

}  // namespace fits
