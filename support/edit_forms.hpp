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

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

std::string format_i(std::int64_t value, int width);
// Iw written at `out`, which has room for max(width, 20) characters;
// returns the end of the field.  The room beyond the field may be written
// too (it is scratch).  For writers of many numbers that build no string
// a number.
char* format_i_to(char* out, std::int64_t value, int width) noexcept;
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

}  // namespace support
