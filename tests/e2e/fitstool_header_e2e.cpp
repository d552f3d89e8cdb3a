// fitstool's header tests (12 to 16) on real files: the listing with its
// counts, and the bytes of every header written, which fitsverify accepts.
// Keywords that give a header its structure are refused, and so are a text
// value for BSCALE and a BSCALE of 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/e2e/fitstool_e2e_common.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

// A 4 x 3 image of 16-bit integers with a few cards of its own.
Hdu edited_image() {
  // A 16-bit image of 4 columns by 3 rows. Its cards come after the five mandatory ones, and the
  // HISTORY card gives test 13 a card it can replace.
  Hdu h = image(16, {4, 3});
  // Twelve values, one for each pixel of the 4 x 3 map.
  h.data = encode(16, ramp(12, -500, 100));
  h.cards = {string_card("OBJECT", "M31"), raw_card("HISTORY first step"),
             string_card("BUNIT", "COUNTS")};
  return h;
}

// The dialogue opening shared by tests 12 to 16 on a file of one map: the test number, the file
// name, then the line describing the single 4 x 3 map of I2 pixels.
void start_one_map(Dialogue& d, int test) {
  d.start(test, "h.fits");
  d.one_map(3, 4, "I2 ");
}

TEST(FitstoolHeaderList, ListsTheCardsAndCountsThem) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(16, {4, 3});
  // Ten cards: five mandatory ones, a blank card, three more, END.
  h.cards = {raw_card(""), string_card("OBJECT", "M31"), raw_card("HISTORY first step"),
             string_card("BUNIT", "COUNTS")};
  const std::string bytes = as_string(file_bytes({h}));
  ASSERT_EQ(header_cards(h).size(), 10u);
  Dialogue d;
  start_one_map(d, 12);
  d.line("*** Map Header ***");
  const auto cards = header_cards(h);
  // Every card but END is listed verbatim. The loop stops one short of the end, because END shows
  // as the closing line instead.
  for (std::size_t i = 0; i + 1 < cards.size(); ++i) d.line(cards[i]);
  // "That's all" is 10 characters, and 70 spaces pad it to the 80 of a card.
  d.line("That's all" + std::string(70, ' '));
  d.raw(" There are   10 keycards, including the END keycard, in the map header");
  // Nine nonblank cards: the ten cards less the one blank card.
  d.raw(" Of these,    9 are nonblank");
  const auto r = run_expecting({{"h.fits", bytes}}, "12\nh.fits\n", 0, d);
  // Listing never writes, so the file must come back byte for byte.
  EXPECT_EQ(r.file("h.fits"), bytes);
}

TEST(FitstoolCommentCard, AddsACommentOfAtMost72Characters) {
  E2E_REQUIRE("fitstool");
  const Hdu h = edited_image();
  const std::string bytes = as_string(file_bytes({h}));
  const std::string text =
      "A comment that runs on past the seventy-two characters that a card can hold, cut";
  Dialogue d;
  start_one_map(d, 13);
  d.line("Enter a keyword choice:");
  d.line("     C = COMMENT (default)");
  d.line("     H = HISTORY");
  // The two empty input lines after the file name take the defaults: C for COMMENT and T to add a
  // new card rather than replace one.
  d.ask_default(" ", "KEYWORD_CHOICE=", " C");
  d.ask_default("Do you want to create/duplicate (T = default) or replace (F) a keycard?",
                "DUPLICATE=", echo_true);
  d.ask("Enter the text (up to 72 characters):", "STRING=", text);
  const auto r = run_expecting({{"h.fits", bytes}}, "13\nh.fits\n\n\n" + text + "\n", 0, d);
  // "COMMENT " is 8 characters, so the text is cut to 72 to fill the 80 of a card exactly. The new
  // card goes just before END.
  EXPECT_EQ(r.file("h.fits"), with_cards(h, before_end(h, "COMMENT " + text.substr(0, 72))));
  EXPECT_TRUE(verified_in(r, "h.fits"));
}

