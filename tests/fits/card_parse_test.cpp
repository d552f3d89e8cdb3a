// Reading 80-column cards: END, keywords, values, strings and comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "fits/card_parse.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace ct = fits::card_text;
using fixture::raw_card;

namespace {

// Runs the raw text through clean and then view, and copies the result into a std::string so tests
// can compare it and take substrings; the next test expects the result to be 80 bytes long.
std::string cleaned(std::string_view raw) { return std::string(ct::view(ct::clean(raw))); }

// The tab (9) and \x01 become blanks, while \x7f (127) and \xe9 are kept as they are; the 7-byte
// input is then padded with 73 blanks to reach 80 columns.
TEST(CardParse, CleanBlanksControlBytesAndPads) {
  const std::string raw = std::string("AB\tC\x01") + "\x7f\xe9";
  const std::string c = cleaned(raw);
  ASSERT_EQ(c.size(), 80u);
  EXPECT_EQ(c.substr(0, 7), std::string("AB C \x7f\xe9"));
  EXPECT_EQ(c.substr(7), std::string(73, ' '));
  // Every byte below 32 is a control byte; 32 upwards stay as they are.
  EXPECT_EQ(cleaned("\x1f!\x1f\x1e").substr(0, 4), " !  ");
}

// A card counts as END only when columns 1-3 hold END and the rest is blank, with tabs counting as
// blanks after cleaning. A keyword that merely begins with END, an END keyword carrying a value, a
// leading blank, or an all-blank card do not count.
TEST(CardParse, EndIsEndFollowedByBlanksOnly) {
  EXPECT_TRUE(ct::is_end(raw_card("END")));
  EXPECT_TRUE(ct::is_end(cleaned("END\t\t")));
  EXPECT_FALSE(ct::is_end(raw_card("ENDTIME = '12:00:00'")));
  EXPECT_FALSE(ct::is_end(raw_card("ENDOF")));
  EXPECT_FALSE(ct::is_end(raw_card("END     = 5")));
  EXPECT_FALSE(ct::is_end(raw_card(" END")));
  EXPECT_FALSE(ct::is_end(raw_card("")));
}

// keyword_is compares the key, padded with blanks, against all 8 keyword columns. So a shorter key
// (NAXIS against NAXIS1), a longer card keyword (NAXIS10, BZERO2) or a key of more than 8
// characters (NAXIS1XYZ) all fail.
TEST(CardParse, KeywordIsComparesEightColumns) {
  const auto naxis1 = fixture::int_card("NAXIS1", 100);
  EXPECT_TRUE(ct::keyword_is(naxis1, "NAXIS1"));
  EXPECT_FALSE(ct::keyword_is(naxis1, "NAXIS"));
  EXPECT_FALSE(ct::keyword_is(fixture::int_card("NAXIS10", 1), "NAXIS1"));
  EXPECT_FALSE(ct::keyword_is(fixture::int_card("BZERO2", 1), "BZERO"));
  EXPECT_FALSE(ct::keyword_is(naxis1, "NAXIS1XYZ"));
  // Control bytes in the keyword columns count as blanks.
  EXPECT_TRUE(ct::keyword_is(raw_card("NAXIS\t\x01 =                    2"), "NAXIS"));
  // The readers' rule matches on the caller's whole text instead.
  EXPECT_TRUE(ct::starts_with_key(fixture::real_card("CDELT10", 1.0), "CDELT1"));
  // starts_with_key compares only as many columns as the caller passes. "CDELT1" therefore matches
  // CDELT10, while "CDELT1  " also requires blanks in columns 7-8.
  EXPECT_FALSE(ct::starts_with_key(fixture::real_card("CDELT10", 1.0), "CDELT1  "));
  EXPECT_TRUE(ct::starts_with_key(fixture::real_card("CDELT1", 1.0), "CDELT1  "));
}

// Cards that users name are found by the upper-case keyword whatever the
// case of their letters; keyword_is stays exact.
TEST(CardParse, KeywordNamesTakesSmallLettersAsCapitals) {
  // Case: one card, the key to look it up by, and the expected results of keyword_names and
  // keyword_is.
  struct Case {
    const char* card;
    const char* key;
    bool names;
    bool is;
  };
  // keyword_names folds small letters to capitals and reads control bytes as blanks, but still
  // compares all eight columns. So "lowkey2" and the key "LOWKE" fail, and "{" never equals "[".
  // keyword_is is true only where the card already holds capitals.
  const Case cases[] = {
      {"lowkey  = 'x'", "LOWKEY", true, false},
      {"LowKey  = 'x'", "LOWKEY", true, false},
      {"LOWKEY  = 'x'", "LOWKEY", true, true},
      {"date-obs= 'x'", "DATE-OBS", true, false},
      {"lowkey2 = 'x'", "LOWKEY", false, false},
      {"lowkey  = 'x'", "LOWKE", false, false},
      {"low\tkey = 'x'", "LOW KEY", true, false},  // a tab is a blank
      {"obj{ct  = 'x'", "OBJ[CT", false, false},  // only letters change case
      {"naxis\x01  = 2", "NAXIS", true, false},
      {"NAXIS\x01  = 2", "NAXIS", true, true},
      {"lowkey  = 'x'", "LOWKEY123", false, false},
  };
  // Both functions see the same card; the streamed card and key identify the failing row.
  for (const auto& c : cases) {
    EXPECT_EQ(ct::keyword_names(raw_card(c.card), c.key), c.names) << c.card << " / " << c.key;
    EXPECT_EQ(ct::keyword_is(raw_card(c.card), c.key), c.is) << c.card << " / " << c.key;
  }
}

// ValueCase: name labels the generated test; kind, text and comment are what parse_value should
// return for card.
struct ValueCase {
  const char* name;
  const char* card;
  ct::ValueKind kind;
  const char* text;
  const char* comment;  // nullptr: none
};

class CardValues : public ::testing::TestWithParam<ValueCase> {};

// For a nullptr comment the optional must be empty; value_or prints whatever comment was found
// instead.
TEST_P(CardValues, SplitsValueAndComment) {
  const auto& c = GetParam();
  const auto v = ct::parse_value(raw_card(c.card));
  EXPECT_EQ(v.kind, c.kind) << c.card;
  EXPECT_EQ(v.text, c.text) << c.card;
  if (c.comment == nullptr) {
    EXPECT_FALSE(v.comment.has_value()) << c.card << " -> " << v.comment.value_or("");
  } else {
    ASSERT_TRUE(v.comment.has_value()) << c.card;
    EXPECT_EQ(*v.comment, c.comment);
  }
}

// A value is parsed only when column 9 holds "=" (COMMENT has it in column 10), and a blank in
// column 10 is not required. Unquoted values end at a slash or blank, with no 24-column limit.
// Strings lose trailing blanks but keep leading ones, and a doubled quote becomes one. A slash
// inside quotes is text, an unclosed string is bad_string with empty text, and a slash followed by
// nothing gives no comment.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardValues,
    ::testing::Values(
        ValueCase{"integer", "NAXIS1  =                  100", ct::ValueKind::other, "100", nullptr},
        ValueCase{"slash_right_after_the_value", "BSCALE  = 2.5/scale", ct::ValueKind::other, "2.5", "scale"},
        ValueCase{"blanks_before_the_slash", "BZERO   = 32768 / offset  ", ct::ValueKind::other, "32768", "offset"},
        ValueCase{"no_blank_after_equals", "BZERO   =32768", ct::ValueKind::other, "32768", nullptr},
        ValueCase{"value_longer_than_24", "CRVAL1  = 1.234567890123456789012345E+02 / long", ct::ValueKind::other,
                  "1.234567890123456789012345E+02", "long"},
        ValueCase{"string_and_comment", "OBJECT  = 'M31     '           / galaxy", ct::ValueKind::string, "M31",
                  "galaxy"},
        ValueCase{"doubled_quote_and_slash_inside", "OBJECT  = 'O''Brien / x'", ct::ValueKind::string, "O'Brien / x", nullptr},
        ValueCase{"empty_string", "OBJECT  = ''", ct::ValueKind::string, "", nullptr},
        ValueCase{"leading_blanks_kept", "OBJECT  = '  lead'", ct::ValueKind::string, "  lead", nullptr},
        ValueCase{"string_not_closed", "OBJECT  = 'open", ct::ValueKind::bad_string, "", nullptr},
        ValueCase{"no_value_only_comment", "BLANK   =           / nothing", ct::ValueKind::none, "", "nothing"},
        ValueCase{"empty_comment", "NAXIS   = 2 /", ct::ValueKind::other, "2", nullptr},
        ValueCase{"commentary_without_equals_in_column_9", "COMMENT  = not a value", ct::ValueKind::none, "", nullptr},
        ValueCase{"history_with_equals_later", "HISTORY   x = 1 / y", ct::ValueKind::none, "", nullptr},
        ValueCase{"logical", "EXTEND  =                    T / There are FITS extensions",
                  ct::ValueKind::other, "T", "There are FITS extensions"},
        ValueCase{"comment_without_blank", "DATE    = 5 /no blank", ct::ValueKind::other, "5", "no blank"}),
    [](const auto& info) { return std::string(info.param.name); });

