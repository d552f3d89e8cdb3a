// Lines of a column data file: each line is split once into whole words
// (bytes 0-31 and 128-255 separate words like blanks; at most 64 words),
// and a used word is read as a number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace colplot {

inline constexpr int max_columns = 64;

using Words = std::array<std::string_view, max_columns>;

// Whether a byte separates words (and is shown as a blank).
constexpr bool is_separator(unsigned char c) noexcept { return c <= 32 || c >= 128; }

// Splits `line` into its words, at most 64 (later words are dropped);
// returns how many were found.  The views point into `line`.
int split_words(std::string_view line, Words& words) noexcept;

// The number of words of `line`, at most 64.
int count_words(std::string_view line) noexcept;

// `line` with every byte 0-31 and 128-255 turned into a blank.
std::string blanked(std::string_view line);

// Where a value comes from, for the message when it cannot be read.
struct FieldPlace {
  std::string_view file;
  std::int64_t line = 0;  // 1-based line of the file
  int column = 0;         // 1-based word
};

// The value of word `column` (1-based) of a split line: the word read as a
// number (optional sign, digits with an optional point, optional exponent
// with E or D), or the end marker when the line has no such word (a point
// that is not drawn).  A word that is not a finite number within single
// precision stops the program with a message naming the file, the line and
// the word.
float field_value(const Words& words, int nwords, const FieldPlace& place);

}  // namespace colplot
