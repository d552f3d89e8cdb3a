// Header cards as the writers lay them out, column by column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "tests/fits/write_test_support.hpp"

namespace {

using namespace fits;
using fixture::raw_card;

std::string card_of(std::string_view keyword, double value, std::string_view format,
                    std::string_view comment) {
  // value_field gives an empty optional for a value that is no FITS number, such as NaN, infinity,
  // or a value beyond the 32-bit range for R4 (see RefuseWhatIsNoFitsNumber).
  const auto field = value_field(value, *value_form(format));
  return field ? value_card(*fits_keyword(keyword), *field, comment) : "<none>";
}

// One row of the table below. name becomes the suffix of the generated case name through the
// lambda that closes INSTANTIATE_TEST_SUITE_P.
struct ValueCase {
  const char* name;
  const char* keyword;
  double value;
  const char* format;
  const char* comment;
  // The test passes this through raw_card before comparing, so the row can leave the padding to
  // column 80 out.
  const char* expected;  // the card without its trailing blanks
};

class ValueCards : public ::testing::TestWithParam<ValueCase> {};

// One parameterised case: the card built by card_of must match the row's expected layout column
// for column.
TEST_P(ValueCards, LaidOutByColumn) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(card_of(c.keyword, c.value, c.format, c.comment), raw_card(c.expected));
}

// Worked examples. R8 of 2.5 is 0.2500000000000E+01, 19 characters right-aligned in columns 11-30.
// For 1e-300, 0.1000000000000E-299 takes all 20 columns. For -1e300 the leading zero gives way,
// giving -.1000000000000E+301, so the sign still fits. For logicals, 0.4 rounds to 0 (F), 0.5 to 1
// (T) and -0.7 to -1 (T), so any nonzero nearest integer is T. For I2, 40000 saturates to 32767,
// and -1e12 in I4 gives -2147483648.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ValueCards,
    ::testing::Values(
        // R8: 13 decimals filling columns 11-30; " / " in 31-33; comment from 34.
        ValueCase{"R8_columns_11_to_30", "BSCALE", 2.5, "R8", "Scaling factor",
                  "BSCALE  =  0.2500000000000E+01 / Scaling factor"},
        // R4: columns 11-15 blank, 7 decimals right-aligned in 16-30.
        ValueCase{"R4_columns_16_to_30", "BZERO", 2.5, "R4", "", "BZERO   =        0.2500000E+01 / "},
        ValueCase{"R4_negative", "BZERO", -32768.0, "R4", "", "BZERO   =       -0.3276800E+05 / "},
        ValueCase{"I4_right_aligned", "BITPIX", -32, "I4", "", "BITPIX  =                  -32 / "},
        ValueCase{"I4_beyond_16_bits", "NAXIS1", 40000, "I4", "", "NAXIS1  =                40000 / "},
        // Logicals: the nearest integer decides; the letter in column 30.
        ValueCase{"L_0_4_is_false", "EXTEND", 0.4, "L", "", "EXTEND  =                    F / "},
        ValueCase{"L_0_5_is_true", "EXTEND", 0.5, "L", "", "EXTEND  =                    T / "},
        ValueCase{"L_negative_is_true", "EXTEND", -0.7, "L", "", "EXTEND  =                    T / "},
        // Halves away from zero.
        ValueCase{"I4_half_away_from_zero", "IVAL", 2.5, "I4", "", "IVAL    =                    3 / "},
        ValueCase{"I2_negative_half", "IVAL", -2.5, "I2", "", "IVAL    =                   -3 / "},
        // Integers beyond the form's range are limited to it, never wrapped.
        ValueCase{"I2_saturates", "IVAL", 40000, "I2", "", "IVAL    =                32767 / "},
        ValueCase{"I4_saturates", "IVAL", -1e12, "I4", "", "IVAL    =          -2147483648 / "},
        // Three-digit exponents stay valid FITS numbers.
        ValueCase{"R8_three_digit_negative_exponent", "TINY", 1e-300, "R8", "", "TINY    = 0.1000000000000E-299 / "},
        ValueCase{"R8_three_digit_positive_exponent", "HUGE", -1e300, "R8", "", "HUGE    = -.1000000000000E+301 / "},
        // Keywords go upper case; the comment is cut at column 80.
        ValueCase{"keyword_upper_case_comment_cut", "object", 1, "I4", "A comment that runs on past the end of the card for sure",
                  "OBJECT  =                    1 / A comment that runs on past the end of the "
                  "card"}),
    [](const auto& info) { return std::string(info.param.name); });

