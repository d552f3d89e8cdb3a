#include "colplot/data_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/value_lists.hpp"

namespace colplot {

int split_words(std::string_view line, Words& words) noexcept {
  int n = 0;
  std::size_t i = 0;
  const std::size_t size = line.size();
  while (n < max_columns) {
    while (i < size && is_separator(static_cast<unsigned char>(line[i]))) ++i;
    if (i == size) break;
    const std::size_t start = i;
    while (i < size && !is_separator(static_cast<unsigned char>(line[i]))) ++i;
    words[static_cast<std::size_t>(n++)] = line.substr(start, i - start);
  }
  return n;
}

int count_words(std::string_view line) noexcept {
  Words words;
  return split_words(line, words);
}

std::string blanked(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 128) c = ' ';
  }
  return out;
}

namespace {

// The common spellings ([-]digits[.digits][E[+-]digits], as numpy and
// most programs write them) read directly; both readers round the decimal
// value correctly, so they agree wherever this one takes the whole word.
// Everything else (a leading +, D exponents, a sign alone before the
// exponent, bad words) goes to the field reader.
std::optional<double> number(std::string_view word) {
  double v = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, v, std::chars_format::general);
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-';
  });
  if (plain && ec == std::errc() && ptr == end) return v;
  return support::read_field_f(word);
}

}  // namespace

float field_value(const Words& words, int nwords, const FieldPlace& place) {
  if (place.column < 1 || place.column > nwords) return support::end_marker;
  const std::string_view word = words[static_cast<std::size_t>(place.column - 1)];
  const std::optional<double> v = number(word);
  // Below this a value rounds to a finite single-precision number (the
  // largest one plus half its unit in the last place; the tie goes to
  // infinity).
  constexpr double single_limit = double{std::numeric_limits<float>::max()} + 0x1p103;
  if (v && std::isfinite(*v) && std::fabs(*v) < single_limit) {
    return static_cast<float>(*v);
  }
  constexpr std::size_t shown = 60;
  std::string text(word.substr(0, shown));
  if (word.size() > shown) text += "...";
  support::fatal("Line " + std::to_string(place.line) + " of " + std::string(place.file) +
                 ", column " + std::to_string(place.column) + ": \"" + text + "\"" +
                 (v && std::isfinite(*v) ? " is beyond single precision" : " is not a number"));
}

}  // namespace colplot
