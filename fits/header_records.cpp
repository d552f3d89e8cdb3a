/*
 * Reads whole FITS records by number and builds header cards on them: read_fits_record underlies
 * read_header_record, which visit_header_cards uses to walk the records the index gives a map, and
 * read_header_cards collects that walk's cards. Errors are returned unreported;
 * report_record_read_failure gives callers the message.
 */
#include "fits/header_records.hpp"

#include <algorithm>
#include <cstring>

#include "fits/index.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace fits {

std::error_code read_fits_record(int lu, std::int64_t record, RecordBuffer& out) {
  if (record < 1) return std::make_error_code(std::errc::invalid_argument);
  const std::int64_t offset = record_offset(record);
  std::int64_t size = 0;
  if (auto ec = support::unit_size(lu, size)) return ec;
  if (offset >= size) return std::make_error_code(std::errc::io_error);
  // Only the bytes the file holds are read: in a 3000-byte file, record 2 reads 120 bytes and the
  // other 2760 become zeros.
  const auto available = static_cast<std::size_t>(std::min<std::int64_t>(record_bytes, size - offset));
  RecordBuffer tmp;
  // Reading into a temporary leaves `out` unchanged when the read fails.
  if (auto ec = support::read_at(lu, offset, std::span<std::byte>(tmp.data(), available))) return ec;
  std::fill(tmp.begin() + static_cast<std::ptrdiff_t>(available), tmp.end(), std::byte{0});
  out = tmp;
  return {};
}

std::error_code fits_record_count(int lu, std::int64_t& count) {
  std::int64_t size = 0;
  if (auto ec = support::unit_size(lu, size)) return ec;
  // Rounds up: 2881 bytes give 2 records.
  count = (size + record_bytes - 1) / record_bytes;
  return {};
}

void report_record_read_failure() { support::error(-3, "Error in reading physical record"); }

void HeaderRecord::set_card(int slot, std::string_view card) noexcept {
  const std::size_t n = std::min(card.size(), card_length);
  std::byte* at = bytes_.data() + offset(slot);
  std::memcpy(at, card.data(), n);
  std::fill(at + n, at + card_length, std::byte{' '});
}

std::error_code read_header_record(int lu, std::int64_t record, HeaderRecord& out) {
  return read_fits_record(lu, record, out.bytes());
}

std::error_code read_header_cards(int lu, int map, HeaderCards& out) {
  out = {};
  if (!valid_unit(lu)) return std::make_error_code(std::errc::invalid_argument);
  const auto& f4 = fitsfacts_integer4[lu];
  // Map 0, the primary header, is accepted as well.
  if (f4.state != IndexState::ok || map < 0 || map > f4.map_count)
    return std::make_error_code(std::errc::invalid_argument);
  return visit_header_cards(lu, f4.header_records[static_cast<std::size_t>(map)],
                            [&](const CardPlace&, std::string_view card, const HeaderRecord&) {
                              out.cards.emplace_back(card);
                              // Set on every card; the walk stops after END, so it stays true only
                              // when END was the last card read.
                              out.ended = card_text::is_end(card);
                              return false;
                            });
}

}  // namespace fits
