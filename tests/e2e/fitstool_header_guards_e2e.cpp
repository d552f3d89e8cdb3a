// fitstool's header edits must never break a file that astropy or
// fitsverify reads: the keywords that give a table its structure, CONTINUE
// and a text value for a keyword the standard defines as a number are
// refused and asked again; BSCALE and BZERO are not written into a table;
// replacing or blanking a long text value takes its CONTINUE cards with it.
// Listings of tables print no pixel size line, and a listing whose END is
// the last card of its second record ends there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

// An empty primary header and a binary table of two rows with a name (map
// 1, the default at "MAP=", where the header tests ask for the map).
std::string table_file() {
  Hdu t = bintable(8, {"abcdefgh", "ijklmnop"});
  t.cards.push_back(string_card("EXTNAME", "ROWS"));
  return as_string(file_bytes({empty_primary(), t}));
}

// Both checkers accept the file the run left.
void expect_readable(const e2e::RunResult& r, const std::string& name) {
  EXPECT_TRUE(verified_in(r, name));
  EXPECT_TRUE(read_by_astropy(r.dir / name));
}

TEST(FitstoolTableHeader, BscaleAndBzeroAreNotWrittenIntoATable) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = table_file();
  const auto r = run_fitstool({{"t.fits", bytes}}, "15\nt.fits\n\n2.5\n7\n");
  EXPECT_TRUE(has(r.out, " ERROR:  The chosen map is not an image: BSCALE and BZERO were not "
                         "written\n"))
      << r.describe();
  EXPECT_FALSE(has(r.out, "BSCALE=")) << "asked before refusing";
  EXPECT_EQ(r.file("t.fits"), bytes);
  expect_readable(r, "t.fits");
}

TEST(FitstoolTableHeader, StructuralTableKeywordsAndContinueAreRefused) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = table_file();
  // Test 14: each refused keyword is asked again; then a harmless card.
  const auto written = run_fitstool(
      {{"t.fits", bytes}},
      "14\nt.fits\n\nTFORM1\nTFIELDS\ntbcol1\nTDIM1\nTHEAP\nCONTINUE\nAUTHOR\n\nAnn\nwho\n");
  for (const std::string k : {"TFORM1", "TFIELDS", "TBCOL1", "TDIM1", "THEAP"})
    EXPECT_TRUE(has(written.out, " ERROR:  The keyword " + k +
                                     " gives the header its structure and cannot be changed\n"))
        << k << written.describe();
  EXPECT_TRUE(has(written.out, " ERROR:  The keyword CONTINUE only carries on the text of the "
                               "card before it and cannot be written or blanked alone\n"));
  EXPECT_TRUE(has(written.file("t.fits"), raw_card("AUTHOR  = 'Ann     '           / who")));
  expect_readable(written, "t.fits");

  // Test 16: the same refusals; then the table's name is blanked.
  const auto blanked =
      run_fitstool({{"t.fits", bytes}}, "16\nt.fits\n\nTFORM1\nTFIELDS\nCONTINUE\nEXTNAME\n");
  EXPECT_TRUE(has(blanked.out, " ERROR:  The keyword TFORM1 gives the header its structure and "
                               "cannot be changed\n"))
      << blanked.describe();
  const std::string after = blanked.file("t.fits");
  EXPECT_FALSE(has(after, "EXTNAME"));
  EXPECT_TRUE(has(after, "TFORM1  = '8A      '"));
  EXPECT_EQ(after.size(), bytes.size());
  expect_readable(blanked, "t.fits");
}

// Every keyword the standard defines as a number refuses a text value with
// its message and the question again; BLANK like BSCALE and BZERO.
TEST(FitstoolStringCard, TextValuesForStandardNumbersAreRefused) {
  E2E_REQUIRE("fitstool");
  const Hdu h = image(16, {4, 3});
  const std::string bytes = as_string(file_bytes({h}));
  const std::vector<std::string> numeric = {"BLANK",   "BZERO",  "BSCALE", "DATAMIN",
                                            "DATAMAX", "EQUINOX", "EPOCH", "CRPIX1",
                                            "CRVAL2",  "CDELT1", "CROTA2", "CD1_2",
                                            "PC2_1"};
  std::string input = "14\nh.fits\n";
  for (const auto& k : numeric) input += k + "\n";
  input += "OBJECT\n\nM31\nthe galaxy\n";
  Dialogue d;
  d.start(14, "h.fits");
  d.one_map(3, 4, "I2 ");
  for (const auto& k : numeric) {
    d.ask(keyword_text, "KEYWORD=", k);
    d.error("The keyword " + k + " takes a number, not a text value");
  }
  d.ask(keyword_text, "KEYWORD=", "OBJECT");
  d.ask_default("Do you want to create (T = default) or update (F) a keycard?", "DUPLICATE=",
                echo_true);
  d.ask("Enter a value (up to 20 characters):", "STRING_VALUE=", "M31");
  d.ask("Enter a comment (up to 47 characters):", "STRING_COMMENT=", "the galaxy");
  const auto r = run_expecting({{"h.fits", bytes}}, input, 0, d);
  EXPECT_EQ(r.file("h.fits"),
            with_cards(h, before_end(h, "OBJECT  = 'M31     '           / the galaxy")));
  expect_readable(r, "h.fits");
}