TEST(FitstoolCommentCard, ReplacesAHistoryCardAndRefusesOtherLetters) {
  E2E_REQUIRE("fitstool");
  const Hdu h = edited_image();
  const std::string bytes = as_string(file_bytes({h}));
  // H chooses HISTORY and F replaces, so the existing HISTORY card is overwritten in place instead
  // of a second one being added.
  const auto r = run_fitstool({{"h.fits", bytes}}, "13\nh.fits\nH\nF\nsecond step\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.file("h.fits"), with_cards(h, replaced(h, "HISTORY", "HISTORY second step")));
  EXPECT_TRUE(verified_in(r, "h.fits"));

  // A small h, or any other letter, names no card: it is refused and the
  // choices come again.
  Dialogue d;
  start_one_map(d, 13);
  // The choice letter is matched case by case, so a small h is refused just like x.
  for (const std::string letter : {"h", "x"}) {
    d.line("Enter a keyword choice:");
    d.line("     C = COMMENT (default)");
    d.line("     H = HISTORY");
    d.ask(" ", "KEYWORD_CHOICE=", letter);
    d.error("There is no keyword choice " + letter + ": answer C for COMMENT or H for HISTORY");
  }
  d.line("Enter a keyword choice:");
  d.line("     C = COMMENT (default)");
  d.line("     H = HISTORY");
  d.ask(" ", "KEYWORD_CHOICE=", "H");
  d.ask_default("Do you want to create/duplicate (T = default) or replace (F) a keycard?",
                "DUPLICATE=", echo_true);
  d.ask("Enter the text (up to 72 characters):", "STRING=", "third step");
  // After h and x are refused, H is accepted. The empty line then takes the default T, so the card
  // is added before END and the old HISTORY card stays.
  const auto small =
      run_expecting({{"h.fits", bytes}}, "13\nh.fits\nh\nx\nH\n\nthird step\n", 0, d);
  EXPECT_EQ(small.file("h.fits"), with_cards(h, before_end(h, "HISTORY third step")));
  EXPECT_TRUE(verified_in(small, "h.fits"));
}

TEST(FitstoolStringCard, RefusesStructuralAndScalingKeywordsThenAddsTheCard) {
  E2E_REQUIRE("fitstool");
  const Hdu h = edited_image();
  const std::string bytes = as_string(file_bytes({h}));
  Dialogue d;
  start_one_map(d, 14);
  d.ask(keyword_text, "KEYWORD=", "NAXIS1");
  d.error("The keyword NAXIS1 gives the header its structure and cannot be changed");
  // Typed in small letters, the keyword is checked and reported in capitals, as BITPIX. "author"
  // below becomes AUTHOR the same way.
  d.ask(keyword_text, "KEYWORD=", "bitpix");
  d.error("The keyword BITPIX gives the header its structure and cannot be changed");
  d.ask(keyword_text, "KEYWORD=", "bad key");
  d.error("\"bad key\" is not a valid keyword");
  // A text value for BSCALE would leave the pixels unreadable.
  d.ask(keyword_text, "KEYWORD=", "BSCALE");
  d.error("The keyword BSCALE takes a number, not a text value");
  d.ask(keyword_text, "KEYWORD=", "author");
  d.ask_default("Do you want to create (T = default) or update (F) a keycard?", "DUPLICATE=",
                echo_true);
  d.ask("Enter a value (up to 20 characters):", "STRING_VALUE=", "Ann Smith");
  d.ask("Enter a comment (up to 47 characters):", "STRING_COMMENT=", "who made it");
  const auto r = run_expecting({{"h.fits", bytes}},
                               "14\nh.fits\nNAXIS1\nbitpix\nbad key\nBSCALE\nauthor\n\n"
                               "Ann Smith\nwho made it\n",
                               0, d);
  EXPECT_EQ(r.file("h.fits"),
            with_cards(h, before_end(h, "AUTHOR  = 'Ann Smith         ' / who made it")));
  EXPECT_TRUE(verified_in(r, "h.fits"));
}

TEST(FitstoolStringCard, UpdatesAnExistingCardInPlace) {
  E2E_REQUIRE("fitstool");
  const Hdu h = edited_image();
  const std::string bytes = as_string(file_bytes({h}));
  // F updates the existing OBJECT card where it stands, rather than adding a second one.
  const auto r = run_fitstool({{"h.fits", bytes}}, "14\nh.fits\nOBJECT\nF\nM 33\nTriangulum\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.file("h.fits"),
            with_cards(h, replaced(h, "OBJECT", "OBJECT  = 'M 33    '           / Triangulum")));
  EXPECT_TRUE(verified_in(r, "h.fits"));
}

TEST(FitstoolScalingCards, RefusesAZeroScaleAndWritesTheDefaults) {
  E2E_REQUIRE("fitstool");
  Hdu h = edited_image();
  // Giving the header both scaling cards lets test 15 show it rewrites existing cards in place.
  h.bscale = 0.5;
  h.bzero = 100.0;
  const std::string bytes = as_string(file_bytes({h}));
  Dialogue d;
  start_one_map(d, 15);
  d.ask("Enter a value for BSCALE (default = 1.0)", "BSCALE=", "0");
  d.error("BSCALE must not be 0");
  d.ask_default("Enter a value for BSCALE (default = 1.0)", "BSCALE=", "   1.00000000    ");
  d.ask_default("Enter a value for BZERO (default = 0.0)", "BZERO=", "  0.000000000    ");
  // After the refused 0, two empty lines take the defaults 1.0 and 0.0. The prompts echo those
  // defaults as formatted numbers.
  const auto r = run_expecting({{"h.fits", bytes}}, "15\nh.fits\n0\n\n\n", 0, d);
  // Values are written in E notation with thirteen digits after the point, so 1.0 becomes
  // 0.1000000000000E+01.
  auto cards = replaced(h, "BSCALE", "BSCALE  =  0.1000000000000E+01 / Scaling factor");
  auto it = std::find_if(cards.begin(), cards.end(),
                         [](const std::string& c) { return c.compare(0, 8, "BZERO   ") == 0; });
  ASSERT_NE(it, cards.end());
  *it = raw_card("BZERO   =  0.0000000000000E+00 / Zero offset");
  EXPECT_EQ(r.file("h.fits"), with_cards(h, cards));
  EXPECT_TRUE(verified_in(r, "h.fits"));
}

TEST(FitstoolScalingCards, AddsTheCardsWhenTheHeaderHasNone) {
  E2E_REQUIRE("fitstool");
  const Hdu h = edited_image();
  const std::string bytes = as_string(file_bytes({h}));
  const auto r = run_fitstool({{"h.fits", bytes}}, "15\nh.fits\n2.5\n-7\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  auto cards = before_end(h, "BSCALE  =  0.2500000000000E+01 / Scaling factor");
  // Without existing cards, BSCALE then BZERO are added before END. end() - 1 is END's slot, so
  // BZERO lands after BSCALE; -7 is written as -0.7000000000000E+01.
  cards.insert(cards.end() - 1, raw_card("BZERO   = -0.7000000000000E+01 / Zero offset"));
  EXPECT_EQ(r.file("h.fits"), with_cards(h, cards));
  EXPECT_TRUE(verified_in(r, "h.fits"));
}

TEST(FitstoolBlankCard, BlanksAUserCardOnly) {
  E2E_REQUIRE("fitstool");
  const Hdu h = edited_image();
  const std::string bytes = as_string(file_bytes({h}));
  Dialogue d;
  start_one_map(d, 16);
  d.ask(keyword_text, "KEYWORD=", "NAXIS");
  d.error("The keyword NAXIS gives the header its structure and cannot be changed");
  d.ask(keyword_text, "KEYWORD=", "END");
  d.error("The keyword END gives the header its structure and cannot be changed");
  d.ask(keyword_text, "KEYWORD=", "object");
  const auto r = run_expecting({{"h.fits", bytes}}, "16\nh.fits\nNAXIS\nEND\nobject\n", 0, d);
  // Blanking leaves an empty card where OBJECT stood rather than removing it, so the header keeps
  // its size.
  EXPECT_EQ(r.file("h.fits"), with_cards(h, replaced(h, "OBJECT", "")));
  EXPECT_TRUE(verified_in(r, "h.fits"));

  // A keyword that the header does not hold is refused and asked again;
  // a run that ends there changes nothing and ends with status 1.
  Dialogue n;
  start_one_map(n, 16);
  n.ask(keyword_text, "KEYWORD=", "DATE-OBS");
  n.error("The keyword DATE-OBS is not in the header");
  n.ask_eof(keyword_text, "KEYWORD=");
  // Input ends at the repeated question, so the run exits with status 1 and must leave the file as
  // it was.
  const auto none = run_expecting({{"h.fits", bytes}}, "16\nh.fits\nDATE-OBS\n", 1, n);
  EXPECT_EQ(none.file("h.fits"), bytes);
}

// The edits work on the chosen map of a file of several maps.
TEST(FitstoolHeaderEdits, WorkOnTheChosenMap) {
  E2E_REQUIRE("fitstool");
  Hdu a = image(16, {4, 3}, false);
  Hdu b = image(-32, {2, 2}, false);
  // The maps are the two extensions after the empty primary, so the answer 2 at the map question
  // picks b.
  const std::string bytes = as_string(file_bytes({empty_primary(), a, b}));
  // After the map number, the two empty lines take the defaults C and T, adding a COMMENT card to
  // map 2 only.
  const auto r = run_fitstool({{"m.fits", bytes}}, "13\nm.fits\n2\n\n\nsecond map\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Hdu b2 = b;
  // b had no cards of its own, so the COMMENT is its only one. Map a and the primary must come
  // back unchanged in the rebuilt file.
  b2.cards = {raw_card("COMMENT second map")};
  EXPECT_EQ(r.file("m.fits"), as_string(file_bytes({empty_primary(), a, b2})));
  EXPECT_TRUE(verified_in(r, "m.fits"));
}

}  // namespace