// value_field refuses NaN and infinity for every form, and a finite value above the 32-bit
// floating-point maximum for R4. value_form maps a format name to a ValueForm.
TEST(ValueFields, RefuseWhatIsNoFitsNumber) {
  EXPECT_FALSE(value_field(std::nan(""), ValueForm::real64));
  EXPECT_FALSE(value_field(std::numeric_limits<double>::infinity(), ValueForm::real32));
  EXPECT_FALSE(value_field(1e39, ValueForm::real32));  // beyond 32-bit floating point
  EXPECT_FALSE(value_field(std::nan(""), ValueForm::int32));
  // An unknown format name gives an empty optional. The writers report that as a wrong format.
  EXPECT_FALSE(value_form("X"));
  // Trailing blanks after the format name are ignored, so a blank-padded name still selects R8.
  EXPECT_EQ(value_form("R8      "), ValueForm::real64);
}

// Each value written as R8 must parse back through card_text::real_value. The tolerance is
// relative, as a ratio, because the values run from 1e-300 to 1e300. A fixed difference would be
// meaningless across that span. None of the values is zero, so the division is defined.
TEST(ValueFields, ReadBackAsWritten) {
  for (const double v : {2.5, -1.0 / 3.0, 6.02214076e23, 1e-300, -1e300, 123456789.0}) {
    const auto f = value_field(v, ValueForm::real64);
    ASSERT_TRUE(f) << v;
    const auto back = card_text::real_value(*f);
    ASSERT_TRUE(back) << *f;
    // Thirteen decimals keep a relative error well inside 1e-12. For example, -1/3 written as
    // -.3333333333333E+00 reads back within about 1e-13 of it.
    EXPECT_NEAR(*back / v, 1.0, 1e-12) << *f;
  }
}

// One row for string cards. The keyword is always OBJECT, text is the value as the caller gives
// it, and expected passes through raw_card, like ValueCase.
struct StringCase {
  const char* name;
  const char* text;
  const char* comment;
  const char* expected;
};

class StringCards : public ::testing::TestWithParam<StringCase> {};

// The closing quote's column depends on the length of the text after quoting. The comment starts
// three columns after it.
TEST_P(StringCards, QuoteColumnsFollowTheLength) {
  const StringCase& c = GetParam();
  EXPECT_EQ(string_card("OBJECT", c.text, c.comment), raw_card(c.expected));
}

// Worked examples. "M31" is padded to 8 characters, so the quote lands in column 20, with " / " in
// 31-33. "NGC 1234 field" (14 characters) is padded to 18, putting the quote in column 30. A
// 30-character text is padded to 38, putting the quote in column 50, so the comment gets columns
// 54-80: the 27 characters "The comment is cut here at ". "O'Brien" becomes O''Brien, exactly 8
// characters. "'half" does not end in a quote, so it is not taken as already quoted, and its quote
// is doubled.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StringCards,
    ::testing::Values(
        StringCase{"short_text_quote_in_20", "M31", "Target", "OBJECT  = 'M31     '           / Target"},
        StringCase{"blank_text", "", "", "OBJECT  = '        '           / "},
        StringCase{"quote_in_30", "NGC 1234 field", "", "OBJECT  = 'NGC 1234 field    ' / "},
        // 30 characters: closing quote in column 50, comment from 54.
        StringCase{"quote_in_50", "abcdefghijklmnopqrstuvwxyz0123", "The comment is cut here at column 80",
                   "OBJECT  = 'abcdefghijklmnopqrstuvwxyz0123        ' / The comment is cut "
                   "here at "},
        // Trailing blanks do not count.
        StringCase{"trailing_blanks_ignored", "M31        ", "", "OBJECT  = 'M31     '           / "},
        // Already quoted: columns 11-30 as given.
        StringCase{"already_quoted", "'IMAGE   '", "Image extension",
                   "OBJECT  = 'IMAGE   '           / Image extension"},
        StringCase{"already_quoted_to_column_30", "'abcdefghijklmnopqr'", "",
                   "OBJECT  = 'abcdefghijklmnopqr' / "},
        // Quotes inside are doubled (and count towards the length).
        StringCase{"inner_quote_doubled", "O'Brien", "", "OBJECT  = 'O''Brien'           / "},
        StringCase{"leading_quote_doubled", "'half", "", "OBJECT  = '''half  '           / "},
        // Control bytes and bytes above 126 become blanks.
        StringCase{"control_and_high_bytes_blanked", "a\tb\x7f" "c\x80", "x\ny", "OBJECT  = 'a b c   '           / x y"}),
    [](const auto& info) { return std::string(info.param.name); });

