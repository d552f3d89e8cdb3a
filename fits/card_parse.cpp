/*
 * Turns raw header text into clean 80-byte cards and answers questions about them: whether a card
 * ends the header, whether its keyword matches, and what its value and comment are. clean copies
 * at most 80 bytes into a blank-filled array, so later tests see blanks where the input was short
 * or held control bytes. parse_value does the main work. comment_of and string_continues go
 * through it for cards with a value indicator, and the number readers take the value text it
 * yields. Nothing here keeps state between calls.
 */
#include "fits/card_parse.hpp"

#include <algorithm>

#include "support/edit_forms.hpp"

namespace fits::card_text {
namespace {

// Reading starts at column 10, not 11, so a value that begins in column 10 is still read.
constexpr std::size_t value_column = 9;  // index of column 10

// Only the space character counts as a blank. An empty or all-blank input gives an empty view.
std::string_view trim_blanks(std::string_view s) noexcept {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  // For "  42 ", first is 2 and last is 3, giving length 2: "42".
  return s.substr(first, last - first + 1);
}

// Drops every space anywhere in the text, so "1 000" becomes "1000". The result is never longer
// than the input, which is why reserving s.size() is enough.
std::string without_blanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

// Exactly one leading blank is dropped, so "/  x" keeps one blank before x. A comment of only
// blanks gives nullopt, which callers treat as no comment.
std::optional<std::string> comment_from(std::string_view rest) {
  // `rest` starts just after the slash.
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const auto last = rest.find_last_not_of(' ');
  if (last == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, last + 1));
}

bool has_value_indicator(std::string_view card) noexcept {
  // A card shorter than 9 characters has no column 9, so it has no value.
  return card.size() > 8 && card[8] == '=';
}

}  // namespace

// Filling with blanks first pads a raw text shorter than 80. A longer text is cut at 80.
Card clean(std::string_view raw) noexcept {
  Card c;
  c.fill(' ');
  const std::size_t n = std::min(raw.size(), card_length);
  for (std::size_t i = 0; i < n; ++i) {
    // The unsigned cast makes bytes 128-255 compare as large, so only bytes 0-31 become blanks; as
    // signed chars they would be negative and fall below 32.
    const auto b = static_cast<unsigned char>(raw[i]);
    c[i] = b < 32 ? ' ' : raw[i];
  }
  return c;
}

