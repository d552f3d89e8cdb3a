#include "fits/card_writers.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/checksums.hpp"
#include "fits/file_growth.hpp"
#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "fits/questions.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

constexpr int ok = 0;
constexpr int failed = 2;

// Which routine is writing: its name in messages.
struct Writer {
  std::string_view name;  // "WRFITSMHST" or "WRFITSMHV"
};
constexpr Writer string_writer{"WRFITSMHST"};
constexpr Writer value_writer{"WRFITSMHV"};

bool read_record(int lu, std::int64_t record, HeaderRecord& out) {
  if (read_header_record(lu, record, out)) {
    report_record_read_failure();
    return false;
  }
  return true;
}

std::int64_t card_offset(std::int64_t record, int slot) {
  return record_offset(record) +
         static_cast<std::int64_t>(slot - 1) * static_cast<std::int64_t>(card_length);
}

// The end of every edit of a map's header: its CHECKSUM and DATASUM no
// longer hold and go in the same rewrite (all but the card the edit wrote,
// at byte `written`), the file is written out and the rewrite committed; or
// on any failure undone and reported.
int finish_edit(FileRewrite& rewrite, std::error_code ec, int lu, int map_number,
                std::int64_t written) {
  if (!ec) ec = drop_checksums(rewrite, lu, map_number, written);
  if (!ec) ec = support::flush_unit(lu);
  if (ec) {
    const std::error_code restore = rewrite.rollback();
    recheck_checksums(lu, map_number);
    report_rewrite_failure(ec, restore);
    return failed;
  }
  rewrite.commit();
  recheck_checksums(lu, map_number);
  return ok;
}

int write_record(int lu, int map_number, std::int64_t record, const HeaderRecord& rec,
                 std::int64_t written) {
  FileRewrite rewrite(lu);
  std::error_code ec = rewrite.failure();
  if (!ec) ec = rewrite.write(record_offset(record), rec.span());
  return finish_edit(rewrite, ec, lu, map_number, written);
}

void check_range(const Writer& w, int lu, int map_number) {
  if (!valid_unit(lu)) support::fatal("LU out of range in " + std::string(w.name));
  if (map_number < 0 || map_number > fitsfacts_integer4[lu].map_count)
    support::fatal("MAP_NUMBER out of range in " + std::string(w.name));
}

// A file with a damaged header (one that runs into the next header without
// its END card) is not rewritten: where its headers and data end is a guess.
bool damaged_file(int lu) {
  if (!fitsfacts_logicals[lu].damaged) return false;
  support::error(-3, "The file has a damaged header; the card was not written");
  return true;
}

// Visits the cards of the map's header until `visit` returns true (stop),
// after the END card or after the header's last record.  Returns false
// (after the message) when a record could not be read.
template <class Visit>
bool scan_header(int lu, int map_number, Visit visit) {
  if (visit_header_cards(lu, fitsfacts_integer4[lu].header_records[map_number], visit)) {
    report_record_read_failure();
    return false;
  }
  return true;
}

// Moves the records of the index that lie after `last_header` (the last
// record of the header that grew) one record on.
void shift_index_after(int lu, std::int64_t first_header, std::int64_t last_header) {
  UnitIntegers& ix = fitsfacts_integer4[lu];
  ix.record_count += 1;
  const int maps = std::clamp(ix.map_count, 0, max_maps);
  for (int m = 0; m <= maps; ++m) {
    RecordRange& h = ix.header_records[m];
    if (h.first == first_header && h.last == last_header) {
      h.last += 1;
      ix.header_card_count[m] += 1;
    } else if (h.first > last_header) {
      h.first += 1;
      h.last += 1;
    }
    RecordRange& d = ix.data_records[m];
    if (d.first > last_header) {
      d.first += 1;
      d.last += 1;
    }
  }
}

