/*
 * Lookups over the data_formats table by enum, code and BITPIX, and the arithmetic of scaled
 * integer pixels: a value is BSCALE times the stored integer plus BZERO, and going back divides,
 * rounds halves away from zero and limits to the stored range of I1, I2 or I4. IntegerPixels::of
 * builds an object only for an integer format with a nonzero BSCALE, so its methods divide by
 * bscale without checking.
 */
#include "fits/data_formats.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "support/numbers.hpp"
#include "support/fixed_text.hpp"

namespace fits {

const DataFormatInfo& format_info(DataFormat f) noexcept {
  // Indexing by the enum's value relies on the table listing the formats in enum order, as it
  // does.
  return data_formats[static_cast<std::size_t>(f)];
}

std::string_view padded_code(DataFormat f) noexcept {
  switch (f) {
    case DataFormat::I1: return "I1 ";
    case DataFormat::I2: return "I2 ";
    case DataFormat::I4: return "I4 ";
    case DataFormat::R4: return "R4 ";
    case DataFormat::R8: return "R8 ";
    case DataFormat::C8: return "C8 ";
    case DataFormat::C16: return "C16";
  }
  // Reached only for a value outside the enumerators.
  return "?  ";
}

std::optional<DataFormat> format_from_code(std::string_view code) noexcept {
  // The first entry whose code matches blank-padded wins.
  for (const auto& info : data_formats)
    if (support::equal_padded(code, info.code)) return info.format;
  return std::nullopt;
}

// BITPIX 64 has a width in bitpix_bytes but no format here.
std::optional<DataFormat> format_from_bitpix(std::int32_t bitpix, bool complex) noexcept {
  switch (bitpix) {
    case 8: return DataFormat::I1;
    case 16: return DataFormat::I2;
    case 32: return DataFormat::I4;
    case -32: return complex ? DataFormat::C8 : DataFormat::R4;
    case -64: return complex ? DataFormat::C16 : DataFormat::R8;
    default: return std::nullopt;
  }
}

namespace {

// The stored integers of an integer format.
std::optional<ValueRange> stored_limits(DataFormat f) noexcept {
  switch (f) {
    // I1 is stored unsigned, 0 to 255.
    case DataFormat::I1: return ValueRange{0.0, 255.0};
    case DataFormat::I2: return ValueRange{-32768.0, 32767.0};
    case DataFormat::I4: return ValueRange{-2147483648.0, 2147483647.0};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<ValueRange> storable_range(DataFormat f, Scaling s) noexcept {
  const auto limits = stored_limits(f);
  if (!limits || s.bscale == 0.0) return std::nullopt;
  double low = s.bzero + s.bscale * limits->low;
  double high = s.bzero + s.bscale * limits->high;
  // A negative BSCALE reverses the ends. Example: I2 with BSCALE -1 and BZERO 0 gives 32768 and
  // -32767, swapped to -32767 to 32768.
  if (low > high) std::swap(low, high);
  return ValueRange{low, high};
}

bool storable(DataFormat f, Scaling s, double value) noexcept {
  // NaN and a zero BSCALE are answered before any division.
  if (s.bscale == 0.0 || std::isnan(value)) return true;
  const double x = (value - s.bzero) / s.bscale;
  if (const auto limits = stored_limits(f)) {
    // Example: I1 with BSCALE 1 and BZERO 0 stores 255.4 as 255 but rounds 255.5 to 256, outside
    // the range.
    const double stored = support::round_half_away(x);
    return stored >= limits->low && stored <= limits->high;
  }
  // Four-byte floats must also fit within the float maximum; eight-byte ones only need to be
  // finite.
  if (format_info(f).bytes_per_pixel == 4)
    return std::isfinite(x) && std::abs(x) <= std::numeric_limits<float>::max();
  return std::isfinite(x);
}

std::optional<IntegerPixels> IntegerPixels::of(DataFormat f, Scaling s,
                                               std::optional<std::int64_t> blank) noexcept {
  const auto limits = stored_limits(f);
  if (!limits || s.bscale == 0.0) return std::nullopt;
  // A BLANK outside the stored integers is dropped, so no later comparison can match it.
  if (blank && (static_cast<double>(*blank) < limits->low ||
                static_cast<double>(*blank) > limits->high))
    blank.reset();
  return IntegerPixels(*limits, s, blank);
}

std::optional<double> IntegerPixels::blank_value() const noexcept {
  if (!blank_) return std::nullopt;
  return scaling_.bscale * static_cast<double>(*blank_) + scaling_.bzero;
}

bool IntegerPixels::is_blank(double value) const noexcept {
  const auto b = blank_value();
  // Exact double equality with the BLANK value.
  return b && value == *b;
}

std::optional<double> IntegerPixels::stored(double value) const noexcept {
  if (std::isnan(value)) return std::nullopt;
  const double n = support::round_half_away((value - scaling_.bzero) / scaling_.bscale);
  // Rounded first, then limited, so a value far out of range stores the nearest limit.
  return std::clamp(n, limits_.low, limits_.high);
}

IntegerPixels::Fitted IntegerPixels::fit(double value) const noexcept {
  if (std::isnan(value)) return {value, false};
  const double x = (value - scaling_.bzero) / scaling_.bscale;
  double n = support::round_half_away(x);
  bool clipped = false;
  // Example: I2, BSCALE 1, BZERO 0, BLANK -32768: -40000 rounds to -40000 and is limited to
  // -32768, which is BLANK.
  if (n < limits_.low || n > limits_.high) {
    n = std::clamp(n, limits_.low, limits_.high);
    clipped = true;
  }
  if (blank_ && n == static_cast<double>(*blank_)) {
    // The neighbour on the side of the value, unless that lies outside.
    const bool up = x >= n ? n < limits_.high : !(n > limits_.low);
    n = up ? n + 1.0 : n - 1.0;
    clipped = true;
  }
  // An unclipped value is returned as given, not rounded.
  if (!clipped) return {value, false};
  return {scaling_.bscale * n + scaling_.bzero, true};
}

}  // namespace fits
