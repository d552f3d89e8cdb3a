// Decoding of numeric answers.
#include "support/answer_decoding.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "support/value_lists.hpp"

namespace support {

namespace {

// A text token is stored eight characters to each double of the list.
constexpr std::size_t text_element_bytes = 8;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The exact decimal value of a token the classifier took for a number.
std::optional<double> number_value(std::string_view token) {
  // from_chars takes no leading '+', so one is stripped; a second one, as in "++1", or a bare "+"
  // leaves no number.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty() || token.front() == '+') return std::nullopt;
  double value = 0.0;
  const auto [end, ec] =
      std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
  // The whole token must be read: "1E" parses only "1" and so gives no value.
  if (ec != std::errc{} || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// Feeds character `c` at position `pos` (from 1) of a numeric token to the
// classifier.
void classify_inside_number(TokenClassifier& st, char c, int pos) noexcept {
  // Before E, at most one point is allowed and otherwise only digits; after E, one optional sign
  // and then digits.
  if (!st.exponent_seen) {
    if (c == 'E') {
      st.exponent_seen = true;
      st.exponent_position = pos;
    } else if (c == '.') {
      if (st.point_position != 0) {
        st.text = true;
      } else {
        st.point_position = pos;
      }
    } else if (!is_digit(c)) {
      st.text = true;
    }
  } else if (!st.exponent_started) {
    if (c == '+' || c == '-') {
      st.exponent_sign = 1;
      st.exponent_started = true;
    } else if (is_digit(c)) {
      st.exponent_started = true;
    } else {
      st.text = true;
    }
  } else if (!is_digit(c) || pos > st.exponent_position + st.exponent_sign + 2) {
    st.text = true;  // a third exponent digit, or anything else
  }
}

}  // namespace

void dcd_initialize(TokenClassifier& state) noexcept { state = TokenClassifier{}; }

// A separator ends the token in progress, and a token's first character decides between number and
// text. Once a token is text, its later characters are not classified.
std::vector<AnswerToken> answer_tokens(std::string_view text, int count, int capacity) {
  std::vector<AnswerToken> tokens;
  if (count <= 0 || capacity <= 0) return tokens;
  const std::size_t length = std::min(static_cast<std::size_t>(count), text.size());

  TokenClassifier st;
  dcd_initialize(st);
  std::size_t token_start = 0;
  int elements = 0;

  auto finish = [&](std::size_t end) {
    AnswerToken token;
    token.start = token_start;
    token.width = end - token_start;
    token.numeric = !st.text;
    if (token.numeric) {
      token.value = number_value(text.substr(token.start, token.width));
      token.elements = 1;
    } else {
      // Text is cut to the room left: with capacity 3 and one element used, 16 characters fit, so
      // a 20-character word takes 2 elements.
      const std::size_t room = static_cast<std::size_t>(capacity - elements) * text_element_bytes;
      token.width = std::min(token.width, room);
      token.elements =
          static_cast<int>((token.width + text_element_bytes - 1) / text_element_bytes);
    }
    elements += token.elements;
    tokens.push_back(token);
  };

  std::size_t i = 0;
  // Stops at count, at a NUL, or once the elements reach capacity. finish leaves the classifier as
  // it is, so it is reset right after each call.
  for (; i < length && text[i] != '\0' && elements < capacity; ++i) {
    const char c = text[i];
    const int pos = static_cast<int>(i) + 1;
    if (is_answer_separator(c)) {
      if (!st.between_tokens) {
        finish(i);
        token_start = i;
        dcd_initialize(st);
      }
    } else if (st.between_tokens) {
      token_start = i;
      if (is_digit(c) || c == '+' || c == '-') {
        // a number begins
      } else if (c == '.') {
        st.point_position = pos;
      } else {
        st.text = true;
      }
      st.between_tokens = false;
    } else if (!st.text) {
      classify_inside_number(st, c, pos);
    }
  }
  // The last token has no separator after it and is finished here.
  if (!st.between_tokens && i > token_start) finish(i);
  return tokens;
}

void dcd(std::string_view text, int count, std::span<double> list) {
  for (double& element : list) {
    element = 0.0;
    setend_first_half(element);
  }
  // The tokens never take more than list.size() elements, since the scan stops at the capacity and
  // text is cut to the room left, so next stays in range.
  const auto tokens = answer_tokens(text, count, static_cast<int>(list.size()));
  std::size_t next = 0;
  for (const AnswerToken& token : tokens) {
    if (token.numeric) {
      list[next++] = token.value.value_or(0.0);
      continue;
    }
    for (std::size_t at = 0; at < token.width; at += text_element_bytes) {
      char bytes[text_element_bytes];
      std::fill(std::begin(bytes), std::end(bytes), ' ');
      const std::size_t n = std::min(text_element_bytes, token.width - at);
      std::memcpy(bytes, text.data() + token.start + at, n);
      // The eight blank-padded bytes become the element's bytes as they stand.
      std::memcpy(&list[next++], bytes, sizeof bytes);
    }
  }
}

}  // namespace support
