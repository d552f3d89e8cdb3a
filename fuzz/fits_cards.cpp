// Card parsing and the card readers on any header (the input is the bytes
// of a file's headers: 80-byte cards, padded to whole records with blanks).
//
// Each card of the input: cleaning leaves no control byte and is the same
// twice; END, keyword and key-prefix tests agree with the cleaned columns;
// a value's text carries no blanks at its ends, a comment none at its end;
// a card without "=" in column 9 has no value; a string that continues
// ends in "&"; every integer a value text reads as is the real it reads as;
// a logical is only T or F.
//
// The header file: indexed without a stop; for each map (0, 1 and the
// last) and keys taken from its own cards (as given and padded to
// 8), chfitsmhv, chfitsmhc, i4fitsmhv, r4fitsmhv give what the last
// matching card before END says (an independent walk over the bytes), and
// mhfitscrd gives card n as it stands up to END and the default from END on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fits/card_parse.hpp"
#include "fits/card_readers.hpp"
#include "fits/index.hpp"
#include "fuzz/fits_session.hpp"

namespace {

using namespace fits_fuzz;
namespace ct = fits::card_text;

constexpr int lu = file_unit;
constexpr std::size_t max_cards = 144;  // cards of the input checked alone (4 records)
constexpr std::size_t max_keys = 6;     // keys a header is asked for
constexpr std::int64_t max_card_number = 60;  // cards a header is asked for by number

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

std::string without_blanks(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

void check_number_texts(std::string_view text) {
  if (const auto n = ct::integer_value(text)) {
    const auto x = ct::real_value(text);
    check(x.has_value() && *x == static_cast<double>(*n), "an integer text reads as the same real", *n);
  }
  if (const auto b = ct::logical_value(text)) {
    const std::string bare = without_blanks(text);
    check(bare == (*b ? "T" : "F"), "a logical is T or F");
  }
}

void check_card(std::string_view raw) {
  const auto card = ct::clean(raw);
  const std::string_view c = ct::view(card);
  for (const char ch : c) check(static_cast<unsigned char>(ch) >= 32, "no control byte after cleaning");
  check(ct::view(ct::clean(c)) == c, "cleaning twice changes nothing");
  const auto as_bytes = std::as_bytes(std::span(raw.data(), raw.size()));
  check(ct::view(ct::clean(as_bytes)) == c, "bytes clean as text does");
  check(ct::is_end(raw) == ct::is_end(c), "END is found in the raw card as in the clean one");
  check(ct::is_end(c) == (c.substr(0, 3) == "END" && trim(c.substr(3)).empty()), "END card");
  const std::string_view columns = c.substr(0, 8);
  const std::string_view key = columns.substr(0, columns.find_last_not_of(' ') + 1);
  check(ct::keyword_is(c, c.substr(0, 8)), "a card's columns 1-8 are its keyword");
  check(key.empty() || ct::keyword_is(c, key), "its keyword without trailing blanks too");
  for (std::size_t k = 0; k <= 8; ++k)
    check(ct::starts_with_key(c, c.substr(0, k)), "a card starts with its own first columns", static_cast<long long>(k));

  const auto v = ct::parse_value(c);
  if (c[8] != '=') check(v.kind == ct::ValueKind::none, "no value without = in column 9");
  switch (v.kind) {
    case ct::ValueKind::none:
      break;
    case ct::ValueKind::string:
      check(v.text.empty() || v.text.back() != ' ', "a string loses its trailing blanks");
      break;
    case ct::ValueKind::bad_string:
      break;
    case ct::ValueKind::other:
      check(!v.text.empty() && v.text.front() != ' ' && v.text.back() != ' ',
            "a value text without blanks at its ends");
      check_number_texts(v.text);
      break;
  }
  if (v.comment) check(!v.comment->empty() && v.comment->back() != ' ', "a comment without trailing blanks");
  if (c[8] == '=') check(ct::comment_of(c) == v.comment, "the comment of a value card is its value's");
  if (c[8] == '=' && ct::string_continues(c))
    check(v.kind == ct::ValueKind::string && !v.text.empty() && v.text.back() == '&',
          "a continued string ends in &");
  // Number readers on any part of the value field.
  check_number_texts(c.substr(10, 20));
  check_number_texts(c.substr(10));
}

// ---------------------------------------------------------------------------
// The readers against an independent walk over the header's bytes.

struct Header {
  std::vector<std::string> cards;  // cleaned, up to (not including) END
  bool ended = false;
};

Header header_of(const Bytes& file, int map) {
  Header h;
  const auto& f4 = fits::fitsfacts_integer4[lu];
  if (f4.state != fits::IndexState::ok) return h;
  const auto range = f4.header_records[static_cast<std::size_t>(map)];
  if (range.first < 1) return h;
  const std::int64_t first = fits::record_offset(range.first);
  const std::int64_t last = fits::record_offset(std::max(range.last, range.first) + 1);
  for (std::int64_t at = first; at < last && at + 80 <= static_cast<std::int64_t>(file.size()); at += 80) {
    const auto card = ct::clean(std::span(file).subspan(static_cast<std::size_t>(at), 80));
    if (ct::is_end(ct::view(card))) {
      h.ended = true;
      break;
    }
    h.cards.emplace_back(ct::view(card));
  }
  return h;
}

std::optional<std::string> last_match(const Header& h, std::string_view key) {
  std::optional<std::string> found;
  for (const auto& c : h.cards)
    if (ct::starts_with_key(c, key)) found = c;
  return found;
}

std::string padded(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(n, s.size())));
  out.resize(n, ' ');
  return out;
}

