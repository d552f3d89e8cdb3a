// Whole 2880-byte records of a connected FITS unit, read by their number,
// and the one reader of header cards: a header record as 36 cards, the
// cards of a map's header, and one walk over the cards of a run of header
// records that every routine reading cards uses.
//
// Cards are numbered as the index numbers them: slot 1-36 within a record,
// and card n of a header counted from card 1 of its first record
// (n = 36 * (record - first record) + slot).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fits/card_parse.hpp"
#include "fits/index.hpp"

namespace fits {

using RecordBuffer = std::array<std::byte, static_cast<std::size_t>(record_bytes)>;

// Reads record `record` (counted from 1) of unit `lu` into `out`.  A final
// record that the file holds only in part is completed with zero bytes.  A
// record wholly beyond the end of the file, or a failed read, is an error
// (std::errc::io_error at the end of the file); `out` is then unchanged.
std::error_code read_fits_record(int lu, std::int64_t record, RecordBuffer& out);

// Records in the file of unit `lu`: its size in bytes divided by 2880,
// rounded up (a final partial record counts).
std::error_code fits_record_count(int lu, std::int64_t& count);

// The message of a header record that could not be read (level -3).
void report_record_read_failure();

// One header record in memory: 36 cards of 80 bytes, slots 1-36.  A new
// record is all blanks.
class HeaderRecord {
 public:
  HeaderRecord() { bytes_.fill(std::byte{' '}); }

  // The card's 80 bytes as they stand (control bytes included).
  std::string_view card(int slot) const noexcept {
    return {reinterpret_cast<const char*>(bytes_.data()) + offset(slot), card_length};
  }
  // Card `slot` := `card`, cut or blank-padded to 80 characters.
  void set_card(int slot, std::string_view card) noexcept;

  RecordBuffer& bytes() noexcept { return bytes_; }
  std::span<const std::byte> span() const noexcept { return bytes_; }

 private:
  static std::size_t offset(int slot) noexcept {
    return static_cast<std::size_t>(slot - 1) * card_length;
  }
  RecordBuffer bytes_;
};

std::error_code read_header_record(int lu, std::int64_t record, HeaderRecord& out);

// Where a card stands.
struct CardPlace {
  std::int64_t record = 0;  // the record holding it
  int slot = 0;             // 1-36 within that record
  std::int64_t number = 0;  // from card 1 of the first record walked
};

// Walks the cards of records `records.first` .. `records.last` in order,
// calling visit(place, card, record) for each (the card's 80 bytes as they
// stand; `record` is the whole record holding it, which the visitor may
// keep).  The walk ends after the END card, when visit returns true, or
// after the last record.  A record that cannot be read ends it with that
// error (nothing is reported).
template <class Visit>
std::error_code visit_header_cards(int lu, RecordRange records, Visit&& visit) {
  HeaderRecord rec;
  for (std::int64_t r = records.first; r <= records.last; ++r) {
    if (auto ec = read_header_record(lu, r, rec)) return ec;
    for (int slot = 1; slot <= static_cast<int>(cards_per_record); ++slot) {
      const CardPlace place{r, slot,
                            static_cast<std::int64_t>(cards_per_record) * (r - records.first) + slot};
      const std::string_view card = rec.card(slot);
      if (visit(place, card, rec)) return {};
      if (card_text::is_end(card)) return {};
    }
  }
  return {};
}

// The cards of one map's header from its first card to its END card (the
// END card included; 80 bytes each, as they stand).
struct HeaderCards {
  std::vector<std::string> cards;
  bool ended = false;  // the END card was found within the header's records
};

// Reads the header of map `map` of unit `lu` as the index places it.  An
// unindexed unit or a map outside the file is std::errc::invalid_argument;
// a record that cannot be read is that error (nothing is reported).
std::error_code read_header_cards(int lu, int map, HeaderCards& out);

}  // namespace fits
