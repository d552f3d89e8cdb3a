// The questions of openfits that the read path, file creation and adding
// maps share: counts and numbers within a range, and the data format with
// its menu.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fits/index.hpp"

namespace fits {

// Asks `keyword` for one 32-bit integer (mode 1 with `value` as default, or
// mode 0 when `required`) until the answer lies in lo..hi; a refused answer
// gets `refusal` at error level -1 and the question again.
std::int32_t ask_in_range(std::string_view keyword, std::string_view text, std::int32_t value,
                          bool required, std::int32_t lo, std::int32_t hi,
                          std::string_view refusal);

// The same with the refusal made from `what`, the name of the value ("The
// number of columns must be at least 1", "... must be from 1 to 256").
std::int32_t ask_number(std::string_view keyword, std::string_view text, std::int32_t value,
                        bool required, std::int32_t lo, std::int32_t hi, std::string_view what);

// Asks "DATA_FORMAT=" after printing `menu` (one message a line) until the
// answer is one of the seven codes; an empty answer takes `fallback`, which
// is set again before every question.
DataFormat ask_data_format(const std::vector<std::string>& menu, std::string_view fallback);

// The seven code lines of the data format menu; the R4 line carries
// " (default)" when `r4_default`.
std::vector<std::string> format_menu_lines(bool r4_default);

// "The map(s) will contain two planes for the real and imaginary parts".
void report_complex_planes();

}  // namespace fits
