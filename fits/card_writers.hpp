// Writing one header card into the header of one map of an open FITS unit,
// directly in the file.
//
// `wrfitsmhst` writes string cards (format "C"), COMMENT and HISTORY cards
// and blank cards (format "X"); `wrfitsmhv` writes value cards (formats
// "L", "I2", "I4", "R4", "R8") and, for the keyword END, the END card.
// DUPLICATE 0 replaces the card of the same keyword (and adds it when there
// is none); any other value adds the card in front of END.  A header whose
// last record is full grows by one record: the file is extended first and
// every later record moved one record on, and any failure leaves the file
// byte-identical to before.  The header index is kept current.
//
// A card that cannot be written as a valid FITS card (a keyword with other
// characters than A-Z, 0-9, '-' and '_', an unknown format, a value that is
// no FITS number, BSCALE 0) is reported and nothing is written.
//
// Cards are found by their keyword in columns 1-8, a card written in small
// letters by its upper-case name too (it is rewritten in capitals).  When
// the keyword of a card to replace occurs more than once, "OCCURENCE="
// asks which one until the answer is one of the cards.
//
// Both return 0 on success and 2 when the file could not be changed (the
// failure has been reported through `error`); callers may ignore it.
#pragma once

#include <cstdint>
#include <string_view>

namespace fits {

int wrfitsmhst(int lu, int map_number, std::string_view keyword, std::string_view string,
               std::string_view format, std::string_view comment, int duplicate);

int wrfitsmhv(int lu, int map_number, std::string_view keyword, double value,
              std::string_view format, std::string_view comment, int duplicate);

// How many cards of the header of map `map_number` have the keyword
// `keyword` (matched as the writers match it); 0 for an invalid keyword,
// -1 (after a message) when a header record could not be read or the unit
// or map is not one of the index.
std::int64_t count_keyword_cards(int lu, int map_number, std::string_view keyword);

}  // namespace fits
