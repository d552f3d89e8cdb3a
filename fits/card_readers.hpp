// What one map's header says: the value of a keyword as a string, its
// comment, its value as an integer or a real number, and the n-th card.
//
// Every routine first checks its unit (11-20) and map (0 to the unit's map
// count): either outside its range stops the program with a fatal error
// naming the routine.  BITPIX (as a data format code) and NAXIS, NAXIS1-3
// are answered from the header index; every other keyword is looked up in
// the map's header records, read again at each call from the first header
// record to the END card (never past the map's last header record, and
// never past the end of the file).
//
// Keyword match: a card matches when its first characters equal the whole
// KEYWORD text the caller passes, trailing blanks included ("CDELT1" also
// matches CDELT10; pass the keyword blank-padded to 8 for an exact match).
// When several cards match, the last one decides.  A matching card whose
// value is not of the kind asked for gives a warning and the DEFAULT; a card
// without a value gives the DEFAULT silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/fixed_text.hpp"

namespace fits {

// VALUE := the string value of the last matching card (quotes removed, a
// doubled quote read as one quote, trailing blanks removed), blank-padded
// to value.size(); a string too long for VALUE, or a card without a string
// value, gives DEFAULT.  For the keyword "BITPIX" the map's data format code
// ("I1" .. "C16"), or DEFAULT when its BITPIX has none.
void chfitsmhv(std::span<char> value, int lu, int mapn, std::string_view keyword,
               std::string_view default_value);
template <std::size_t N>
void chfitsmhv(support::FixedText<N>& value, int lu, int mapn, std::string_view keyword,
               std::string_view default_value) {
  chfitsmhv(std::span<char>(value.data(), N), lu, mapn, keyword, default_value);
}

// The comment of the last matching card (the text after the "/" that
// follows its value), cut or blank-padded to `length`; DEFAULT (likewise
// padded) when that card has no comment.
std::string chfitsmhc(int lu, int mapn, std::string_view keyword, std::string_view default_value,
                      std::size_t length);

// The integer value of the last matching card, or DEFAULT.  NAXIS and
// NAXIS1-3 come from the index.
std::int32_t i4fitsmhv(int lu, int mapn, std::string_view keyword, std::int32_t default_value);

// The real value of the last matching card rounded to 32-bit floating
// point, or DEFAULT.  A value without a decimal point is a whole number.
float r4fitsmhv(int lu, int mapn, std::string_view keyword, float default_value);

// CARD := card n of the map's header, counted from card 1 of its first
// header record (control bytes as blanks), blank-padded to card.size().
// DEFAULT for n below 1, for a position past the header's last record, for
// the END card itself and when the record cannot be read; so a caller that
// lists cards 1, 2, 3, ... meets DEFAULT at the END card.
void mhfitscrd(std::span<char> card, int lu, int mapn, std::int32_t n,
               std::string_view default_value);
template <std::size_t N>
void mhfitscrd(support::FixedText<N>& card, int lu, int mapn, std::int32_t n,
               std::string_view default_value) {
  mhfitscrd(std::span<char>(card.data(), N), lu, mapn, n, default_value);
}

// Whether map `mapn` holds a compressed image: a binary table whose header
// says ZIMAGE = T.  False for a unit or map outside the index and for a
// header that cannot be read.  Nothing is reported.
bool is_compressed_image(int lu, int mapn);

}  // namespace fits
