// Tests 12 to 16 of the menu: list the headers of the FITS file open on a
// unit, or add, replace or blank one card of the header of map fits::mapn.
// A file whose primary header stands apart from its maps (extension form,
// with one extension or more) lists the primary header first, and map 0,
// the primary header, may be chosen for the edits; a plain image's primary
// header is its map.
//
// Cards are written only through the library's card writers.  Keywords that
// give a header or a table its structure (SIMPLE, BITPIX, NAXIS, TFIELDS,
// TFORMn...), in the header of a compressed image those that describe it
// (ZIMAGE, ZBITPIX, ZNAXISn...), CONTINUE, a text value for a keyword whose
// value is a number (BSCALE, BLANK, DATAMIN, CRVALn, WCSAXES, MJD-OBS...)
// and a BSCALE of 0 are refused with a message and asked again (see
// fits::user_card_refusal).  So are a keyword choice other than C and H
// (test 13), a text, value or comment holding a byte outside printable
// ASCII (tests 13 and 14: a header holds nothing else), a value longer than
// a card holds or a comment longer than the room the value leaves (test 14)
// and a keyword the header does not hold (test 16).  Cards are found by their upper-case keyword, also when they
// were written in small letters.  Test 15 refuses a map that is not an
// image before asking anything.
#pragma once

namespace fitstool {

// Each returns false when an error kept it from doing what was asked (a map
// not in the file or not an image, a card that could not be written).
bool print_headers(int lu);          // test 12
bool write_commentary_card(int lu);  // test 13: COMMENT or HISTORY
bool write_string_card(int lu);      // test 14
bool write_scaling_cards(int lu);    // test 15: BSCALE and BZERO
bool blank_card(int lu);             // test 16

}  // namespace fitstool