bool is_axis_key(std::string_view key) {
  const std::string k = trim(key);
  return k == "NAXIS" || k == "NAXIS1" || k == "NAXIS2" || k == "NAXIS3";
}

void check_readers(const Bytes& file, int map) {
  const Header h = header_of(file, map);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < h.cards.size() && keys.size() < max_keys; i += 1 + i / 4) {
    const std::string k = trim(std::string_view(h.cards[i]).substr(0, 8));
    keys.push_back(k);
    keys.push_back(padded(k, 8));
  }
  keys.push_back("OBJECT");
  keys.push_back("NOSUCHKY");
  for (const auto& key : keys) {
    const auto card = last_match(h, key);
    const auto v = card ? ct::parse_value(*card) : ct::CardValue{};
    // chfitsmhv, into a short or a long value.
    if (trim(key) != "BITPIX") {
      for (const std::size_t n : {key.size() % 2 ? std::size_t{3} : std::size_t{20}}) {
        std::string value(n, '#');
        fits::chfitsmhv(std::span<char>(value.data(), n), lu, map, key, "dflt");
        const bool fits = card && v.kind == ct::ValueKind::string && v.text.size() <= n;
        check(value == padded(fits ? std::string_view(v.text) : "dflt", n), "chfitsmhv");
      }
    }
    const auto comment = card ? ct::comment_of(*card) : std::nullopt;
    check(fits::chfitsmhc(lu, map, key, "none", 30) == padded(comment ? *comment : "none", 30), "chfitsmhc");
    if (!is_axis_key(key)) {
      std::int32_t want = -77;
      if (card && v.kind == ct::ValueKind::other) {
        const auto n = ct::integer_value(v.text);
        if (n && *n >= std::numeric_limits<std::int32_t>::min() && *n <= std::numeric_limits<std::int32_t>::max())
          want = static_cast<std::int32_t>(*n);
      }
      check(fits::i4fitsmhv(lu, map, key, -77) == want, "i4fitsmhv");
    }
    float want_real = -7.5f;
    if (card && v.kind == ct::ValueKind::other) {
      if (const auto x = ct::real_value(v.text); x && std::isfinite(static_cast<float>(*x)))
        want_real = static_cast<float>(*x);
    }
    const float got = fits::r4fitsmhv(lu, map, key, -7.5f);
    check(got == want_real || (std::isnan(got) && std::isnan(want_real)), "r4fitsmhv");
  }
  // Cards by number: as they stand up to END, the default from END on.
  const auto& f4 = fits::fitsfacts_integer4[lu];
  const auto range = f4.header_records[static_cast<std::size_t>(map)];
  const std::int64_t slots = f4.state == fits::IndexState::ok && range.first >= 1
                                 ? std::max<std::int64_t>(range.count(), 1) * 36
                                 : 0;
  const std::int64_t top = std::min<std::int64_t>(static_cast<std::int64_t>(h.cards.size()) + 3, max_card_number);
  for (std::int64_t n = -1; n <= top; ++n) {
    std::string card(80, '#');
    fits::mhfitscrd(std::span<char>(card.data(), 80), lu, map, static_cast<std::int32_t>(n), "none");
    const bool listed = n >= 1 && n <= static_cast<std::int64_t>(h.cards.size()) && n <= slots;
    const bool at_end = n == static_cast<std::int64_t>(h.cards.size()) + 1 && h.ended;
    if (listed) {
      check(card == h.cards[static_cast<std::size_t>(n - 1)], "mhfitscrd gives card n", n);
    } else if (n < 1 || at_end || (!h.ended && n > static_cast<std::int64_t>(h.cards.size()))) {
      check(card == padded("none", 80), "mhfitscrd gives the default outside the header", n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at < size && at / 80 < max_cards; at += 80) {
    std::string card(text.substr(at, 80));
    card.resize(80, ' ');
    check_card(card);
  }
  check_card(text.substr(0, std::min<std::size_t>(size, 40)));  // a short card is padded

  // The input as a file of header records.
  Bytes file = as_bytes(data, size);
  file.resize((file.size() + 2879) / 2880 * 2880, std::byte{' '});
  begin_input();
  open_file(lu, file);
  no_stop("the index scan stopped the program", [] { fits::get_fits_info(lu); });
  const int count = fits::fitsfacts_integer4[lu].map_count;
  no_stop("a card reader stopped the program", [&] {
    for (int m = 0; m <= count; m = (m < 1 || m + 1 >= count) ? m + 1 : count) check_readers(file, m);
  });
  end_input();
  return 0;
}
