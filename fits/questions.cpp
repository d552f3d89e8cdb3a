/*
 * Asks the user for whole numbers in a range and for a data format, each by wrapping a
 * support::usrinp question in support::ask_until, which asks again until a check accepts the
 * answer. ask_number only builds the refusal text and hands the question to ask_in_range.
 * ask_data_format prints the lines format_menu_lines builds, reads a code and turns it into a
 * DataFormat with format_from_code.
 */
#include "fits/questions.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/text_utilities.hpp"

namespace fits {

std::int32_t ask_in_range(std::string_view keyword, std::string_view text, std::int32_t value,
                          bool required, std::int32_t lo, std::int32_t hi,
                          std::string_view refusal) {
  return support::ask_until(
      [&] {
        // The answer is reset to `value` on every attempt, so a refused answer does not become the
        // next default.
        std::int32_t answer = value;
        support::usrinp(std::span<std::int32_t>(&answer, 1), required ? 0 : 1, keyword, text);
        return answer;
      },
      [&](std::int32_t answer) { return answer >= lo && answer <= hi; }, refusal);
}

std::int32_t ask_number(std::string_view keyword, std::string_view text, std::int32_t value,
                        bool required, std::int32_t lo, std::int32_t hi, std::string_view what) {
  // An open upper end (hi at the int32 maximum) gives the shorter text: lo 1 gives "The number of
  // columns must be at least 1".
  const std::string refusal =
      hi == std::numeric_limits<std::int32_t>::max()
          ? "The " + std::string(what) + " must be at least " + std::to_string(lo)
          : "The " + std::string(what) + " must be from " + std::to_string(lo) + " to " +
                std::to_string(hi);
  return ask_in_range(keyword, text, value, required, lo, hi, refusal);
}

std::vector<std::string> format_menu_lines(bool r4_default) {
  return {"     I1 = Unsigned 8-bit integer",
          "     I2 = 16-bit twos-complement binary integer",
          "     I4 = 32-bit twos-complement binary integer",
          std::string("     R4 = IEEE single precision floating point") +
              (r4_default ? " (default)" : ""),
          "     R8 = IEEE double precision floating point",
          "     C8 = Complex - real and imaginary are R4",
          "    C16 = Complex - real and imaginary are R8"};
}

DataFormat ask_data_format(const std::vector<std::string>& menu, std::string_view fallback) {
  // An answer that is not one of the codes brings the menu and the question
  // again, without a message.
  const auto chosen = support::ask_until(
      [&] {
        // The field starts as zeros and gets the fallback again on every attempt, so a refused
        // answer does not carry over.
        std::array<char, 3> choice{};
        const std::string preset = support::padded(fallback, choice.size());
        std::copy(preset.begin(), preset.end(), choice.begin());
        for (const auto& line : menu) support::message(line);
        support::usrinp_char(std::span<char>(choice), 1, "DATA_FORMAT=", " ");
        int nchar = 0, nout = 0, nrem = 0;
        support::alpha(choice, 1, static_cast<int>(choice.size()), nchar, nout, nrem, 2);
        // Codes that are not known give an empty optional, which the check below refuses, so the
        // menu is shown again.
        return format_from_code(std::string_view(choice.data(), choice.size()));
      },
      [](const std::optional<DataFormat>& format) { return format.has_value(); });
  // Safe to dereference: ask_until returns only an answer the check accepted.
  return *chosen;
}

void report_complex_planes() {
  support::message(std::string("The map(s) will contain two planes for the real ") +
                   "and imaginary parts");
}

}  // namespace fits