// An image whose OBJECT runs on over two CONTINUE cards, then one more card.
Hdu long_string_image() {
  Hdu h = image(16, {4, 3});
  h.cards = {raw_card("OBJECT  = 'The first part of a very long name of an object that runs on &'"),
             raw_card("CONTINUE  'into a second card and &'"),
             raw_card("CONTINUE  'a third one'"), string_card("BUNIT", "COUNTS")};
  return h;
}

// The cards of `h` with cards `at`.. replaced by `news`.
std::vector<std::string> with_replaced(const Hdu& h, std::size_t at,
                                       const std::vector<std::string>& news) {
  auto cards = header_cards(h);
  for (std::size_t i = 0; i < news.size(); ++i) cards[at + i] = raw_card(news[i]);
  return cards;
}

TEST(FitstoolLongString, ReplacingItBlanksItsContinueCards) {
  E2E_REQUIRE("fitstool");
  const Hdu h = long_string_image();
  const std::string bytes = as_string(file_bytes({h}));
  const auto r = run_fitstool({{"h.fits", bytes}}, "14\nh.fits\nOBJECT\nF\nM 33\nTriangulum\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // SIMPLE BITPIX NAXIS NAXIS1 NAXIS2, then OBJECT at card 6.
  EXPECT_EQ(r.file("h.fits"),
            with_cards(h, with_replaced(h, 5, {"OBJECT  = 'M 33    '           / Triangulum", "",
                                               ""})));
  expect_readable(r, "h.fits");
}

TEST(FitstoolLongString, BlankingItBlanksItsContinueCards) {
  E2E_REQUIRE("fitstool");
  const Hdu h = long_string_image();
  const std::string bytes = as_string(file_bytes({h}));
  const auto r = run_fitstool({{"h.fits", bytes}}, "16\nh.fits\nOBJECT\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.file("h.fits"), with_cards(h, with_replaced(h, 5, {"", "", ""})));
  expect_readable(r, "h.fits");
}

// Test 12 on a table lists its header without a pixel size line.
TEST(FitstoolHeaderList, ATableHasNoPixelLine) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = table_file();
  const auto r = run_fitstool({{"t.fits", bytes}}, "12\nt.fits\n\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(has(r.out, "*** Primary Header ***")) << r.out;
  EXPECT_TRUE(has(r.out, "*** Map Header ***")) << r.out;
  EXPECT_TRUE(has(r.out, "XTENSION= 'BINTABLE'"));
  EXPECT_FALSE(has(r.out, " rows of ")) << r.out;
  EXPECT_EQ(r.file("t.fits"), bytes);
}

// A header of exactly two records: END is card 72, the last card of the
// second record.  The listing ends with it, counting 72 cards.
TEST(FitstoolHeaderList, EndAsTheLastCardOfTheSecondRecord) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(16, {4, 3});
  for (int i = 1; i <= 66; ++i) h.cards.push_back(raw_card("HISTORY step " + std::to_string(i)));
  const auto cards = header_cards(h);
  ASSERT_EQ(cards.size(), 72u);
  const std::string bytes = as_string(file_bytes({h}));
  ASSERT_EQ(bytes.substr(2 * 2880 - 80, 80), raw_card("END"));
  Dialogue d;
  d.start(12, "h.fits");
  d.one_map(3, 4, "I2 ");
  d.header_listing("*** Map Header ***", "map", cards);
  const auto r = run_expecting({{"h.fits", bytes}}, "12\nh.fits\n", 0, d);
  EXPECT_EQ(r.file("h.fits"), bytes);
}

}  // namespace
