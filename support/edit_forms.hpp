// The number edit forms of the logs, the pixel listings and the plot
// annotations, written exactly as the old programs' formatted output did,
// and the matching fixed-column field readers.
//
//   format_i(v, w)     Iw    integer right-aligned in w positions
//   format_f(v, w, d)  Fw.d  fixed point with d decimals in w positions
//   format_e(v, w, d)  Ew.d  0.ddd...E+ee in w positions
//   format_g(v, w, d)  Gw.d  general form: fixed point with d significant
//                            digits in w-4 positions and 4 blanks when the
//                            decimal exponent k of the value rounded to d
//                            digits is 0..d (zero: k = 0), else Ew.d
//
// A value too wide for its field gives w asterisks.  Rounding is to
// nearest, halves away from zero, on the value's exact decimal expansion.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace support {

std::string format_i(std::int64_t value, int width);
// Iw written at `out`, which has room for max(width, 20) characters;
// returns the end of the field.  The room beyond the field may be written
// too (it is scratch).  For writers of many numbers that build no string
// a number (defined here, so that such a writer's loop may take it in).
namespace edit_forms_detail {
// Characters of the widest 64-bit integer: a sign and 19 digits.
inline constexpr int max_integer_chars = 20;
}  // namespace edit_forms_detail
inline char* format_i_to(char* out, std::int64_t value, int width) noexcept;  // below
std::string format_f(double value, int width, int decimals);
std::string format_e(double value, int width, int decimals);
std::string format_g(double value, int width, int digits);

// Field readers for fixed columns.  A field of only blanks reads as 0.
// read_field_i: optional sign and digits, blanks around; nullopt when the
// field holds anything else.
std::optional<std::int64_t> read_field_i(std::string_view field);
// read_field_f (Fw.d): optional sign, digits, optional point, optional
// exponent introduced by E or D (or a sign after the digits); without a
// point the last `decimals` digits are the fraction.  Blanks around the
// number are ignored.  nullopt when the field is not a number.
std::optional<double> read_field_f(std::string_view field, int decimals = 0);

inline char* format_i_to(char* out, std::int64_t value, int width) noexcept {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr char blanks[edit_forms_detail::max_integer_chars + 1] = "                    ";
  if constexpr (std::endian::native == std::endian::little) {
    if (value >= 0 && value < 100000 && width >= 5 && width <= 8) {
      // Up to five digits in a field of five to eight: the five places in
      // one word, made without a branch, its leading zeros turned to blanks.
      const auto v = static_cast<std::uint32_t>(value);
      const std::uint32_t low = v % 100;
      const std::uint32_t high = v / 100;
      std::uint64_t word = static_cast<std::uint64_t>('0' + high / 100);
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(pairs[(high % 100) * 2])) << 8;
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(pairs[(high % 100) * 2 + 1]))
              << 16;
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(pairs[low * 2])) << 24;
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(pairs[low * 2 + 1])) << 32;
      const int digits = 1 + (v >= 10) + (v >= 100) + (v >= 1000) + (v >= 10000);
      const std::uint64_t leading = (std::uint64_t{1} << (8 * (5 - digits))) - 1;
      word = (word & ~leading) | (0x2020202020202020u & leading);
      std::memcpy(out, blanks, 8);
      std::memcpy(out + width - 5, &word, 8);
      return out + width;
    }
  }
  // The magnitude in unsigned arithmetic, so that the most negative value
  // has one too, and its count of digits (the usual numbers by comparisons
  // alone).
  std::uint64_t a = static_cast<std::uint64_t>(value);
  if (value < 0) a = 0 - a;
  int digits = 1 + (a >= 10) + (a >= 100) + (a >= 1000) + (a >= 10000);
  constexpr int most_digits = edit_forms_detail::max_integer_chars - 1;
  for (std::uint64_t p = 100000; digits < most_digits && a >= p; p *= 10) ++digits;
  const int n = digits + (value < 0 ? 1 : 0);
  if (width > 0 && n > width) {
    for (int i = 0; i < width; ++i) *out++ = '*';
    return out;
  }
  const int w = std::max(width, n);
  if (w <= edit_forms_detail::max_integer_chars) {
    // Blanks over the whole room (what lies beyond the field is scratch).
    std::memcpy(out, blanks, edit_forms_detail::max_integer_chars);
  } else {
    std::memset(out, ' ', static_cast<std::size_t>(w - n));
  }
  // The digits from the last, two at a time, straight into place.
  char* const end = out + w;
  char* p = end;
  while (a >= 100) {
    const std::size_t pair = static_cast<std::size_t>(a % 100) * 2;
    a /= 100;
    p -= 2;
    std::memcpy(p, pairs + pair, 2);
  }
  if (a >= 10) {
    std::memcpy(p - 2, pairs + a * 2, 2);
  } else {
    p[-1] = static_cast<char>('0' + a);
  }
  if (value < 0) end[-n] = '-';
  return end;
}

}  // namespace support
