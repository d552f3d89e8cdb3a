/*
 * Builds 80-column header cards in memory and sorts keywords into the kinds a user may or may not
 * edit. Every builder starts from blank_card and writes its pieces through put, which clips at
 * column 80, so each card stays exactly 80 characters. The keyword checks all normalise through
 * fits_keyword first, and user_card_refusal combines them into one message. Numbers pass through
 * value_field, then exponent_field, before value_card places them. string_layout picks the
 * closing-quote column that both string_card and string_card_room rely on, so the room reported
 * always matches the card built.
 */
#include "fits/card_format.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <limits>

#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/numbers.hpp"

namespace fits {
namespace {

constexpr std::size_t value_columns = 20;    // columns 11-30
constexpr std::size_t comment_column = 34;   // after " / " in 31-33
constexpr std::size_t commentary_text = 72;  // columns 9-80
// The opening quote sits in column 11 and the latest closing quote in column 80, which leaves 68
// columns of text.
constexpr std::size_t max_string_text = 68;  // columns 12-79

bool is_keyword_char(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

char printable(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return (u < 32 || u > 126) ? ' ' : c;
}

// Puts `text` into `card` from column `column` (1-based), cut at column 80.
void put(std::string& card, std::size_t column, std::string_view text) {
  const std::size_t at = column - 1;
  // A start past column 80 writes nothing.
  if (at >= card.size()) return;
  const std::size_t n = std::min(text.size(), card.size() - at);
  // Replacing n characters with n characters keeps the card at its full length.
  card.replace(at, n, text.substr(0, n));
}

std::string keyword_columns(std::string_view keyword) {
  return support::padded(keyword, 8);
}

// The text of a string value with its quotes doubled, as many whole
// characters as fit in `limit` columns (a doubled quote is never split).
std::string doubled_quotes(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(limit, text.size() * 2));
  for (const char c : text) {
    const std::size_t need = (c == '\'') ? 2 : 1;
    // A quote needs two columns, and when only one is left the copy stops there. For example,
    // limit 3 and text a'b give a''.
    if (out.size() + need > limit) break;
    out.append(need, c);
  }
  return out;
}

// Whether `text` begins with a complete quoted FITS string that closes
// within its first 20 characters and is followed by blanks only.
bool is_quoted_literal(std::string_view text) {
  if (text.empty() || text[0] != '\'') return false;
  std::size_t i = 1;
  while (i < text.size()) {
    // A doubled quote is an escaped quote inside the text; a single quote closes the string.
    if (text[i] == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        i += 2;
        continue;
      }
      break;
    }
    ++i;
  }
  // i is the index of the closing quote. Index 19 is column 30 once the text is placed from column
  // 11, so "'AB'" (closing at index 3) qualifies.
  if (i >= text.size() || i >= value_columns) return false;  // no closing quote in 11-30
  return support::trim_right(text.substr(i + 1)).empty();
}

}  // namespace

std::optional<std::string> fits_keyword(std::string_view keyword) {
  std::string k(keyword.substr(0, 8));
  for (char& c : k)
    if (c == '\0') c = ' ';
  k = support::to_upper(support::trim_right(k));
  if (k.empty()) return std::nullopt;
  for (const char c : k)
    if (!is_keyword_char(c)) return std::nullopt;
  return k;
}

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `prefix` followed by an index of digits ("NAXIS12", "TFORM3").
bool indexed(std::string_view k, std::string_view prefix) {
  // The size must be strictly larger, so the bare prefix ("NAXIS") never counts as indexed.
  return k.size() > prefix.size() && k.starts_with(prefix) && all_digits(k.substr(prefix.size()));
}

// The same, optionally followed by an alternate description letter A-Z.
bool indexed_alternate(std::string_view k, std::string_view prefix) {
  if (indexed(k, prefix)) return true;
  // At least one digit must come before the letter: CRPIX1A reduces to CRPIX1, while CRPIXA is
  // refused.
  return k.size() > prefix.size() + 1 && k.back() >= 'A' && k.back() <= 'Z' &&
         indexed(k.substr(0, k.size() - 1), prefix);
}