// A long text pads its value to column 79 and puts the closing quote in column 80. No room is left
// for the comment, so "lost" disappears.
TEST(StringCards, LongTextsEndAtColumn80) {
  const std::string s55(55, 'x');
  const std::string card = string_card("OBJECT", s55, "lost");
  // Offset 10 is column 11, where every string value opens its quote.
  EXPECT_EQ(card.substr(10, 1), "'");
  EXPECT_EQ(card.substr(11, 55), s55);
  // Offset 79 is column 80, the last column of the card.
  EXPECT_EQ(card[79], '\'');
  EXPECT_EQ(card.find("lost"), std::string::npos);

  const std::string s70(70, 'y');
  // Seventy characters are cut to 68, filling columns 12-79, with the quote in 80.
  EXPECT_EQ(string_card("OBJECT", s70, ""), "OBJECT  = '" + std::string(68, 'y') + "'");

  // A doubled quote is never split at the cut: 67 letters and a quote give
  // 67 letters (the pair would need columns 79 and 80).
  const std::string s = std::string(67, 'z') + "'";
  // The doubled quote would need columns 79 and 80, so it is dropped. Column 79 stays blank, and
  // the closing quote keeps column 80.
  EXPECT_EQ(string_card("OBJECT", s, ""), "OBJECT  = '" + std::string(67, 'z') + " '");
}

// Each text must come back unchanged through card_text::parse_value. "it''s" is written with each
// quote doubled again and reads back with its two quotes. "'" alone and text with an inner quote
// are treated as plain text. The 21-character quoted string would close in column 31, so it too is
// plain text whose quotes are doubled.
TEST(StringCards, ReadBackThroughTheParser) {
  // (A quoted text whose closing quote would fall beyond column 30 is a
  // text like any other.)
  for (const std::string& text : std::vector<std::string>{"M31", "O'Brien", "it''s", "'", std::string(40, 'q') + "'x",
                                                          "'abcdefghijklmnopqrs'"}) {
    // A card whose value did not come back as a string kind stops this text at the ASSERT before
    // the text comparison runs.
    const auto v = card_text::parse_value(string_card("OBJECT", text, "c"));
    ASSERT_EQ(v.kind, card_text::ValueKind::string) << text;
    EXPECT_EQ(v.text, text);
  }
}

// The commentary keyword fills columns 1-8 and the text starts in column 9. Eighty characters are
// cut to the 72 that fit, and the tab becomes a blank. is_commentary_keyword ignores trailing
// blanks but needs the exact name, so COMMENTS is not one.
TEST(CommentaryCards, TextFromColumn9) {
  EXPECT_EQ(commentary_card("COMMENT", "Made by a test"), raw_card("COMMENT Made by a test"));
  const std::string eighty(80, 'h');
  EXPECT_EQ(commentary_card("HISTORY", eighty), "HISTORY " + std::string(72, 'h'));
  EXPECT_EQ(commentary_card("HISTORY", "tab\there"), raw_card("HISTORY tab here"));
  EXPECT_TRUE(is_commentary_keyword("COMMENT "));
  EXPECT_FALSE(is_commentary_keyword("COMMENTS"));
}

// A card holds the bytes 32 to 126 as they stand: every other byte would
// become a blank, so a text holding one is not printable as it stands.
TEST(CommentaryCards, PrintableTextIsAsciiFrom32To126) {
  // Every byte value is placed between ordinary letters. Where char is signed, static_cast<char>
  // makes bytes above 127 negative, so this also checks that the high bytes are judged as
  // unsigned.
  for (int b = 0; b < 256; ++b) {
    const std::string text = "ab" + std::string(1, static_cast<char>(b)) + "c";
    const bool printable = b >= 32 && b <= 126;
    EXPECT_EQ(fits::is_printable_text(text), printable) << b;
    // printable_text leaves a text unchanged exactly when is_printable_text accepts it. Otherwise
    // at least one byte is blanked.
    EXPECT_EQ(fits::printable_text(text) == text, printable) << b;
  }
  // An empty text has no byte outside 32-126, so it counts as printable.
  EXPECT_TRUE(fits::is_printable_text(""));
  // UTF-8 multibyte letters are made of bytes above 126, so such text is refused.
  EXPECT_FALSE(fits::is_printable_text("Flux in \xc3\x85ngstr\xc3\xb6m units"));
}

