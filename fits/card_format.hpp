// Header cards as the library writes them: 80 columns, built in memory
// without any file access.
//
//   columns 1-8   keyword (upper case, FITS keyword characters only)
//   column  9-10  "= " on value and string cards
//   columns 11-30 value field: logical in column 30, integers right-aligned,
//                 reals in exponent form (R4: columns 16-30, 7 decimals;
//                 R8: columns 11-30, 13 decimals)
//   columns 31-33 " / " and the comment from column 34
//
// String values are quoted from column 11 with the closing quote in column
// 20, 30, 40, 50, 60 or 80 by the length of the text; quotes inside the
// text are doubled.  COMMENT and HISTORY cards carry 72 characters of text
// from column 9.  Every text byte outside 32-126 is written as a blank.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fits/card_parse.hpp"

namespace fits {

// The keyword as it goes into columns 1-8: the first 8 characters of
// `keyword`, NULs taken as blanks, trailing blanks removed, upper case.
// nullopt when the result is empty or holds a character other than A-Z,
// 0-9, '-' and '_' (an embedded blank included).
std::optional<std::string> fits_keyword(std::string_view keyword);

// Whether `keyword` (normalised as above) names one of the cards that give
// a header its structure: whose change or removal leaves the data
// unreadable or the header invalid.
//   every header: SIMPLE, XTENSION, BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT,
//                 GROUPS, END, EXTEND
//   tables:       TFIELDS, TFORMn, TBCOLn, TDIMn, THEAP (the fields' count,
//                 formats, positions, shapes and the heap's place)
// TTYPEn, TUNITn and the other column keywords name or describe a field
// without moving it, and stay open to users.  An invalid keyword is not
// structural (fits_keyword refuses it anyway).
bool is_structural_keyword(std::string_view keyword);

// Whether the FITS standard defines the value of `keyword` as a number:
// BSCALE, BZERO, BLANK, DATAMIN, DATAMAX, EPOCH, RESTFREQ, EXTVER,
// EXTLEVEL; the times MJD-OBS, MJD-AVG, MJD-BEG, MJD-END, MJDREF(I/F),
// JDREF(I/F), TSTART, TSTOP, TIMEOFFS, TIMSYER, TIMRDER, TIMEDEL,
// TIMEPIXR, XPOSURE, TELAPSE; the observer's place OBSGEO-X/Y/Z/B/L/H;
// WCSAXES, EQUINOX, LONPOLE, LATPOLE, RESTFRQ, RESTWAV, VELOSYS, ZSOURCE,
// VELANGL, also with an alternate description letter (EQUINOXA); CRPIXn,
// CRVALn, CDELTn, CROTAn, CRDERn, CSYERn (also CRPIX1A); TSCALn, TZEROn,
// TNULLn, TLMINn, TLMAXn, TDMINn, TDMAXn; CDi_j, PCi_j, PVi_m (also with
// the letter).
bool is_numeric_keyword(std::string_view keyword);

// Whether `keyword` is one of those that describe a compressed image in
// the binary table that holds it (ZIMAGE = T): ZIMAGE, ZBITPIX, ZNAXIS,
// ZNAXISn, ZTILEn, ZCMPTYPE, ZNAMEn, ZVALn, ZMASKCMP, ZQUANTIZ, ZDITHER0,
// the kept primary or extension cards ZSIMPLE, ZTENSION, ZEXTEND,
// ZBLOCKED, ZPCOUNT, ZGCOUNT, and ZBLANK, ZSCALE, ZZERO.
bool is_compressed_image_keyword(std::string_view keyword);

// Why a user may not write (with a text value when `text_value`) or blank
// the card `keyword`, as a message; nothing when the edit is allowed.  A
// structural keyword is refused, so is CONTINUE (it only carries on the
// long text value of the card before it), in the header of a compressed
// image a keyword that describes it, and, for a text value, a keyword
// whose value is a number.  `keyword` must be valid (fits_keyword).
std::optional<std::string> user_card_refusal(std::string_view keyword, bool text_value,
                                             bool compressed_image = false);

// Whether a user may write, replace or blank the card `keyword`: a valid
// keyword that is not structural.
bool is_user_keyword(std::string_view keyword);

// `text` with every byte outside 32-126 replaced by a blank.
std::string printable_text(std::string_view text);

// Whether every byte of `text` lies in 32-126, printable ASCII: a card then
// holds the text as it stands.
bool is_printable_text(std::string_view text) noexcept;

// The value forms of value cards.
enum class ValueForm { logical, int16, int32, real32, real64 };

// "L", "I2", "I4", "R4", "R8" (compared blank-padded); nullopt otherwise.
std::optional<ValueForm> value_form(std::string_view format);

// The 20 columns 11-30 of a value card.  Integers are the nearest integer
// of `value` (halves away from zero), limited to the range of the form;
// logicals are T when that integer is not 0.  nullopt when the value
// cannot be written as a FITS number: not finite, or beyond the 32-bit
// floating-point range for R4.
std::optional<std::string> value_field(double value, ValueForm form);

// The real number `value` in exponent form 0.ddd...E+ee with `decimals`
// digits after the point, right-aligned in `width` columns; a three-digit
// exponent is written as E+eee (the leading zero dropped when needed).
// nullopt when it does not fit.
std::optional<std::string> exponent_field(double value, int width, int decimals);

// A value card: keyword (already normalised) in 1-8, "= ", the 20-column
// field, " / " and the comment (cut to 47 characters) from column 34.
std::string value_card(std::string_view keyword, std::string_view field,
                       std::string_view comment);

// A string card for `text` (trailing blanks not significant).  A text that
// already is a quoted FITS string of at most 20 columns is placed as it
// stands in columns 11-30.
std::string string_card(std::string_view keyword, std::string_view text,
                        std::string_view comment);

// What a string card for `text` holds of it: whether the whole text
// (trailing blanks not significant, each quote written twice) fits in the
// 68 columns a value may take, and how many characters of a comment fit
// after it (47 for a value closed by column 30, none for one closed in
// column 80).
struct StringRoom {
  bool whole = true;
  std::size_t comment_columns = 0;
};
StringRoom string_card_room(std::string_view text);

// A COMMENT or HISTORY card: the keyword in 1-8 and 72 characters of text
// from column 9.
std::string commentary_card(std::string_view keyword, std::string_view text);

// Whether `keyword` (normalised) is COMMENT or HISTORY.
bool is_commentary_keyword(std::string_view keyword);

// "END" and 77 blanks.
std::string end_card();

// 80 blanks.
std::string blank_card();

}  // namespace fits
