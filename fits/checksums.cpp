/*
 * Finds a map's CHECKSUM and DATASUM cards through the index and the header card visitor, blanks
 * them through a caller's FileRewrite, and notes in the unit's logicals whether a header still
 * holds any. drop_checksums only reads and writes; the index flag is set by recheck_checksums,
 * which must run after the rewrite is committed or rolled back. drop_checksums_before_pixels joins
 * the two for the pixel writers and runs its own rewrite.
 */
#include "fits/checksums.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

// Byte where a card starts in the file: slots count from 1, so slot 1 begins at the record's own
// offset and slot 3 two card lengths later.
std::int64_t card_offset(const CardPlace& place) {
  return record_offset(place.record) +
         static_cast<std::int64_t>(place.slot - 1) * static_cast<std::int64_t>(card_length);
}

// The header records of map `map`, or nothing when the unit is not indexed
// or the map lies outside it.
std::optional<RecordRange> header_of(int lu, int map) {
  // The map is checked against the array bound before header_records is indexed, then against the
  // unit's map count.
  if (!valid_unit(lu) || map < 0 || map >= map_slots) return std::nullopt;
  const UnitIntegers& ix = fitsfacts_integer4[lu];
  if (ix.state != IndexState::ok || map > ix.map_count) return std::nullopt;
  return ix.header_records[map];
}

}  // namespace

std::error_code drop_checksums(FileRewrite& rewrite, int lu, int map, std::int64_t keep) {
  const auto header = header_of(lu, map);
  if (!header) return {};
  std::vector<std::int64_t> at;
  if (auto ec = visit_header_cards(lu, *header,
                                   [&](const CardPlace& place, std::string_view card,
                                       const HeaderRecord&) {
                                     // The card at `keep` is spared; the default of -1 matches no
                                     // card's offset.
                                     if (card_text::is_checksum_card(card) &&
                                         card_offset(place) != keep)
                                       at.push_back(card_offset(place));
                                     // Returning false keeps the visit going, so every card of the
                                     // header is seen; writes wait until the visit has finished.
                                     return false;
                                   }))
    return ec;
  const std::string blank = blank_card();
  // The first failed write ends the loop; blanks already written stay in the rewrite for the
  // caller to undo.
  for (const std::int64_t offset : at)
    if (auto ec = rewrite.write(offset, blank)) return ec;
  return {};
}

void recheck_checksums(int lu, int map) {
  const auto header = header_of(lu, map);
  if (!header) return;
  bool found = false;
  // A header that cannot be read is taken to hold them: the pixel writers
  // then look again rather than leave a stale sum behind.
  if (visit_header_cards(lu, *header, [&](const CardPlace&, std::string_view card,
                                         const HeaderRecord&) {
        // Returning true stops at the first checksum card, so `found` is true only when one was
        // met.
        found = card_text::is_checksum_card(card);
        return found;
      }))
    found = true;
  UnitIntegers& ix = fitsfacts_integer4[lu];
  // Maps whose header starts at the same record share that header, so each gets the same flag; m
  // is also kept within max_maps.
  for (int m = 0; m <= std::min(ix.map_count, max_maps); ++m)
    if (ix.header_records[m].first == header->first) fitsfacts_logicals[lu].checksums[m] = found;
}

bool drop_checksums_before_pixels(std::string_view routine, int lu, int map) {
  // No checksum noted for this map: no rewrite is opened.
  if (!fitsfacts_logicals[lu].checksums[map]) return true;
  std::error_code ec;
  std::error_code restore;
  {
    FileRewrite rewrite(lu);
    rewrite.leave_signals_to_caller();
    ec = rewrite.failure();
    if (!ec) ec = drop_checksums(rewrite, lu, map);
    // Flushing before commit lets an error that only shows on flush still roll the edit back.
    if (!ec) ec = support::flush_unit(lu);
    if (ec)
      restore = rewrite.rollback();
    else
      rewrite.commit();
  }
  // Runs after the rewrite's scope has closed, on success and on failure, so the flag matches the
  // file either way.
  recheck_checksums(lu, map);
  if (!ec) return true;
  // Said as the pixel routines say their failures.
  support::error(-3, "Cannot drop the CHECKSUM and DATASUM cards of map " + std::to_string(map) +
                         " on unit " + std::to_string(lu) + ": " + ec.message() +
                         (restore ? "; the file could not be restored: " + restore.message()
                                  : "; no pixel was written") +
                         " in " + std::string(routine));
  return false;
}

}  // namespace fits
