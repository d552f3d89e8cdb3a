/*
 * Answers questions about one map's header on a unit: keyword values as text, integer or real, a
 * card's comment, the n-th card, and whether the map is a compressed image. Each reader except
 * is_compressed_image first calls in_range. It then either answers from the per-unit index table
 * fitsfacts_integer4 or calls last_match. last_match rereads the header records through
 * visit_header_cards and keeps the last card whose leading characters equal the keyword. The card
 * is split by card_text::parse_value and converted; a value of the wrong kind warns and gives the
 * default. The index table is only read here.
 */
#include "fits/card_readers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "fits/card_parse.hpp"
#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "support/messages.hpp"

namespace fits {
namespace {

namespace ct = card_text;

// The range checks every reader makes first: a call out of range stops the
// program (fatal error).  Returns true.
bool in_range(int lu, int mapn, std::string_view routine) {
  if (!valid_unit(lu)) support::fatal("LU out of range in " + std::string(routine));
  // Maps run from 0 up to map_count inclusive, so a unit with map_count 2 accepts maps 0, 1 and 2.
  if (mapn < 0 || mapn > fitsfacts_integer4[lu].map_count)
    support::fatal("MAP_NUMBER out of range in " + std::string(routine));
  return true;
}

// The header records of map `mapn` per the index, or nullopt when the unit
// holds no indexed header for it.
std::optional<RecordRange> header_range(int lu, int mapn) {
  const auto& f4 = fitsfacts_integer4[lu];
  // An index state other than ok, or a first record below 1, means no header is known, and every
  // card lookup then gives the caller's default.
  if (f4.state != IndexState::ok) return std::nullopt;
  RecordRange range = f4.header_records[mapn];
  if (range.first < 1) return std::nullopt;
  // A last record before the first is raised to it, so a range 5..3 is read as the single record
  // 5.
  range.last = std::max(range.last, range.first);
  return range;
}

// The last card of the map's header whose first characters equal `keyword`.
std::optional<ct::Card> last_match(int lu, int mapn, std::string_view keyword) {
  const auto range = header_range(lu, mapn);
  if (!range) return std::nullopt;
  std::optional<ct::Card> found;
  // The visitor returns false for every card, so the scan never stops early. Each later match
  // overwrites `found`, which is how the last matching card wins.
  const auto ec = visit_header_cards(lu, *range, [&](const CardPlace&, std::string_view raw,
                                                     const HeaderRecord&) {
    const auto card = ct::clean(raw);
    // Skipping the END card keeps a keyword such as "E" or "END" from matching it.
    if (!ct::is_end(ct::view(card)) && ct::starts_with_key(ct::view(card), keyword)) found = card;
    return false;
  });
  // A read failure is reported, but a card found before it is still returned.
  if (ec) report_record_read_failure();
  return found;
}

// Cuts `text` to the span's length or pads it with blanks: "ab" into 4 characters gives "ab  ".
void put_padded(std::span<char> out, std::string_view text) {
  const std::size_t n = std::min(out.size(), text.size());
  std::copy_n(text.data(), n, out.data());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), ' ');
}

}  // namespace

void chfitsmhv(std::span<char> value, int lu, int mapn, std::string_view keyword,
               std::string_view default_value) {
  if (!in_range(lu, mapn, "CHFITSMHV")) return;
  // BITPIX is answered from the index's data format without reading the card, so the result is a
  // format code, not the card's number.
  if (support::equal_padded(keyword, "BITPIX")) {
    const auto f = map_format(lu, mapn);
    put_padded(value, f ? format_info(*f).code : default_value);
    return;
  }
  const auto card = last_match(lu, mapn, keyword);
  if (card) {
    const auto v = ct::parse_value(ct::view(*card));
    // A string longer than VALUE gives the default rather than a cut string. A numeric or missing
    // value also gives the default, with no warning.
    if (v.kind == ct::ValueKind::string && v.text.size() <= value.size()) {
      put_padded(value, v.text);
      return;
    }
  }
  put_padded(value, default_value);
}

std::string chfitsmhc(int lu, int mapn, std::string_view keyword, std::string_view default_value,
                      std::size_t length) {
  if (!in_range(lu, mapn, "CHFITSMHC")) return support::padded(default_value, length);
  const auto card = last_match(lu, mapn, keyword);
  if (card) {
    // Only the last matching card is asked. If it has no comment the default is returned, even
    // when an earlier matching card has one.
    if (auto comment = ct::comment_of(ct::view(*card))) return support::padded(*comment, length);
  }
  return support::padded(default_value, length);
}

