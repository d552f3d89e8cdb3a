// fitstool's header edits (tests 13, 14, 16) on what other programs write:
// a keyword written in small letters, a keyword that occurs twice, values
// and comments longer than a card holds, the numbers of the coordinate and
// time descriptions and the cards of a compressed image.  Every answer that
// names no card, does not fit or would break the file is refused with a
// message and asked again; every file left passes fitsverify, and astropy
// sees the intended change and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::string update_text = "Do you want to create (T = default) or update (F) a keycard?";
const std::string value_text = "Enter a value (up to 20 characters):";
const std::string comment_text = "Enter a comment (up to 47 characters):";
const std::string occurrence_text = "Which occurence do you wish to overwrite?";

// A 4 x 3 image of 16-bit integers with the given cards.
Hdu image_with(std::vector<std::string> cards) {
  Hdu h = image(16, {4, 3});
  h.data = encode(16, ramp(12, -5, 1));
  h.cards = std::move(cards);
  return h;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

void start(Dialogue& d, int test) {
  d.start(test, "h.fits");
  d.one_map(3, 4, "I2 ");
}

// The file `r` left passes fitsverify, and astropy sees in it `bytes`
// changed by `change` in HDU `hdu` (see expect_astropy_change).
void expect_changed(const e2e::RunResult& r, const std::string& name, const std::string& bytes,
                    int hdu, const std::string& change) {
  EXPECT_TRUE(verified_in(r, name));
  expect_astropy_change(bytes, r.file(name), hdu, change);
}

// A keyword that occurs twice: "OCCURENCE=" refuses 0, -1 and 3 and asks
// again; the card finally named is the only one that changes.
TEST(FitstoolHeaderCards, AnOccurrenceThatIsNotThereIsAskedAgain) {
  E2E_REQUIRE("fitstool");
  const Hdu h = image_with({raw_card("HISTORY first"), raw_card("HISTORY second"),
                            string_card("BUNIT", "COUNTS")});
  const std::string bytes = file_of({h});
  Dialogue d;
  start(d, 13);
  d.line("Enter a keyword choice:");
  d.line("     C = COMMENT (default)");
  d.line("     H = HISTORY");
  d.ask(" ", "KEYWORD_CHOICE=", "H");
  d.ask("Do you want to create/duplicate (T = default) or replace (F) a keycard?", "DUPLICATE=",
        "F");
  d.ask("Enter the text (up to 72 characters):", "STRING=", "third");
  d.line("The keyword HISTORY occurs    2 times.");
  for (const std::string wrong : {"0", "-1", "3"}) {
    d.ask(occurrence_text, "OCCURENCE=", wrong);
    d.error("The occurrence must be from 1 to 2");
  }
  d.ask(occurrence_text, "OCCURENCE=", "2");
  const auto r =
      run_expecting({{"h.fits", bytes}}, "13\nh.fits\nH\nF\nthird\n0\n-1\n3\n2\n", 0, d);
  auto cards = header_cards(h);
  cards[6] = raw_card("HISTORY third");
  EXPECT_EQ(r.file("h.fits"), with_cards(h, cards));
  expect_changed(r, "h.fits", bytes, 0,
                 "cards[[i for i, c in enumerate(cards) if c[0] == 'HISTORY'][1]] = "
                 "('HISTORY', 'third', '')");

  // End of input at "OCCURENCE=" ends the run with status 1, the file as it was.
  const auto ended = run_fitstool({{"h.fits", bytes}}, "13\nh.fits\nH\nF\nthird\n5\n");
  EXPECT_TRUE(ended.exited_with(1)) << ended.describe();
  EXPECT_TRUE(has(ended.out, " ERROR:  The occurrence must be from 1 to 2\n"));
  EXPECT_EQ(ended.file("h.fits"), bytes);
}

// The same for a string card (test 14) and a blank card (test 16) of a
// keyword that another program wrote twice.
TEST(FitstoolHeaderCards, AnOccurrenceOfAStringCardIsAskedAgain) {
  E2E_REQUIRE("fitstool");
  const Hdu h = image_with({string_card("OBSERVER", "Ann"), string_card("OBSERVER", "Bob"),
                            string_card("BUNIT", "COUNTS")});
  const std::string bytes = file_of({h});
  const auto r = run_fitstool({{"h.fits", bytes}},
                              "14\nh.fits\nOBSERVER\nF\nCy\nthe second\n0\n-1\n3\n2\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(occurrences(r.out, " ERROR:  The occurrence must be from 1 to 2\n"), 3) << r.out;
  auto cards = header_cards(h);
  cards[6] = raw_card("OBSERVER= 'Cy      '           / the second");
  EXPECT_EQ(r.file("h.fits"), with_cards(h, cards));
  // (Two OBSERVER cards stay, as they were: fitsverify warns of them.)
  expect_astropy_change(bytes, r.file("h.fits"), 0,
                        "cards[where('BUNIT') - 1] = ('OBSERVER', 'Cy', 'the second')");

  const auto blanked = run_fitstool({{"h.fits", bytes}}, "16\nh.fits\nOBSERVER\n3\n0\n1\n");
  ASSERT_TRUE(blanked.exited_with(0)) << blanked.describe();
  EXPECT_EQ(occurrences(blanked.out, " ERROR:  The occurrence must be from 1 to 2\n"), 2);
  cards = header_cards(h);
  cards[5] = raw_card("");
  EXPECT_EQ(blanked.file("h.fits"), with_cards(h, cards));
  expect_changed(blanked, "h.fits", bytes, 0, "drop('OBSERVER')");
}

// A card written in small letters by another program is found by its
// upper-case name: updated in place (in capitals, after which fitsverify
// accepts the file), or blanked; no second card is added.
TEST(FitstoolHeaderCards, ACardInSmallLettersIsFoundByItsName) {
  E2E_REQUIRE("fitstool");
  const Hdu h = image_with({raw_card("lowkey  = 'x'"), string_card("BUNIT", "COUNTS")});
  const std::string bytes = file_of({h});
  const auto r = run_fitstool({{"h.fits", bytes}}, "14\nh.fits\nLOWKEY\nF\ny\nnew one\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  auto cards = header_cards(h);
  cards[5] = raw_card("LOWKEY  = 'y       '           / new one");
  EXPECT_EQ(r.file("h.fits"), with_cards(h, cards));
  expect_changed(r, "h.fits", bytes, 0, "set_card('LOWKEY', 'y', 'new one')");

  const auto typed_small = run_fitstool({{"h.fits", bytes}}, "14\nh.fits\nlowkey\nF\ny\nnew one\n");
  ASSERT_TRUE(typed_small.exited_with(0)) << typed_small.describe();
  EXPECT_EQ(typed_small.file("h.fits"), with_cards(h, cards));

  const auto blanked = run_fitstool({{"h.fits", bytes}}, "16\nh.fits\nlowkey\n");
  ASSERT_TRUE(blanked.exited_with(0)) << blanked.describe();
  cards[5] = raw_card("");
  EXPECT_EQ(blanked.file("h.fits"), with_cards(h, cards));
  expect_changed(blanked, "h.fits", bytes, 0, "drop('LOWKEY')");
}

// A value longer than the 68 columns a card gives it, or a comment longer
// than the room the value leaves, is refused and asked again.
TEST(FitstoolHeaderCards, AValueOrCommentThatDoesNotFitIsAskedAgain) {
  E2E_REQUIRE("fitstool");
  const Hdu h = image_with({string_card("BUNIT", "COUNTS")});
  const std::string bytes = file_of({h});
  const std::string too_long(69, 'v');
  const std::string quoted = std::string(67, 'q') + "'";  // 69 columns, its quote doubled
  const std::string thirty(30, 't');
  const std::string comment_28(28, 'c');
  const std::string comment_27(27, 'c');
  Dialogue d;
  start(d, 14);
  d.ask(keyword_text, "KEYWORD=", "NOTE");
  d.ask_default(update_text, "DUPLICATE=", echo_true);
  for (const std::string& v : {too_long, quoted}) {
    d.ask(value_text, "STRING_VALUE=", v);
    d.error("The value is too long: a card holds at most 68 characters of it, a quote counting "
            "twice");
  }
  d.ask(value_text, "STRING_VALUE=", thirty);
  d.ask(comment_text, "STRING_COMMENT=", comment_28);
  d.error("The comment is too long: with this value the card holds at most 27 characters of it");
  d.ask(comment_text, "STRING_COMMENT=", comment_27);
  const auto r = run_expecting({{"h.fits", bytes}},
                               "14\nh.fits\nNOTE\n\n" + too_long + "\n" + quoted + "\n" + thirty +
                                   "\n" + comment_28 + "\n" + comment_27 + "\n",
                               0, d);
  EXPECT_EQ(r.file("h.fits"),
            with_cards(h, before_end(h, "NOTE    = '" + thirty + "        ' / " + comment_27)));
  expect_changed(r, "h.fits", bytes, 0, "add('NOTE', '" + thirty + "', '" + comment_27 + "')");

  // A value of 49 to 68 columns leaves no room: only a blank comment fits.
  const std::string full(68, 'w');
  Dialogue n;
  start(n, 14);
  n.ask(keyword_text, "KEYWORD=", "NOTE");
  n.ask_default(update_text, "DUPLICATE=", echo_true);
  n.ask(value_text, "STRING_VALUE=", full);
  n.ask(comment_text, "STRING_COMMENT=", "x");
  n.error("With this value the card holds no comment: answer with a blank");
  n.ask(comment_text, "STRING_COMMENT=", " ");
  const auto none =
      run_expecting({{"h.fits", bytes}}, "14\nh.fits\nNOTE\n\n" + full + "\nx\n \n", 0, n);
  EXPECT_EQ(none.file("h.fits"), with_cards(h, before_end(h, "NOTE    = '" + full + "'")));
  expect_changed(none, "h.fits", bytes, 0, "add('NOTE', '" + full + "', '')");
}

// A header holds printable ASCII only: a text, value or comment holding any
// other byte (a letter of UTF-8, a Latin-1 byte, a tab, DEL) is refused with
// a message and asked again, never written with blanks in its place.
TEST(FitstoolHeaderCards, TextOutsidePrintableAsciiIsAskedAgain) {
  E2E_REQUIRE("fitstool");
  const Hdu h = image_with({string_card("BUNIT", "COUNTS")});
  const std::string bytes = file_of({h});
  const std::vector<std::string> outside = {"Flux in \xc3\x85ngstr\xc3\xb6m units",
                                            "Flux in \xc5ngstr\xf6m units", "Flux\tin units",
                                            "Flux in units\x7f", "\x1b[1mFlux"};
  const auto refusal = [](const std::string& what) {
    return "The " + what +
           " holds characters that a header cannot hold: only printable ASCII characters "
           "(codes 32 to 126) may be written";
  };
  struct Case {
    int test;
    std::string what;  // the text refused
  };
  for (const Case& c : {Case{13, "text"}, Case{14, "value"}, Case{14, "comment"}}) {
    SCOPED_TRACE(c.what);
    Dialogue d;
    start(d, c.test);
    std::string input = std::to_string(c.test) + "\nh.fits\n";
    // The refused answers at the question of the text, then "Flux in A units".
    const auto refused_then_taken = [&](const std::string& text, const std::string& keyword) {
      for (const auto& o : outside) {
        d.ask(text, keyword, o);
        d.error(refusal(c.what));
        input += o + "\n";
      }
      d.ask(text, keyword, "Flux in A units");
      input += "Flux in A units\n";
    };
    std::string card;
    if (c.test == 13) {
      d.line("Enter a keyword choice:");
      d.line("     C = COMMENT (default)");
      d.line("     H = HISTORY");
      d.ask(" ", "KEYWORD_CHOICE=", "H");
      d.ask_default("Do you want to create/duplicate (T = default) or replace (F) a keycard?",
                    "DUPLICATE=", echo_true);
      input += "H\n\n";
      refused_then_taken("Enter the text (up to 72 characters):", "STRING=");
      card = "HISTORY Flux in A units";
    } else {
      d.ask(keyword_text, "KEYWORD=", "NOTE");
      d.ask_default(update_text, "DUPLICATE=", echo_true);
      input += "NOTE\n\n";
      if (c.what == "value") {
        refused_then_taken(value_text, "STRING_VALUE=");
        d.ask(comment_text, "STRING_COMMENT=", "why");
        input += "why\n";
        card = "NOTE    = 'Flux in A units   ' / why";
      } else {
        d.ask(value_text, "STRING_VALUE=", "x");
        input += "x\n";
        refused_then_taken(comment_text, "STRING_COMMENT=");
        card = "NOTE    = 'x       '           / Flux in A units";
      }
    }
    const auto r = run_expecting({{"h.fits", bytes}}, input, 0, d);
    EXPECT_EQ(r.file("h.fits"), with_cards(h, before_end(h, card)));
    EXPECT_TRUE(verified_in(r, "h.fits"));

    // End of input after a refusal leaves the file as it was (status 1).
    const auto ended = run_fitstool({{"h.fits", bytes}}, input.substr(0, input.find("Flux in A")));
    EXPECT_TRUE(ended.exited_with(1)) << ended.describe();
    EXPECT_EQ(ended.file("h.fits"), bytes);
  }
}

// The numbers of the coordinate and time descriptions (with an alternate
// description letter where the standard gives one) take no text value.
TEST(FitstoolHeaderCards, CoordinateAndTimeNumbersTakeNoText) {
  E2E_REQUIRE("fitstool");
  const Hdu h = image_with({string_card("BUNIT", "COUNTS")});
  const std::string bytes = file_of({h});
  const std::vector<std::string> numeric = {
      "WCSAXES", "WCSAXESA", "LONPOLE", "LONPOLEA", "LATPOLEB", "RESTFRQ", "RESTFRQA", "RESTWAVA",
      "EQUINOXA", "OBSGEO-X", "OBSGEO-Y", "OBSGEO-Z", "MJD-OBS", "MJD-AVG", "VELOSYSA",
      "ZSOURCEA", "VELANGLA", "CRDER1A", "PV1_1A"};
  std::string input = "14\nh.fits\n";
  Dialogue d;
  start(d, 14);
  for (const auto& k : numeric) {
    input += k + "\n";
    d.ask(keyword_text, "KEYWORD=", k);
    d.error("The keyword " + k + " takes a number, not a text value");
  }
  input += "RADESYS\n\nICRS\nframe\n";
  d.ask(keyword_text, "KEYWORD=", "RADESYS");
  d.ask_default(update_text, "DUPLICATE=", echo_true);
  d.ask(value_text, "STRING_VALUE=", "ICRS");
  d.ask(comment_text, "STRING_COMMENT=", "frame");
  const auto r = run_expecting({{"h.fits", bytes}}, input, 0, d);
  EXPECT_EQ(r.file("h.fits"),
            with_cards(h, before_end(h, "RADESYS = 'ICRS    '           / frame")));
  expect_changed(r, "h.fits", bytes, 0, "add('RADESYS', 'ICRS', 'frame')");
}

// A compressed image written by astropy: a binary table with ZIMAGE = T.
std::string compressed_image_file() {
  e2e::RunOptions o;
  o.program = "/usr/bin/python3";
  o.args = {"-c",
            "import numpy as np\n"
            "from astropy.io import fits\n"
            "c = fits.CompImageHDU(np.arange(64, dtype=np.int16).reshape(8, 8))\n"
            "c.header['OBJECT'] = 'ramp'\n"
            "fits.HDUList([fits.PrimaryHDU(), c]).writeto('c.fits')\n"};
  const auto r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  return r.file("c.fits");
}

// In the header of a compressed image the cards that describe it are not
// the user's: neither a text value nor a blank may replace them.
TEST(FitstoolHeaderCards, TheCardsOfACompressedImageAreRefused) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = compressed_image_file();
  ASSERT_TRUE(has(bytes, "ZIMAGE  =                    T"));
  std::string input = "14\nc.fits\n\n";  // the default map, the image
  for (const std::string k : {"ZNAXIS1", "ZBITPIX", "ZTILE1", "ZCMPTYPE", "ZNAME1", "ZVAL1"})
    input += k + "\n";
  input += "OBSERVER\n\nAnn\nwho\n";
  const auto r = run_fitstool({{"c.fits", bytes}}, input);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_FALSE(has(r.out, "pixels cannot be read or written")) << r.out;
  for (const std::string k : {"ZNAXIS1", "ZBITPIX", "ZTILE1", "ZCMPTYPE", "ZNAME1", "ZVAL1"})
    EXPECT_TRUE(has(r.out, " ERROR:  The keyword " + k +
                               " describes the compressed image and cannot be changed\n"))
        << k << r.out;
  expect_changed(r, "c.fits", bytes, 1, "add('OBSERVER', 'Ann', 'who')");

  const auto blanked =
      run_fitstool({{"c.fits", bytes}}, "16\nc.fits\n\nZBITPIX\nZIMAGE\nZNAXIS\nOBJECT\n");
  ASSERT_TRUE(blanked.exited_with(0)) << blanked.describe();
  for (const std::string k : {"ZBITPIX", "ZIMAGE", "ZNAXIS"})
    EXPECT_TRUE(has(blanked.out, " ERROR:  The keyword " + k +
                                     " describes the compressed image and cannot be changed\n"))
        << k << blanked.out;
  expect_changed(blanked, "c.fits", bytes, 1, "drop('OBJECT')");
}

}  // namespace
