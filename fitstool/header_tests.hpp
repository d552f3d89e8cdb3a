// Tests 12 to 16 of the menu: list the headers of the FITS file open on a
// unit, or add, replace or blank one card of the header of map fits::mapn.
//
// Cards are written only through the library's card writers.  Keywords that
// give a header or a table its structure (SIMPLE, BITPIX, NAXIS, TFIELDS,
// TFORMn...), CONTINUE, a text value for a keyword whose value is a number
// (BSCALE, BLANK, DATAMIN, CRVALn...) and a BSCALE of 0 are refused with a
// message and asked again (see fits::user_card_refusal).  Test 15 refuses a
// map that is not an image before asking anything.
#pragma once

namespace fitstool {

void print_headers(int lu);          // test 12
void write_commentary_card(int lu);  // test 13: COMMENT or HISTORY
void write_string_card(int lu);      // test 14
void write_scaling_cards(int lu);    // test 15: BSCALE and BZERO
void blank_card(int lu);             // test 16

}  // namespace fitstool
