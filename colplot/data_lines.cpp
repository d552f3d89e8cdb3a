#include "colplot/data_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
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
  // The starts of words: a byte that is not a separator after one that is.
  int n = 0;
  bool in_word = false;
  for (const char c : line) {
    const bool word_byte = !is_separator(static_cast<unsigned char>(c));
    n += word_byte && !in_word;
    in_word = word_byte;
  }
  return std::min(n, max_columns);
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
bool plain_spelling(std::string_view word) noexcept {
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-';
  });
}

std::optional<double> number(std::string_view word) {
  double v = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, v, std::chars_format::general);
  if (plain_spelling(word) && ec == std::errc() && ptr == end) return v;
  return support::read_field_f(word);
}

// The value of a word that reads as a number, rounded once from its decimal
// value to single precision.  (Through double first, a decimal just beside
// the middle of two floats would round onto the middle, and from there to
// the wrong neighbour.)  D exponents and a sign alone before the exponent
// are spelled as strtof reads them.  Infinity when beyond single precision.
float single_value(std::string_view word) {
  std::string text;
  text.reserve(word.size() + 1);
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c == 'D' || c == 'd') {
      text += 'e';
      continue;
    }
    if ((c == '+' || c == '-') && i > 0) {
      const char before = word[i - 1];
      if (before != 'e' && before != 'E' && before != 'D' && before != 'd') text += 'e';
    }
    text += c;
  }
  return std::strtof(text.c_str(), nullptr);
}

}  // namespace

float field_value(const Words& words, int nwords, const FieldPlace& place) {
  if (place.column < 1 || place.column > nwords) return support::end_marker;
  const std::string_view word = words[static_cast<std::size_t>(place.column - 1)];
  // The common spellings read straight to single precision: the reader
  // rounds the decimal value once, correctly, as strtof does.  Anything it
  // does not take whole (or takes beyond single precision) goes the long way.
  if (plain_spelling(word)) {
    float f = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, f, std::chars_format::general);
    if (ec == std::errc() && ptr == end && std::isfinite(f)) return f;
  }
  const std::optional<double> v = number(word);
  if (v && std::isfinite(*v)) {
    const float value = single_value(word);
    if (std::isfinite(value)) return value;
  }
  constexpr std::size_t shown = 60;
  std::string text(word.substr(0, shown));
  if (word.size() > shown) text += "...";
  support::fatal("Line " + std::to_string(place.line) + " of " + std::string(place.file) +
                 ", column " + std::to_string(place.column) + ": \"" + text + "\"" +
                 (v && std::isfinite(*v) ? " is beyond single precision" : " is not a number"));
}

}  // namespace colplot