// A string whose closing quote is the card's last byte: nothing past the
// 80 columns is read (the card is alone in a buffer of exactly 80 bytes, so
// a look past its end is a fault the address checker reports).
TEST(CardParse, AStringClosedInColumnEightyIsReadWithinTheCard) {
  // "OBJECT  = '" is 11 bytes; 68 x's and the closing quote bring it to exactly 80, so the quote
  // sits in column 80.
  std::string text = "OBJECT  = '";
  text += std::string(80 - text.size() - 1, 'x') + "'";
  ASSERT_EQ(text.size(), 80u);
  // A heap buffer of exactly 80 bytes has no terminating null after it, as a std::string would, so
  // reading byte 81 is out of bounds.
  const std::unique_ptr<char[]> card(new char[80]);
  std::copy(text.begin(), text.end(), card.get());
  const auto v = ct::parse_value(std::string_view(card.get(), 80));
  EXPECT_EQ(v.kind, ct::ValueKind::string);
  // 68 = 80 columns minus the 11 bytes before the string minus the closing quote.
  EXPECT_EQ(v.text, std::string(68, 'x'));
}

// comment_of looks for the slash outside any quoted string, and a slash followed only by blanks
// gives no comment. A commentary card without a value still yields the text after its slash, so
// "COMMENT see a/b" gives "b".
TEST(CardParse, CommentOfAnyCard) {
  EXPECT_EQ(ct::comment_of(raw_card("OBJECT  = 'a/b'  / the comment")).value_or("?"),
            "the comment");
  EXPECT_FALSE(ct::comment_of(raw_card("OBJECT  = 'a/b'")).has_value());
  EXPECT_FALSE(ct::comment_of(raw_card("NAXIS   = 2 / ")).has_value());
  EXPECT_EQ(ct::comment_of(raw_card("COMMENT see a/b")).value_or("?"), "b");
}