// fits_keyword upper-cases and drops trailing blanks and trailing NUL bytes, then cuts to 8
// characters. It refuses empty or all-blank names and names with an inner or leading blank, '=' or
// '.'. Letters, digits, '-' and '_' pass.
TEST(Keywords, UpperCaseAndFitsCharactersOnly) {
  EXPECT_EQ(fits_keyword("object"), "OBJECT");
  EXPECT_EQ(fits_keyword("DATE-OBS  "), "DATE-OBS");
  EXPECT_EQ(fits_keyword("EXP_TIME"), "EXP_TIME");
  EXPECT_EQ(fits_keyword("OBSERVATORY"), "OBSERVAT");  // cut to 8
  EXPECT_EQ(fits_keyword(std::string("RA\0\0", 4)), "RA");
  EXPECT_FALSE(fits_keyword(""));
  EXPECT_FALSE(fits_keyword("        "));
  EXPECT_FALSE(fits_keyword("MY KEY"));
  EXPECT_FALSE(fits_keyword(" OBJECT"));
  EXPECT_FALSE(fits_keyword("A=B"));
  EXPECT_FALSE(fits_keyword("TEMP.1"));
}

// Structural names include the indexed NAXISn, TFORMn, TBCOLn and TDIMn, with indexes up to 999 in
// these rows. They match in any case and with trailing blanks. A name without digits after the
// root, such as NAXISX, TFORM or TDIMX, is not structural. Neither is one that only starts with a
// structural name, such as ENDTIME or EXTENDED.
TEST(Keywords, StructuralCardsAreNotTheUsers) {
  for (const char* k : {"SIMPLE", "XTENSION", "BITPIX", "NAXIS", "NAXIS1", "NAXIS3", "NAXIS999",
                        "PCOUNT", "GCOUNT", "END", "EXTEND", "naxis2", "bitpix  ", "GROUPS",
                        "TFIELDS", "TFORM1", "TFORM999", "TBCOL12", "TDIM3", "THEAP"}) {
    EXPECT_TRUE(is_structural_keyword(k)) << k;
    EXPECT_FALSE(is_user_keyword(k)) << k;
  }
  for (const char* k : {"OBJECT", "BSCALE", "BZERO", "NAXISX", "ENDTIME", "EXTENDED", "COMMENT",
                        "HISTORY", "CTYPE3", "TTYPE1", "TUNIT2", "TFORM", "TFORMAT", "TDIMX"}) {
    EXPECT_FALSE(is_structural_keyword(k)) << k;
    EXPECT_TRUE(is_user_keyword(k)) << k;
  }
  // is_user_keyword is false for an invalid name as well as for a structural one. It is not simply
  // the negation of is_structural_keyword.
  EXPECT_FALSE(is_user_keyword("BAD KEY"));
}

// Indexed numeric roots accept one alternate letter after the index, as in CRPIX1A, CD2_1B and
// CRVAL2Z, in any case. A missing index (CRPIX, CRPIXA), an incomplete matrix index (CD1, CD_1,
// CDX_1) or two trailing letters (CROTA1AB) do not match. PS1_0 is listed as not numeric either.
TEST(Keywords, StandardNumbersAreKnown) {
  for (const char* k : {"BSCALE", "BZERO", "BLANK", "DATAMIN", "DATAMAX", "EQUINOX", "EPOCH",
                        "MJD-OBS", "CRPIX1", "CRVAL2", "CDELT3", "CROTA2", "CRPIX1A", "CD1_1",
                        "CD2_1B", "PC1_2", "PV2_1", "TSCAL4", "TZERO1", "TNULL2", "crval1",
                        "CRVAL2Z", "CDELT3Z", "CRDER1", "CSYER2A", "TLMIN1", "TLMAX2", "TDMIN3",
                        "TDMAX4"}) {
    EXPECT_TRUE(is_numeric_keyword(k)) << k;
  }
  for (const char* k : {"OBJECT", "CTYPE1", "CUNIT1", "CRPIX", "CRPIXA", "CD1", "CD_1", "CDX_1",
                        "PS1_0", "DATE-OBS", "TTYPE1", "CROTA1AB"}) {
    EXPECT_FALSE(is_numeric_keyword(k)) << k;
  }
}

