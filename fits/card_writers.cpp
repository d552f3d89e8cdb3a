#include "fits/card_writers.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/file_growth.hpp"
#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

constexpr int ok = 0;
constexpr int failed = 2;

// One 2880-byte header record in memory.
class Record {
 public:
  Record() { bytes_.fill(std::byte{' '}); }
  std::string_view card(std::size_t slot) const {  // slot 1..36
    return {reinterpret_cast<const char*>(bytes_.data()) + (slot - 1) * card_length, card_length};
  }
  void set_card(std::size_t slot, std::string_view card) {
    const std::string padded = support::padded(card, card_length);
    std::memcpy(bytes_.data() + (slot - 1) * card_length, padded.data(), card_length);
  }
  RecordBuffer& bytes() { return bytes_; }
  std::span<const std::byte> span() const { return bytes_; }

 private:
  RecordBuffer bytes_;
};

// Which routine is writing: its name in messages.
struct Writer {
  std::string_view name;  // "WRFITSMHST" or "WRFITSMHV"
};
constexpr Writer string_writer{"WRFITSMHST"};
constexpr Writer value_writer{"WRFITSMHV"};

bool read_record(int lu, std::int64_t record, Record& out) {
  if (read_fits_record(lu, record, out.bytes())) {
    support::error(-3, "Error in reading physical record");
    return false;
  }
  return true;
}

int write_record(int lu, std::int64_t record, const Record& rec) {
  FileRewrite rewrite(lu);
  if (auto ec = rewrite.write(record_offset(record), rec.span())) {
    report_rewrite_failure(ec, rewrite.rollback());
    return failed;
  }
  rewrite.commit();
  return ok;
}

void check_range(const Writer& w, int lu, int map_number) {
  if (!valid_unit(lu)) support::error(-4, "LU out of range in " + std::string(w.name));
  if (map_number < 0 || map_number > fitsfacts_integer4[lu].map_count)
    support::error(-4, "MAP_NUMBER out of range in " + std::string(w.name));
}

// A file with a damaged header (one that runs into the next header without
// its END card) is not rewritten: where its headers and data end is a guess.
bool damaged_file(int lu) {
  if (!fitsfacts_logicals[lu].damaged) return false;
  support::error(-3, "The file has a damaged header; the card was not written");
  return true;
}

// Visits the cards of the map's header, record by record, until `visit`
// returns true (stop) or the END card or the header's last record is passed.
// Returns false when a record could not be read.
template <class Visit>
bool scan_header(int lu, int map_number, Visit visit) {
  const RecordRange range = fitsfacts_integer4[lu].header_records[map_number];
  Record rec;
  for (std::int64_t r = range.first; r <= range.last; ++r) {
    if (!read_record(lu, r, rec)) return false;
    for (std::size_t slot = 1; slot <= cards_per_record; ++slot) {
      const std::string_view card = rec.card(slot);
      if (visit(r, slot, rec)) return true;
      if (card_text::is_end(card)) return true;
    }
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
  Record rec;
  if (n > 0 && n % static_cast<std::int64_t>(cards_per_record) == 0) {
    // The END card is card 36 of the last record: the header grows.
    if (!read_record(lu, header.last, rec)) return failed;
    const std::string end(rec.card(cards_per_record));
    rec.set_card(cards_per_record, card);
    Record next;
    next.set_card(1, end);

    FileRewrite rewrite(lu);
    const std::int64_t size = rewrite.original_size();
    const std::int64_t after = record_offset(header.last + 1);
    std::error_code ec = rewrite.failure();
    if (!ec) ec = rewrite.extend_to(std::max(size, after) + record_bytes);
    if (!ec && size > after) ec = rewrite.move(after, size - after, after + record_bytes);
    if (!ec) ec = rewrite.write(record_offset(header.last), rec.span());
    if (!ec) ec = rewrite.write(after, next.span());
    if (!ec) ec = support::flush_unit(lu);
    if (ec) {
      report_rewrite_failure(ec, rewrite.rollback());
      return failed;
    }
    rewrite.commit();
    shift_index_after(lu, header.first, header.last);
    return ok;
  }

  const std::int64_t r = n % static_cast<std::int64_t>(cards_per_record);
  if (!read_record(lu, header.last, rec)) return failed;
  if (r >= 1 && card_text::is_end(rec.card(static_cast<std::size_t>(r)))) {
    const std::string end(rec.card(static_cast<std::size_t>(r)));
    rec.set_card(static_cast<std::size_t>(r), card);
    rec.set_card(static_cast<std::size_t>(r) + 1, end);
  } else {
    rec.set_card(static_cast<std::size_t>(r) + 1, card);
  }
  if (write_record(lu, header.last, rec) != ok) return failed;
  ix.header_card_count[map_number] += 1;
  // A plain image's primary header is map 0 and map 1 at once.
  for (int m = 0; m <= std::clamp(ix.map_count, 0, max_maps); ++m)
    if (m != map_number && ix.header_records[m].first == header.first &&
        ix.header_records[m].last == header.last && ix.header_card_count[m] == n)
      ix.header_card_count[m] += 1;
  return ok;
}

// Overwrites the `occurrence`-th card (from 1) whose keyword is `key`.
// Returns ok when done or when there is no such card (`found` tells).
int replace_card(int lu, int map_number, const std::string& key, const std::string& card,
                 std::int64_t occurrence, bool& found) {
  found = false;
  std::int64_t seen = 0;
  std::int64_t record = 0;
  Record hit;
  std::size_t hit_slot = 0;
  const bool read = scan_header(lu, map_number, [&](std::int64_t r, std::size_t slot, Record& rec) {
    if (!card_text::keyword_is(rec.card(slot), key)) return false;
    if (++seen != occurrence) return false;
    record = r;
    hit = rec;
    hit_slot = slot;
    return true;
  });
  if (!read) return failed;
  if (hit_slot == 0) return ok;
  found = true;
  hit.set_card(hit_slot, card);
  return write_record(lu, record, hit);
}

std::int64_t count_cards(int lu, int map_number, const std::string& key, bool& read) {
  std::int64_t count = 0;
  read = scan_header(lu, map_number, [&](std::int64_t, std::size_t slot, Record& rec) {
    if (card_text::keyword_is(rec.card(slot), key)) ++count;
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
    support::usrinp(std::span<std::int32_t>(&occurrence, 1), 0, "OCCURENCE=",
                    "Which occurence do you wish to overwrite?");
  }
  bool found = false;
  return replace_card(lu, map_number, match, card, occurrence, found);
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