// integer_value drops blanks anywhere and accepts a sign, but rejects empty, fractional,
// alphabetic or quoted text. The exact real comparisons need the nearest double to the decimal
// text, with E or D as the exponent letter. logical_value takes T or F with surrounding blanks.
TEST(CardParse, Numbers) {
  EXPECT_EQ(ct::integer_value("100"), 100);
  EXPECT_EQ(ct::integer_value("-32"), -32);
  EXPECT_EQ(ct::integer_value("+7"), 7);
  EXPECT_EQ(ct::integer_value(" 1 0 "), 10);  // blanks are ignored
  EXPECT_FALSE(ct::integer_value("").has_value());
  EXPECT_FALSE(ct::integer_value("12.5").has_value());
  EXPECT_FALSE(ct::integer_value("abc").has_value());
  EXPECT_FALSE(ct::integer_value("'M31'").has_value());

  EXPECT_EQ(ct::real_value("32768"), 32768.0);
  EXPECT_EQ(ct::real_value("32768.0"), 32768.0);
  EXPECT_EQ(ct::real_value("1"), 1.0);
  EXPECT_EQ(ct::real_value("2.5"), 2.5);
  EXPECT_EQ(ct::real_value("-1.5E3"), -1500.0);
  EXPECT_EQ(ct::real_value("1.5D-2"), 0.015);
  EXPECT_EQ(ct::real_value("0.1"), 0.1);
  EXPECT_EQ(ct::real_value("1.234567890123456789012345E+02"), 123.4567890123456789012345);
  EXPECT_FALSE(ct::real_value("").has_value());
  EXPECT_FALSE(ct::real_value("T").has_value());
  EXPECT_FALSE(ct::real_value("1.2.3").has_value());

  EXPECT_EQ(ct::logical_value("T"), true);
  EXPECT_EQ(ct::logical_value(" F "), false);
  EXPECT_FALSE(ct::logical_value("X").has_value());
}

}  // namespace

namespace {

// A card continues only when it holds a closed string (on a "=" card or a CONTINUE card) whose
// last character before the closing quote, ignoring trailing blanks, is "&".
TEST(CardParse, StringContinuesOnlyWithAnAmpersandBeforeTheClosingQuote) {
  struct Case {
    const char* card;
    bool continues;
  };
  // Negative cases: an "&" in mid-string, in an unclosed string, in a comment or on a commentary
  // card, and a bare CONTINUE. The doubled quote in "it''s &" must not end the string early.
  const Case cases[] = {
      {"OBJECT  = 'a long name &'", true},
      {"OBJECT  = 'a long name &' / comment", true},
      {"OBJECT  = 'a long name &  '", true},  // trailing blanks are not significant
      {"OBJECT  = 'a long name'", false},
      {"OBJECT  = 'an & inside'", false},
      {"OBJECT  = 'unclosed &", false},
      {"NUMBER  = 5 / &", false},
      {"COMMENT  text &", false},
      {"CONTINUE  'more &'", true},
      {"CONTINUE  'the end'", false},
      {"CONTINUE  'it''s &' / quote doubled", true},
      {"CONTINUE", false},
  };
  // The streamed card names the row that failed.
  for (const auto& c : cases)
    EXPECT_EQ(ct::string_continues(raw_card(c.card)), c.continues) << c.card;
}

}  // namespace