// The numbers of the coordinate and time descriptions, with the alternate
// description letter where the standard gives one: a text value there
// leaves a file that fitsverify rejects.
TEST(Keywords, CoordinateAndTimeNumbersAreKnown) {
  // Some of these names take one alternate letter (WCSAXESA, LONPOLEA, EQUINOXA) but never a digit
  // (WCSAXES1, EQUINOX1, RESTWAV1). MJD-OBS takes no letter. OBSGEO takes only the suffixes -X,
  // -Y, -Z, -B, -L and -H.
  for (const char* k :
       {"WCSAXES", "WCSAXESA", "LONPOLE", "LONPOLEA", "LATPOLE", "LATPOLEB", "RESTFRQ",
        "RESTFRQZ", "RESTFREQ", "RESTWAV", "RESTWAVA", "EQUINOXA", "VELOSYSA", "ZSOURCEA",
        "VELANGLC", "OBSGEO-X", "OBSGEO-Y", "OBSGEO-Z", "OBSGEO-B", "OBSGEO-L", "OBSGEO-H",
        "MJD-OBS", "MJD-AVG", "MJD-BEG", "MJD-END", "MJDREF", "MJDREFI", "MJDREFF", "JDREF",
        "JDREFI", "JDREFF", "TSTART", "TSTOP", "TIMEOFFS", "TIMSYER", "TIMRDER", "TIMEDEL",
        "TIMEPIXR", "XPOSURE", "TELAPSE", "wcsaxes", "obsgeo-x"}) {
    EXPECT_TRUE(is_numeric_keyword(k)) << k;
  }
  for (const char* k : {"WCSAXE", "WCSAXES1", "EQUINOX1", "LONPOLE-", "OBSGEO-W", "OBSGEO",
                        "MJD-OBSA", "RESTWAV1", "WCSNAME", "RADESYS", "SPECSYS", "DATEREF",
                        "TIMESYS", "EQUINO"}) {
    EXPECT_FALSE(is_numeric_keyword(k)) << k;
  }
}

// The cards that describe a compressed image in its binary table.
TEST(Keywords, CompressedImageCardsAreKnown) {
  // ZNAXISn, ZTILEn, ZNAMEn and ZVALn need an index. ZDITHER0 is matched as a whole name, so
  // ZDITHER1 is not one. The checksum names ZHECKSUM and ZDATASUM are not compressed-image
  // keywords.
  for (const char* k : {"ZIMAGE", "ZBITPIX", "ZNAXIS", "ZNAXIS1", "ZNAXIS12", "ZTILE1",
                        "ZTILE3", "ZCMPTYPE", "ZNAME1", "ZVAL2", "ZMASKCMP", "ZQUANTIZ",
                        "ZDITHER0", "ZSIMPLE", "ZTENSION", "ZEXTEND", "ZBLOCKED", "ZPCOUNT",
                        "ZGCOUNT", "ZBLANK", "ZSCALE", "ZZERO", "zbitpix"}) {
    EXPECT_TRUE(is_compressed_image_keyword(k)) << k;
  }
  for (const char* k : {"ZTILE", "ZNAME", "ZVAL", "ZNAXISA", "ZIMAGES", "ZHECKSUM", "ZDATASUM",
                        "OBJECT", "NAXIS1", "ZDITHER1"}) {
    EXPECT_FALSE(is_compressed_image_keyword(k)) << k;
  }
}

// A text value for a numeric keyword is refused, but a non-text edit of it, including blanking, is
// allowed. Structural keywords and CONTINUE are refused whatever the edit. Messages name the
// keyword in upper case, so "tfields" is reported as TFIELDS.
TEST(Keywords, RefusalsOfUsersEdits) {
  struct Case {
    const char* keyword;
    bool text_value;
    const char* refusal;  // nullptr: allowed
  };
  const Case cases[] = {
      {"OBJECT", true, nullptr},
      {"DATAMIN", false, nullptr},  // blanked: allowed
      {"DATAMIN", true, "The keyword DATAMIN takes a number, not a text value"},
      {"BLANK", true, "The keyword BLANK takes a number, not a text value"},
      {"TFORM2", false, "The keyword TFORM2 gives the header its structure and cannot be changed"},
      {"tfields", true, "The keyword TFIELDS gives the header its structure and cannot be changed"},
      {"CONTINUE", true,
       "The keyword CONTINUE only carries on the text of the card before it and cannot be written "
       "or blanked alone"},
      {"CONTINUE", false,
       "The keyword CONTINUE only carries on the text of the card before it and cannot be written "
       "or blanked alone"},
  };
  for (const auto& c : cases) {
    const auto why = user_card_refusal(c.keyword, c.text_value);
    // No card of a plain header describes a compressed image.
    EXPECT_EQ(user_card_refusal(c.keyword, c.text_value, true), why) << c.keyword;
    if (c.refusal == nullptr) {
      EXPECT_FALSE(why) << c.keyword;
    } else {
      // value_or turns an unexpected allowance into a readable mismatch instead of an empty
      // optional.
      EXPECT_EQ(why.value_or("(allowed)"), c.refusal) << c.keyword;
    }
  }
}