// `prefix` i "_" j, optionally followed by an alternate letter ("CD1_2",
// "PC2_1A").
bool matrix_element(std::string_view k, std::string_view prefix) {
  if (!k.starts_with(prefix)) return false;
  std::string_view rest = k.substr(prefix.size());
  if (!rest.empty() && rest.back() >= 'A' && rest.back() <= 'Z') rest.remove_suffix(1);
  const auto bar = rest.find('_');
  // Both sides of '_' must be non-empty digits. "CD_1" fails, and "CDELT1" fails for lack of '_'.
  return bar != std::string_view::npos && all_digits(rest.substr(0, bar)) &&
         all_digits(rest.substr(bar + 1));
}

// `name` followed by an alternate description letter A-Z ("EQUINOXA").
bool alternate_of(std::string_view k, std::string_view name) {
  // Exactly one letter after the whole name, so EQUINOXAB is refused.
  return k.size() == name.size() + 1 && k.starts_with(name) && k.back() >= 'A' && k.back() <= 'Z';
}

bool one_of(std::string_view k, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), k) != names.end();
}

}  // namespace

bool is_structural_keyword(std::string_view keyword) {
  const auto k = fits_keyword(keyword);
  if (!k) return false;
  if (one_of(*k, {"SIMPLE", "XTENSION", "BITPIX", "NAXIS", "PCOUNT", "GCOUNT", "GROUPS", "END",
                  "EXTEND", "TFIELDS", "THEAP"}))
    return true;
  for (const std::string_view prefix : {"NAXIS", "TFORM", "TBCOL", "TDIM"})
    if (indexed(*k, prefix)) return true;
  return false;
}

bool is_numeric_keyword(std::string_view keyword) {
  const auto k = fits_keyword(keyword);
  if (!k) return false;
  if (one_of(*k, {"BSCALE", "BZERO", "BLANK", "DATAMIN", "DATAMAX", "EPOCH", "RESTFREQ",
                  "EXTVER", "EXTLEVEL", "MJD-OBS", "MJD-AVG", "MJD-BEG", "MJD-END", "MJDREF",
                  "MJDREFI", "MJDREFF", "JDREF", "JDREFI", "JDREFF", "TSTART", "TSTOP",
                  "TIMEOFFS", "TIMSYER", "TIMRDER", "TIMEDEL", "TIMEPIXR", "XPOSURE", "TELAPSE",
                  "OBSGEO-X", "OBSGEO-Y", "OBSGEO-Z", "OBSGEO-B", "OBSGEO-L", "OBSGEO-H"}))
    return true;
  // The coordinate description's numbers, also of an alternate description
  // (EQUINOXA, LONPOLEB, WCSAXESC).
  for (const std::string_view name : {"WCSAXES", "EQUINOX", "LONPOLE", "LATPOLE", "RESTFRQ",
                                      "RESTWAV", "VELOSYS", "ZSOURCE", "VELANGL"})
    if (*k == name || alternate_of(*k, name)) return true;
  for (const std::string_view prefix : {"CRPIX", "CRVAL", "CDELT", "CROTA", "CRDER", "CSYER"})
    if (indexed_alternate(*k, prefix)) return true;
  for (const std::string_view prefix :
       {"TSCAL", "TZERO", "TNULL", "TLMIN", "TLMAX", "TDMIN", "TDMAX"})
    if (indexed(*k, prefix)) return true;
  for (const std::string_view prefix : {"CD", "PC", "PV"})
    if (matrix_element(*k, prefix)) return true;
  return false;
}

bool is_compressed_image_keyword(std::string_view keyword) {
  const auto k = fits_keyword(keyword);
  if (!k) return false;
  if (one_of(*k, {"ZIMAGE", "ZBITPIX", "ZNAXIS", "ZCMPTYPE", "ZMASKCMP", "ZQUANTIZ", "ZDITHER0",
                  "ZSIMPLE", "ZTENSION", "ZEXTEND", "ZBLOCKED", "ZPCOUNT", "ZGCOUNT", "ZBLANK",
                  "ZSCALE", "ZZERO"}))
    return true;
  for (const std::string_view prefix : {"ZNAXIS", "ZTILE", "ZNAME", "ZVAL"})
    if (indexed(*k, prefix)) return true;
  return false;
}