// Appends `card` in front of the map's END card (or after the last card of
// a header being built), growing the header by a record when it is full.
int append_card(int lu, int map_number, const std::string& card) {
  UnitIntegers& ix = fitsfacts_integer4[lu];
  const RecordRange header = ix.header_records[map_number];
  const std::int64_t n = ix.header_card_count[map_number];
  HeaderRecord rec;
  if (n > 0 && n % static_cast<std::int64_t>(cards_per_record) == 0) {
    // The END card is card 36 of the last record: the header grows.
    if (!read_record(lu, header.last, rec)) return failed;
    constexpr int last_slot = static_cast<int>(cards_per_record);
    const std::string end(rec.card(last_slot));
    rec.set_card(last_slot, card);
    HeaderRecord next;
    next.set_card(1, end);

    FileRewrite rewrite(lu);
    const std::int64_t size = rewrite.original_size();
    const std::int64_t after = record_offset(header.last + 1);
    std::error_code ec = rewrite.failure();
    if (!ec) ec = rewrite.extend_to(std::max(size, after) + record_bytes);
    if (!ec && size > after) ec = rewrite.move(after, size - after, after + record_bytes);
    if (!ec) ec = rewrite.write(record_offset(header.last), rec.span());
    if (!ec) ec = rewrite.write(after, next.span());
    if (finish_edit(rewrite, ec, lu, map_number, card_offset(header.last, last_slot)) != ok)
      return failed;
    shift_index_after(lu, header.first, header.last);
    return ok;
  }

  const int r = static_cast<int>(n % static_cast<std::int64_t>(cards_per_record));
  if (!read_record(lu, header.last, rec)) return failed;
  int slot = r + 1;
  if (r >= 1 && card_text::is_end(rec.card(r))) {
    const std::string end(rec.card(r));
    rec.set_card(r, card);
    rec.set_card(r + 1, end);
    slot = r;
  } else {
    rec.set_card(r + 1, card);
  }
  if (write_record(lu, map_number, header.last, rec, card_offset(header.last, slot)) != ok)
    return failed;
  ix.header_card_count[map_number] += 1;
  // A plain image's primary header is map 0 and map 1 at once.
  for (int m = 0; m <= std::clamp(ix.map_count, 0, max_maps); ++m)
    if (m != map_number && ix.header_records[m].first == header.first &&
        ix.header_records[m].last == header.last && ix.header_card_count[m] == n)
      ix.header_card_count[m] += 1;
  return ok;
}

// The header records that an edit changes, in file order.
class RecordEdits {
 public:
  // The copy of `rec` (record `record` of the file) that the edit changes.
  HeaderRecord& at(std::int64_t record, const HeaderRecord& rec) {
    if (edits_.empty() || edits_.back().record != record) edits_.push_back({record, rec});
    return edits_.back().rec;
  }
  bool empty() const { return edits_.empty(); }

  // Writes every changed record of map `map_number`'s header in one
  // rewrite: all of them or none.  `written` is where the edited card
  // starts.
  int write(int lu, int map_number, std::int64_t written) const {
    FileRewrite rewrite(lu);
    std::error_code ec = rewrite.failure();
    for (const auto& e : edits_)
      if (!ec) ec = rewrite.write(record_offset(e.record), e.rec.span());
    return finish_edit(rewrite, ec, lu, map_number, written);
  }

 private:
  struct Edit {
    std::int64_t record;
    HeaderRecord rec;
  };
  std::vector<Edit> edits_;
};

// Overwrites the `occurrence`-th card (from 1) whose keyword is `key`.  A
// long string value continued on CONTINUE cards loses its continuation
// too: those cards are blanked, so that no part of the old value is read
// as part of the new one.  Returns ok when done or when there is no such
// card (`found` tells).
int replace_card(int lu, int map_number, const std::string& key, const std::string& card,
                 std::int64_t occurrence, bool& found) {
  found = false;
  std::int64_t seen = 0;
  bool continued = false;  // the card before was replaced and its value goes on
  std::int64_t written = -1;
  RecordEdits edits;
  const bool read = scan_header(lu, map_number, [&](const CardPlace& place,
                                                    std::string_view text,
                                                    const HeaderRecord& rec) {
    if (found) {
      if (!continued || !card_text::keyword_is(text, "CONTINUE")) return true;
      continued = card_text::string_continues(text);
      edits.at(place.record, rec).set_card(place.slot, blank_card());
      return false;
    }
    if (!card_text::keyword_names(text, key) || ++seen != occurrence) return false;
    found = true;
    continued = card_text::string_continues(text);
    edits.at(place.record, rec).set_card(place.slot, card);
    written = card_offset(place.record, place.slot);
    return false;
  });
  if (!read) return failed;
  if (edits.empty()) return ok;
  return edits.write(lu, map_number, written);
}