// The Z names are refused only when the header describes a compressed image. Elsewhere they are
// ordinary user cards. The structural and numeric checks still apply in a compressed header, as
// NAXIS2 and WCSAXES show.
TEST(Keywords, RefusalsInTheHeaderOfACompressedImage) {
  struct Case {
    const char* keyword;
    bool text_value;
    bool compressed;
    const char* refusal;  // nullptr: allowed
  };
  const Case cases[] = {
      {"ZNAXIS1", true, true, "The keyword ZNAXIS1 describes the compressed image and cannot be "
                              "changed"},
      {"ZBITPIX", false, true, "The keyword ZBITPIX describes the compressed image and cannot be "
                               "changed"},
      {"zimage", false, true, "The keyword ZIMAGE describes the compressed image and cannot be "
                              "changed"},
      {"ZNAXIS1", true, false, nullptr},  // in any other header a user's card
      {"ZIMAGE", false, false, nullptr},
      {"OBJECT", true, true, nullptr},
      {"ZHECKSUM", false, true, nullptr},
      {"NAXIS2", false, true, "The keyword NAXIS2 gives the header its structure and cannot be "
                              "changed"},
      {"WCSAXES", true, true, "The keyword WCSAXES takes a number, not a text value"},
      {"WCSAXES", false, true, nullptr},
  };
  for (const auto& c : cases) {
    const auto why = user_card_refusal(c.keyword, c.text_value, c.compressed);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(why) << c.keyword;
    } else {
      EXPECT_EQ(why.value_or("(allowed)"), c.refusal) << c.keyword;
    }
  }
}

// What a string card holds: the whole value up to 68 columns (a quote
// taking two) and the comment columns its closing quote leaves.
TEST(StringCards, RoomForTheValueAndTheComment) {
  // Each row gives what string_card_room reports for a text: whether the whole value fits and how
  // many comment columns remain. The table shows 47 columns up to 18 characters, 37 from 19 to 28,
  // 27 at 30, 17 at 48 and 0 from 49. Trailing blanks do not count, and 66 letters plus a doubled
  // quote (68 columns) still fit whole.
  struct Case {
    std::string text;
    bool whole;
    std::size_t comment_columns;
  };
  const Case cases[] = {
      {"", true, 47},
      {"M31", true, 47},
      {std::string(18, 'a'), true, 47},
      {std::string(19, 'a'), true, 37},
      {std::string(28, 'a'), true, 37},
      {std::string(30, 'a'), true, 27},
      {std::string(48, 'a'), true, 17},
      {std::string(49, 'a'), true, 0},
      {std::string(68, 'a') + "   ", true, 0},
      {std::string(69, 'a'), false, 0},
      {std::string(67, 'a') + "'", false, 0},  // the quote takes two columns
      {std::string(66, 'a') + "'", true, 0},
      {"'IMAGE   '", true, 47},  // a quoted FITS string stands as it is
      {std::string(20, 'a') + std::string(60, ' '), true, 37},
  };
  for (const auto& c : cases) {
    const StringRoom room = string_card_room(c.text);
    EXPECT_EQ(room.whole, c.whole) << c.text;
    EXPECT_EQ(room.comment_columns, c.comment_columns) << c.text;
    // The card keeps that much of a long comment, and no more.
    const std::string card = string_card("KEY", c.text, std::string(80, 'c'));
    // Counting 'c' works because neither the keyword KEY nor any text in the table holds that
    // letter. Every 'c' on the card therefore comes from the comment.
    EXPECT_EQ(static_cast<std::size_t>(std::count(card.begin(), card.end(), 'c')),
              c.comment_columns)
        << card;
  }
}

// end_card must satisfy the parser's is_end and equal END padded to 80 columns. blank_card is 80
// blanks.
TEST(CardTests, EndAndBlankCards) {
  EXPECT_TRUE(card_text::is_end(end_card()));
  EXPECT_EQ(end_card(), raw_card("END"));
  EXPECT_EQ(blank_card(), std::string(80, ' '));
}

}  // namespace
