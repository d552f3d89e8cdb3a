// Value lists and their end markers.  A floating-point list ends with the
// most negative finite 32-bit value (bits FF7FFFFF), an integer list with
// -2147483648 (a 16-bit list with -32768).  A 64-bit list is marked by the
// 32-bit pattern in the first four bytes of the element.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace support {

inline constexpr float end_marker = -std::numeric_limits<float>::max();  // FF7FFFFF
inline constexpr std::int32_t int_end_marker = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int16_t int16_end_marker = std::numeric_limits<std::int16_t>::min();

void setend(float& x) noexcept;
// 1 when x equals the end marker (a NaN never does), else 0.
int endlin(float x) noexcept;
// Elements before the first end marker, at most nmax (0 when nmax <= 0).
int nel(std::span<const float> a, int nmax) noexcept;

void isetend(std::int32_t& i) noexcept;
int iendlin(std::int32_t i) noexcept;
int inel(std::span<const std::int32_t> a, int nmax) noexcept;

// 64-bit list: an element ends the list when its first four bytes (in
// memory order), read as a 32-bit float, equal the end marker.
int neld(std::span<const double> a, int nmax) noexcept;
// Writes the 32-bit marker into the first four bytes of a 64-bit element
// (the other four bytes are left as they are).
void setend_first_half(double& x) noexcept;
bool is_end_marker_first_half(const double& x) noexcept;

}  // namespace support