std::int64_t count_cards(int lu, int map_number, const std::string& key, bool& read) {
  std::int64_t count = 0;
  read = scan_header(lu, map_number,
                     [&](const CardPlace&, std::string_view card, const HeaderRecord&) {
                       if (card_text::keyword_names(card, key)) ++count;
                       return false;
                     });
  return count;
}

// Whether `value` is written as 0 in the value form.
bool written_as_zero(double value, ValueForm form) {
  switch (form) {
    case ValueForm::logical:
    case ValueForm::int16:
    case ValueForm::int32:
      return support::nint<std::int64_t>(value) == 0;
    case ValueForm::real32:
      return static_cast<float>(value) == 0.0f;
    case ValueForm::real64:
      return value == 0.0;
  }
  return false;
}

}  // namespace

int wrfitsmhst(int lu, int map_number, std::string_view keyword, std::string_view string,
               std::string_view format, std::string_view comment, int duplicate) {
  const Writer& w = string_writer;
  check_range(w, lu, map_number);
  if (damaged_file(lu)) return failed;
  const bool blank = support::equal_padded(format, "X");
  const auto key = fits_keyword(keyword);
  if (!key && !(blank && support::trim_right(keyword).empty())) {
    support::error(-3, "Invalid keyword in WRFITSMHST");
    return failed;
  }
  const std::string match = key.value_or("");
  std::string card;
  if (support::equal_padded(format, "C") && is_commentary_keyword(match))
    card = commentary_card(match, string);
  else if (support::equal_padded(format, "C"))
    card = string_card(match, string, comment);
  else if (blank)
    card = blank_card();
  else {
    support::error(-1, "Wrong format in WRFITSMHST");
    return failed;
  }

  if (duplicate != 0) return append_card(lu, map_number, card);

  bool read = false;
  const std::int64_t count = count_cards(lu, map_number, match, read);
  if (!read) return failed;
  if (count == 0) return blank ? ok : append_card(lu, map_number, card);
  std::int32_t occurrence = 1;
  if (count > 1) {
    support::message("The keyword " + std::string(keyword) + " occurs " +
                     support::format_i(count, 4) + " times.");
    // Only a card that is there can be overwritten: any other answer is
    // refused and asked again.
    const auto cards = static_cast<std::int32_t>(
        std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
    occurrence = ask_number("OCCURENCE=", "Which occurence do you wish to overwrite?", 1, true, 1,
                            cards, "occurrence");
  }
  bool found = false;
  return replace_card(lu, map_number, match, card, occurrence, found);
}

std::int64_t count_keyword_cards(int lu, int map_number, std::string_view keyword) {
  if (!valid_unit(lu) || map_number < 0 || map_number > fitsfacts_integer4[lu].map_count)
    return -1;
  const auto key = fits_keyword(keyword);
  if (!key) return 0;
  bool read = false;
  const std::int64_t count = count_cards(lu, map_number, *key, read);
  return read ? count : -1;
}

int wrfitsmhv(int lu, int map_number, std::string_view keyword, double value,
              std::string_view format, std::string_view comment, int duplicate) {
  const Writer& w = value_writer;
  check_range(w, lu, map_number);
  if (damaged_file(lu)) return failed;
  const auto key = fits_keyword(keyword);
  if (!key) {
    support::error(-3, "Invalid keyword in WRFITSMHV");
    return failed;
  }
  std::string card;
  if (*key == "END") {
    card = end_card();
  } else {
    // A card without a value would leave the header invalid: an unknown
    // format writes nothing.
    const auto form = value_form(format);
    if (!form) {
      support::error(-3, "Wrong format in WRFITSMHV");
      return failed;
    }
    const auto field = value_field(value, *form);
    if (!field) {
      support::error(-3, "Value cannot be written as a FITS number in WRFITSMHV");
      return failed;
    }
    if (*key == "BSCALE" && written_as_zero(value, *form)) {
      support::error(-3, "BSCALE of 0 is not allowed in WRFITSMHV");
      return failed;
    }
    card = value_card(*key, *field, comment);
  }

  if (duplicate == 0) {
    bool found = false;
    if (replace_card(lu, map_number, *key, card, 1, found) != ok) return failed;
    if (found) return ok;
  }
  return append_card(lu, map_number, card);
}

}  // namespace fits