std::optional<std::string> user_card_refusal(std::string_view keyword, bool text_value,
                                             bool compressed_image) {
  // An invalid keyword falls back to its raw text, so the message can still name it. The checks
  // run in order, and a structural refusal takes precedence over the others.
  const std::string k = fits_keyword(keyword).value_or(std::string(keyword));
  if (is_structural_keyword(k))
    return "The keyword " + k + " gives the header its structure and cannot be changed";
  if (compressed_image && is_compressed_image_keyword(k))
    return "The keyword " + k + " describes the compressed image and cannot be changed";
  if (k == "CONTINUE")
    return std::string("The keyword CONTINUE only carries on the text of the card before it and "
                       "cannot be written or blanked alone");
  if (text_value && is_numeric_keyword(k))
    return "The keyword " + k + " takes a number, not a text value";
  return std::nullopt;
}

bool is_user_keyword(std::string_view keyword) {
  // The raw keyword is passed on, and is_structural_keyword normalises it again.
  return fits_keyword(keyword).has_value() && !is_structural_keyword(keyword);
}

std::string printable_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = printable(c);
  return out;
}

bool is_printable_text(std::string_view text) noexcept {
  for (const char c : text)
    if (printable(c) != c) return false;
  return true;
}

std::optional<ValueForm> value_form(std::string_view format) {
  if (support::equal_padded(format, "L")) return ValueForm::logical;
  if (support::equal_padded(format, "I2")) return ValueForm::int16;
  if (support::equal_padded(format, "I4")) return ValueForm::int32;
  if (support::equal_padded(format, "R4")) return ValueForm::real32;
  if (support::equal_padded(format, "R8")) return ValueForm::real64;
  return std::nullopt;
}

std::optional<std::string> exponent_field(double value, int width, int decimals) {
  if (!std::isfinite(value) || width <= 0) return std::nullopt;
  std::string s(support::trim(support::format_e(value, width, decimals)));
  // An empty or '*'-filled result is taken as not fitting the width.
  if (s.empty() || s.find('*') != std::string::npos) {
    // Too narrow with the leading zero: format one column wider and drop it.
    s = std::string(support::trim(support::format_e(value, width + 1, decimals)));
    if (s.empty() || s.find('*') != std::string::npos) return std::nullopt;
  }
  // The old edit form writes a three-digit exponent without its letter
  // (0.1000-100); a FITS number needs the E.
  if (s.find('E') == std::string::npos && s.find('D') == std::string::npos) {
    const std::size_t point = s.find('.');
    const std::size_t sign = s.find_last_of("+-");
    // The sign must come after the point, so a leading minus of the mantissa is never taken for
    // the exponent's sign.
    if (point == std::string::npos || sign == std::string::npos || sign < point)
      return std::nullopt;
    // "0.1000-100" becomes "0.1000E-100".
    s.insert(sign, 1, 'E');
  }
  const auto w = static_cast<std::size_t>(width);
  if (s.size() > w) {
    // The leading zero is dropped only when the text is too wide. At width 10, "0.1000E-100" (11
    // characters) becomes ".1000E-100"; for a negative value the zero sits after the '-'.
    const std::size_t zero = (s[0] == '-') ? 1 : 0;
    if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') s.erase(zero, 1);
  }
  if (s.size() > w) return std::nullopt;
  return std::string(w - s.size(), ' ') + s;
}

std::optional<std::string> value_field(double value, ValueForm form) {
  switch (form) {
    case ValueForm::logical: {
      // The nearest integer decides: 0.4 gives F, and -0.6 gives -1 and so T, written in the last
      // of the 20 columns (column 30).
      const bool t = support::nint<std::int64_t>(value) != 0;
      return std::string(value_columns - 1, ' ') + (t ? 'T' : 'F');
    }
    case ValueForm::int16:
      if (!std::isfinite(value)) return std::nullopt;
      return support::format_i(support::nint<std::int16_t>(value), value_columns);
    case ValueForm::int32:
      if (!std::isfinite(value)) return std::nullopt;
      return support::format_i(support::nint<std::int32_t>(value), value_columns);
    case ValueForm::real32: {
      // Checked before the cast, so a double beyond float range never converts.
      if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
      const float f = static_cast<float>(value);
      if (!std::isfinite(f)) return std::nullopt;
      const auto e = exponent_field(f, 15, 7);
      if (!e) return std::nullopt;
      // Five blanks and 15 columns place the number in columns 16-30.
      return std::string(5, ' ') + *e;
    }
    case ValueForm::real64:
      return exponent_field(value, static_cast<int>(value_columns), 13);
  }
  // Reached only by a value outside the five enumerators.
  return std::nullopt;
}

