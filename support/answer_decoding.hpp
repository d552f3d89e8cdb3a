// Decoding of numeric answers: the text of an answer becomes a list of
// 64-bit values.  Tokens are separated by blanks and commas; a token is a
// number when it has the form [sign] digits [. digits] [E [sign] d[d]]
// (upper-case E, at most two exponent digits), otherwise it is text.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace support {

// Blank and comma separate the tokens of an answer.
constexpr bool is_answer_separator(char c) noexcept { return c == ' ' || c == ','; }

// The state of the token classifier, kept between the characters of one
// token.  Positions count from 1; 0 means "none yet".
struct TokenClassifier {
  bool exponent_seen = false;
  bool exponent_started = false;  // a sign or digit followed the E
  bool text = false;
  bool between_tokens = true;
  int point_position = 0;
  int exponent_position = 0;
  int exponent_sign = 0;  // 1 when the exponent has a sign
};

// Resets the classifier: between tokens, everything else cleared.
void dcd_initialize(TokenClassifier& state) noexcept;

// One token of an answer.
struct AnswerToken {
  std::size_t start = 0;  // offset of its first character in the text
  std::size_t width = 0;  // characters (a text token is cut to the room left)
  bool numeric = false;   // the classifier took it for a number
  // Its value, when it is a well-formed number ("+", "." or "1E" are not).
  std::optional<double> value;
  // List elements it takes: 1 for a number, one per 8 characters of text.
  int elements = 1;
};

// Splits the first `count` characters of `text` (ending early at a NUL)
// into tokens and classifies them.  The scan ends once the tokens take
// `capacity` list elements.
std::vector<AnswerToken> answer_tokens(std::string_view text, int count, int capacity);

// Decodes the first `count` characters of `text` into `list` (its size is
// the capacity).  Every element first receives the end marker in its first
// four bytes and zero in the others.  A number is stored as its value; a
// text token as its characters, 8 to an element, blank-filled; a malformed
// number as 0.0.  Reports nothing.
void dcd(std::string_view text, int count, std::span<double> list);

}  // namespace support