std::int32_t i4fitsmhv(int lu, int mapn, std::string_view keyword, std::int32_t default_value) {
  if (!in_range(lu, mapn, "I4FITSMHV")) return default_value;
  const auto& f4 = fitsfacts_integer4[lu];
  // These four are answered from the index without reading any header record.
  if (support::equal_padded(keyword, "NAXIS")) return f4.naxis[mapn];
  if (support::equal_padded(keyword, "NAXIS1")) return f4.naxis1[mapn];
  if (support::equal_padded(keyword, "NAXIS2")) return f4.naxis2[mapn];
  if (support::equal_padded(keyword, "NAXIS3")) return f4.naxis3[mapn];
  const auto card = last_match(lu, mapn, keyword);
  if (!card) return default_value;
  const auto v = ct::parse_value(ct::view(*card));
  // A card without a value gives the default silently. A string, an unclosed string or an
  // out-of-range integer falls through to the warning.
  if (v.kind == ct::ValueKind::none) return default_value;
  if (v.kind == ct::ValueKind::other) {
    const auto n = ct::integer_value(v.text);
    // The range test keeps a value such as 3000000000, which fits in 64 bits, from being wrapped
    // into an int32.
    if (n && *n >= std::numeric_limits<std::int32_t>::min() &&
        *n <= std::numeric_limits<std::int32_t>::max())
      return static_cast<std::int32_t>(*n);
  }
  warn_unreadable_value(keyword, mapn);
  return default_value;
}

float r4fitsmhv(int lu, int mapn, std::string_view keyword, float default_value) {
  if (!in_range(lu, mapn, "R4FITSMHV")) return default_value;
  const auto card = last_match(lu, mapn, keyword);
  if (!card) return default_value;
  const auto v = ct::parse_value(ct::view(*card));
  if (v.kind == ct::ValueKind::none) return default_value;
  if (v.kind == ct::ValueKind::other) {
    if (const auto x = ct::real_value(v.text)) {
      // Narrowing to float can overflow: 1e40 becomes infinity and is refused with the warning.
      const auto f = static_cast<float>(*x);
      if (std::isfinite(f)) return f;
    }
  }
  warn_unreadable_value(keyword, mapn);
  return default_value;
}

void mhfitscrd(std::span<char> card, int lu, int mapn, std::int32_t n,
               std::string_view default_value) {
  if (!in_range(lu, mapn, "MHFITSCRD")) return;
  const auto range = header_range(lu, mapn);
  constexpr auto per_record = static_cast<std::int64_t>(cards_per_record);
  // The count covers whole records, blank slots after END included. With no indexed header it is
  // 0, so every n gives the default.
  const std::int64_t cards = range ? range->count() * per_record : 0;
  if (n < 1 || n > cards) {
    put_padded(card, default_value);
    return;
  }
  const std::int64_t index = n - 1;
  HeaderRecord record;
  // With 36 cards per record, n = 40 gives index 39: record first + 1, slot 39 % 36 + 1 = 4.
  if (read_header_record(lu, range->first + index / per_record, record)) {
    report_record_read_failure();
    put_padded(card, default_value);
    return;
  }
  const auto c = ct::clean(record.card(static_cast<int>(index % per_record) + 1));
  // Only END itself gives the default here; a blank slot after END in the last record is returned
  // as a blank card.
  if (ct::is_end(ct::view(c))) {
    put_padded(card, default_value);
    return;
  }
  put_padded(card, ct::view(c));
}

bool is_compressed_image(int lu, int mapn) {
  // Unlike the other readers, a bad unit or map gives false instead of a fatal error.
  if (!valid_unit(lu)) return false;
  const auto& f4 = fitsfacts_integer4[lu];
  if (f4.state != IndexState::ok || mapn < 0 || mapn > f4.map_count) return false;
  if (f4.hdu_type[mapn] != HduType::bintable) return false;
  HeaderCards header;
  if (read_header_cards(lu, mapn, header)) return false;
  bool compressed = false;
  for (const auto& raw : header.cards) {
    const auto card = ct::clean(raw);
    if (!ct::keyword_names(ct::view(card), "ZIMAGE")) continue;
    const auto value = ct::parse_value(ct::view(card));
    // Each ZIMAGE card overwrites the result, so the last one decides. The match folds the card to
    // capitals and is exact over 8 columns, unlike the prefix match of last_match.
    compressed = value.kind == ct::ValueKind::other && ct::logical_value(value.text) == true;
  }
  return compressed;
}

}  // namespace fits