Card clean(std::span<const std::byte> raw) noexcept {
  // Views the bytes as characters without copying them; the string_view overload does the
  // cleaning.
  return clean(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

bool is_end(std::string_view card) noexcept {
  if (card.size() < 3 || card.substr(0, 3) != "END") return false;
  // substr clamps the count to the card's size, so a card shorter than 80 only needs its own tail
  // to be blank, and a bare "END" has an empty tail and counts.
  const auto rest = card.substr(3, card_length - 3);
  return std::all_of(rest.begin(), rest.end(),
                     [](char c) { return c == ' ' || static_cast<unsigned char>(c) < 32; });
}

namespace {

// Columns 1-8 of `card` (control bytes as blanks; small letters as capitals
// when `any_case`) equal `key` blank-padded to 8.
bool keyword_equal(std::string_view card, std::string_view key, bool any_case) noexcept {
  // A key over 8 characters can never fill columns 1-8, so it is refused before any comparison.
  if (key.size() > 8) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    const char want = i < key.size() ? key[i] : ' ';
    // A card shorter than 8 is compared as if padded with blanks, so a 3-character card "END"
    // equals key "END".
    char have = i < card.size() ? card[i] : ' ';
    if (static_cast<unsigned char>(have) < 32) have = ' ';
    // Only the card's side is folded to capitals; `key` is compared as given.
    if (any_case && have >= 'a' && have <= 'z') have = static_cast<char>(have - 'a' + 'A');
    if (want != have) return false;
  }
  return true;
}

}  // namespace

bool keyword_is(std::string_view card, std::string_view key) noexcept {
  return keyword_equal(card, key, false);
}

bool is_checksum_card(std::string_view card) noexcept {
  return keyword_is(card, "CHECKSUM") || keyword_is(card, "DATASUM");
}

bool keyword_names(std::string_view card, std::string_view key) noexcept {
  return keyword_equal(card, key, true);
}

bool starts_with_key(std::string_view card, std::string_view key) noexcept {
  // No padding is applied here: a key longer than the card fails, and an empty key matches every
  // card.
  if (key.size() > card.size()) return false;
  return card.substr(0, key.size()) == key;
}

CardValue parse_value(std::string_view card) {
  CardValue v;
  // With no "=" in column 9, or nothing after column 9, the result stays kind none with no
  // comment; comment_of reads such cards itself.
  if (!has_value_indicator(card) || card.size() <= value_column) return v;
  std::string_view field = card.substr(value_column);
  const auto start = field.find_first_not_of(' ');
  if (start == std::string_view::npos) return v;
  field.remove_prefix(start);

  if (field.front() == '\'') {
    std::string text;
    std::size_t i = 1;
    bool closed = false;
    while (i < field.size()) {
      if (field[i] == '\'') {
        // Two quotes in a row stand for one quote: 'it''s' gives it's.
        if (i + 1 < field.size() && field[i + 1] == '\'') {
          text.push_back('\'');
          i += 2;
          continue;
        }
        // After this, i points past the closing quote, so the comment search below starts outside
        // the string and a slash inside the string is never taken as the comment.
        closed = true;
        ++i;
        break;
      }
      text.push_back(field[i]);
      ++i;
    }
    if (!closed) {
      // An unclosed string keeps neither text nor comment.
      v.kind = ValueKind::bad_string;
      return v;
    }
    const auto last = text.find_last_not_of(' ');
    // Only trailing blanks go; leading ones inside the quotes stay, so ' a ' gives " a".
    text.resize(last == std::string::npos ? 0 : last + 1);
    v.kind = ValueKind::string;
    v.text = std::move(text);
    const auto slash = field.find('/', i);
    if (slash != std::string_view::npos) v.comment = comment_from(field.substr(slash + 1));
    return v;
  }

  // For an unquoted value the first slash ends it; with no slash, substr(0, npos) takes the whole
  // field.
  const auto slash = field.find('/');
  const std::string_view value = trim_blanks(field.substr(0, slash));
  if (slash != std::string_view::npos) v.comment = comment_from(field.substr(slash + 1));
  // A value field holding only a comment gives kind none but still carries the comment.
  if (value.empty()) return v;
  v.kind = ValueKind::other;
  v.text = std::string(value);
  return v;
}

std::optional<std::string> comment_of(std::string_view card) {
  // On a valued card the slash must follow the value, so a slash inside a quoted string is
  // skipped. Other cards take their first slash anywhere, keyword columns included.
  if (has_value_indicator(card)) return parse_value(card).comment;
  const auto slash = card.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return comment_from(card.substr(slash + 1));
}

bool string_continues(std::string_view card) {
  CardValue v;
  if (keyword_is(card, "CONTINUE")) {
    // The same value field, read as if the card had a value indicator.
    std::string as_value(card.substr(0, std::min(card.size(), card_length)));
    // A CONTINUE card with nothing past column 9 has no value and does not continue.
    if (as_value.size() > value_column) {
      // Column 9 is set on a copy cut to 80 characters, so the value parser accepts it; the
      // caller's card is unchanged.
      as_value[8] = '=';
      v = parse_value(as_value);
    }
  } else {
    v = parse_value(card);
  }
  // A bad or absent string gives false. 'abc&' gives true, and so does 'abc&  ', because trailing
  // blanks are trimmed before the test.
  return v.kind == ValueKind::string && v.text.ends_with('&');
}

std::optional<std::int64_t> integer_value(std::string_view text) {
  // Blanks are removed before the support reader sees the text, so "- 12" is handed over as "-12".
  // All-blank text gives nullopt without calling it.
  const std::string t = without_blanks(text);
  if (t.empty()) return std::nullopt;
  return support::read_field_i(t);
}

std::optional<double> real_value(std::string_view text) {
  const std::string t = without_blanks(text);
  if (t.empty()) return std::nullopt;
  return support::read_field_f(t, 0);
}

std::optional<bool> logical_value(std::string_view text) {
  // Only a single T or F after trimming is accepted; "t" or "TRUE" give nullopt.
  const std::string_view t = trim_blanks(text);
  if (t == "T") return true;
  if (t == "F") return false;
  return std::nullopt;
}

}  // namespace fits::card_text
