// Reading 80-column header cards: keyword, value field, quoted strings and
// comments.  Pure text work, no file access.
//
//   columns 1-8   keyword
//   column  9     "=" on a card that has a value (column 10 normally blank)
//   columns 10-80 the value, then "/" and the comment
//
// A string value is quoted; a quote inside it is written as two quotes.
// Every other value (integer, real, logical) is the text up to the "/" that
// starts the comment.  Before any test a card's bytes below 32 are taken as
// blanks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fits {

// A header card is 80 characters; a 2880-byte record holds 36 of them.
inline constexpr std::size_t card_length = 80;
inline constexpr std::size_t cards_per_record = 36;

}  // namespace fits

namespace fits::card_text {

using Card = std::array<char, card_length>;

// The 80 bytes of `raw` (a shorter text is padded with blanks) with every
// byte below 32 replaced by a blank.
Card clean(std::string_view raw) noexcept;
Card clean(std::span<const std::byte> raw) noexcept;
inline std::string_view view(const Card& c) noexcept { return {c.data(), c.size()}; }

// "END" followed by 77 blanks (control bytes taken as blanks): the card
// that ends a header.  (A card that only begins with END, such as ENDTIME,
// is an ordinary card.)
bool is_end(std::string_view card) noexcept;

// Columns 1-8 (control bytes taken as blanks) equal `key` blank-padded to
// 8 (a key longer than 8 never matches).
bool keyword_is(std::string_view card, std::string_view key) noexcept;

// Columns 1-8 are CHECKSUM or DATASUM: a card of the sums over a map's
// header and data records, which no longer hold once either changes.
bool is_checksum_card(std::string_view card) noexcept;

// The match of a card to a keyword that users name: as keyword_is, with
// the card's small letters taken as capitals (FITS keywords are upper case,
// and readers find a card written in small letters by its upper-case name).
// `key` is upper case.
bool keyword_names(std::string_view card, std::string_view key) noexcept;

// The readers' match rule: the card's first key.size() characters equal
// `key`, trailing blanks of `key` included ("CDELT1" matches CDELT10 too; a
// key padded to 8 matches exactly).
bool starts_with_key(std::string_view card, std::string_view key) noexcept;

enum class ValueKind {
  none,        // no value indicator in column 9, or an empty value
  string,      // a quoted string
  bad_string,  // an opening quote without its closing quote
  other,       // an integer, real, logical or complex value: see `text`
};

struct CardValue {
  ValueKind kind = ValueKind::none;
  // string: the string, doubled quotes made single, trailing blanks removed.
  // other: the value text, leading and trailing blanks removed.
  std::string text;
  // The comment after the "/" that follows the value (one blank after the
  // slash skipped, trailing blanks removed); nullopt when there is none or
  // it is empty.
  std::optional<std::string> comment;
};

// Splits the card's value field into value and comment.
CardValue parse_value(std::string_view card);

// Whether the card's string value goes on in a CONTINUE card that
// follows: a string value (on a card with a value indicator, or on a
// CONTINUE card, whose string starts in column 11 without one) whose last
// character before the closing quote is "&".
bool string_continues(std::string_view card);

// The comment of any card: for a card with a value indicator the comment
// after its value; for any other card the text after its first "/".  One
// blank after the slash is skipped; trailing blanks removed; nullopt when
// empty.
std::optional<std::string> comment_of(std::string_view card);

// Numbers of a value text.  Blanks anywhere are ignored.  nullopt when the
// text is empty or is not a number of that kind.
//   integer: optional sign and digits.
//   real: optional sign, digits with an optional point, optional exponent
//         (E or D and an optionally signed integer, or a sign and digits); a
//         text without a point is a whole number ("32768" is 32768.0).
//   logical: "T" or "F".
std::optional<std::int64_t> integer_value(std::string_view text);
std::optional<double> real_value(std::string_view text);
std::optional<bool> logical_value(std::string_view text);

}  // namespace fits::card_text
