// The data formats of stored pixels: the one table of the whole system.
// Each format's code, BITPIX, bytes of one stored value and whether it is
// complex; the scaling that turns stored values into values; and the range
// of values a format stores under a scaling without limiting them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fits {

// Bytes of one stored value for a BITPIX the FITS standard allows (8, 16,
// 32, 64, -32, -64); 0 for any other.  The one table of pixel widths.
constexpr int bitpix_bytes(std::int32_t bitpix) noexcept {
  switch (bitpix) {
    case 8: return 1;
    case 16: return 2;
    case 32:
    case -32: return 4;
    case 64:
    case -64: return 8;
    default: return 0;
  }
}

enum class DataFormat { I1, I2, I4, R4, R8, C8, C16 };

struct DataFormatInfo {
  DataFormat format;
  std::string_view code;  // "I1" .. "C16" (without padding)
  std::int32_t bitpix;
  int bytes_per_pixel;
  bool complex;  // two planes: real parts, imaginary parts
  bool integer;  // stored as integers: values are rounded and limited
};

inline constexpr std::array<DataFormatInfo, 7> data_formats{{
    {DataFormat::I1, "I1", 8, bitpix_bytes(8), false, true},
    {DataFormat::I2, "I2", 16, bitpix_bytes(16), false, true},
    {DataFormat::I4, "I4", 32, bitpix_bytes(32), false, true},
    {DataFormat::R4, "R4", -32, bitpix_bytes(-32), false, false},
    {DataFormat::R8, "R8", -64, bitpix_bytes(-64), false, false},
    {DataFormat::C8, "C8", -32, bitpix_bytes(-32), true, false},
    {DataFormat::C16, "C16", -64, bitpix_bytes(-64), true, false},
}};

const DataFormatInfo& format_info(DataFormat f) noexcept;
// The code blank-padded to three characters ("I2 ", "C16").
std::string_view padded_code(DataFormat f) noexcept;
// A code as typed or passed: compared blank-padded and case-sensitive
// ("R4", "R4 " and "R4" followed by blanks match; "r4" does not).
std::optional<DataFormat> format_from_code(std::string_view code) noexcept;
// BITPIX 8, 16, 32, -32, -64 (and the COMPLEX flag for -32 and -64); any
// other BITPIX has no code.
std::optional<DataFormat> format_from_bitpix(std::int32_t bitpix, bool complex) noexcept;

// Bytes of one stored pixel of a BITPIX whose pixels this library moves
// (8, 16, 32, -32, -64); 0 for any other.
constexpr std::size_t stored_pixel_bytes(std::int32_t bitpix) noexcept {
  return bitpix == 64 ? 0 : static_cast<std::size_t>(bitpix_bytes(bitpix));
}

// value = BSCALE * stored + BZERO.
struct Scaling {
  double bscale = 1.0;
  double bzero = 0.0;
};

// The values that an integer format stores under a scaling without limiting
// them: the values of its smallest and largest stored integer (low <= high).
struct ValueRange {
  double low = 0.0;
  double high = 0.0;
};
// Nothing for a floating-point format or a BSCALE of 0.
std::optional<ValueRange> storable_range(DataFormat f, Scaling s) noexcept;

// Whether writing `value` to a pixel of format `f` stores it as it is: an
// integer format would otherwise store its nearest limit, a 32-bit
// floating-point one an infinity, a 64-bit one an infinity or NaN.  NaN (an
// undefined value) and a BSCALE of 0 count as storable.
bool storable(DataFormat f, Scaling s, double value) noexcept;

// The stored integers of an integer map and its BLANK value (the stored
// integer of an undefined pixel): which values as read are undefined, and
// which value to write so that a defined pixel keeps a defined stored
// integer.  Values are compared and computed in 64-bit floating point, as
// the pixel routines compute them.
class IntegerPixels {
 public:
  // Nothing for a floating-point format or a BSCALE of 0.  A BLANK outside
  // the format's stored integers is no pixel's value and is left out.
  static std::optional<IntegerPixels> of(DataFormat f, Scaling s,
                                         std::optional<std::int64_t> blank) noexcept;

  std::optional<std::int64_t> blank() const noexcept { return blank_; }
  // BSCALE * BLANK + BZERO: what a BLANK pixel reads as; nothing without
  // BLANK.
  std::optional<double> blank_value() const noexcept;
  // Whether a value read from the map is that of a BLANK pixel.
  bool is_blank(double value) const noexcept;
  // The stored integer written for `value`: the nearest integer to
  // (value - BZERO) / BSCALE, halves away from zero, limited to the
  // format's range (NaN: nothing).
  std::optional<double> stored(double value) const noexcept;

  // A defined value fitted to the map: `value` is what to write so that the
  // pixel holds the nearest stored integer other than BLANK; `clipped` when
  // that is not the stored integer nearest to the value (it lay outside
  // the range, or on BLANK).  NaN stays NaN, not clipped.
  struct Fitted {
    double value = 0.0;
    bool clipped = false;
  };
  Fitted fit(double value) const noexcept;

 private:
  IntegerPixels(ValueRange limits, Scaling s, std::optional<std::int64_t> blank) noexcept
      : limits_(limits), scaling_(s), blank_(blank) {}
  ValueRange limits_;  // of the stored integers
  Scaling scaling_;
  std::optional<std::int64_t> blank_;
};

}  // namespace fits