std::string value_card(std::string_view keyword, std::string_view field,
                       std::string_view comment) {
  std::string card = blank_card();
  put(card, 1, keyword_columns(keyword));
  put(card, 9, "=");
  put(card, 11, support::padded(field, value_columns));
  put(card, 31, " / ");
  // put cuts the comment at column 80, which leaves 47 characters from column 34.
  put(card, comment_column, printable_text(comment));
  return card;
}

namespace {

// A string value as a card holds it: its text with quotes doubled (at most
// `max_string_text` columns) and the column of its closing quote.
struct StringLayout {
  std::string value;
  std::size_t close = 0;
  bool whole = true;  // nothing of the text was left out
};

StringLayout string_layout(std::string_view clean) {
  StringLayout out;
  const std::string_view text = support::trim_right(clean);
  out.value = doubled_quotes(text, max_string_text);
  // whole compares against the fully doubled length: "it's" becomes "it''s", 5 = 4 + 1, so it is
  // whole.
  out.whole = out.value.size() ==
              text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\''));
  // This comes after whole is computed, so an empty text still counts as whole.
  if (out.value.empty()) out.value.push_back(' ');  // a blank string is one blank
  const std::size_t l = out.value.size();
  // The text starts at column 12, so l is the last column it reaches minus 11. For example, l = 12
  // ends at column 23 and closes at 30. Any l above 48, up to 68, closes at 80.
  if (l <= 8)
    out.close = 20;
  else if (l <= 18)
    out.close = 30;
  else if (l <= 28)
    out.close = 40;
  else if (l <= 38)
    out.close = 50;
  else if (l <= 48)
    out.close = 60;
  else
    out.close = 80;
  return out;
}

// The column of the " / " after a closing quote in column `close`.
std::size_t slash_column(std::size_t close) { return (close == 20) ? 31 : close + 1; }

}  // namespace

StringRoom string_card_room(std::string_view text) {
  const std::string clean = printable_text(text);
  // A literal always keeps its comment from column 34: 80 - 34 + 1 = 47 columns.
  if (is_quoted_literal(clean)) return {true, card_length - comment_column + 1};
  const StringLayout layout = string_layout(clean);
  // A quote in column 80 leaves no place for a comment.
  if (layout.close >= card_length) return {layout.whole, 0};
  // The comment follows " / ". With the closing quote in 40, the slash is in 41, the comment
  // starts at 44, and 37 columns remain.
  return {layout.whole, card_length - (slash_column(layout.close) + 3) + 1};
}

std::string string_card(std::string_view keyword, std::string_view text,
                        std::string_view comment) {
  std::string card = blank_card();
  put(card, 1, keyword_columns(keyword));
  put(card, 9, "=");
  const std::string clean = printable_text(text);
  if (is_quoted_literal(clean)) {
    // is_quoted_literal guarantees only blanks follow the closing quote, so padding to 20 loses
    // nothing.
    put(card, 11, support::padded(clean, value_columns));
    put(card, 31, " / ");
    put(card, comment_column, printable_text(comment));
    return card;
  }
  const StringLayout layout = string_layout(clean);
  put(card, 11, "'");
  put(card, 12, layout.value);
  // The columns between the text and the closing quote keep the blanks of blank_card.
  put(card, layout.close, "'");
  // With the closing quote in column 80 there is no slash and no comment.
  if (layout.close < card_length) {
    const std::size_t slash = slash_column(layout.close);
    put(card, slash, " / ");
    put(card, slash + 3, printable_text(comment));
  }
  return card;
}

bool is_commentary_keyword(std::string_view keyword) {
  return support::equal_padded(keyword, "COMMENT") || support::equal_padded(keyword, "HISTORY");
}

std::string commentary_card(std::string_view keyword, std::string_view text) {
  std::string card = blank_card();
  put(card, 1, keyword_columns(keyword));
  // The text is cut to 72 characters first, then made printable, so it ends by column 80.
  put(card, 9, printable_text(text.substr(0, std::min(text.size(), commentary_text))));
  return card;
}

std::string end_card() { return support::padded("END", card_length); }

std::string blank_card() { return std::string(card_length, ' '); }

}  // namespace fits
