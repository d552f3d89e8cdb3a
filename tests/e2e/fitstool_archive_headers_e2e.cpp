// The header tests (12 to 16) on the usual layout of archive files, written
// by astropy: a primary header without data (OBJECT, TELESCOP, DATE-OBS)
// followed by one image extension.  The primary header stands apart from
// the map, as in front of several extensions: test 12 lists it first, and
// "MAP=" lets the edits reach it (map 0) or the extension (map 1, the
// default).  A file whose primary header holds the image keeps the dialogue
// of one map, and the tests that move pixels still take the extension
// without a question.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::string map_text = "Enter the map number:  (default = 1)";

// Primary header without data, then a 4 x 3 image of 16-bit integers.
std::string archive_file() {
  return made_by_astropy(
      "p = fits.PrimaryHDU()\n"
      "p.header['OBJECT'] = ('M31', 'target')\n"
      "p.header['TELESCOP'] = 'Big dish'\n"
      "p.header['DATE-OBS'] = '2024-03-01'\n"
      "i = fits.ImageHDU(np.arange(12, dtype=np.int16).reshape(3, 4))\n"
      "i.header['BUNIT'] = 'COUNTS'\n"
      "fits.HDUList([p, i]).writeto('made.fits')\n");
}

// One header of a file: its cards up to END and where it starts and ends.
struct Header {
  std::vector<std::string> cards;  // END last
  std::size_t first = 0;           // byte of its first card
  std::size_t end = 0;             // byte after its last record
};

// The header that starts at byte `first` of `bytes`.
Header header_at(const std::string& bytes, std::size_t first) {
  Header h;
  h.first = first;
  std::size_t at = first;
  while (at + 80 <= bytes.size()) {
    h.cards.push_back(bytes.substr(at, 80));
    at += 80;
    if (h.cards.back().compare(0, 8, "END     ") == 0) break;
  }
  h.end = first + (at - first + 2879) / 2880 * 2880;
  return h;
}

// `bytes` with the card of `keyword` in the header `h` replaced by `card`.
std::string with_card_replaced(std::string bytes, const Header& h, const std::string& keyword,
                               const std::string& card) {
  const std::string key = (keyword + "        ").substr(0, 8);
  for (std::size_t k = 0; k < h.cards.size(); ++k) {
    if (h.cards[k].compare(0, 8, key) == 0) {
      bytes.replace(h.first + 80 * k, 80, raw_card(card));
      return bytes;
    }
  }
  ADD_FAILURE() << keyword << " is not in the header";
  return bytes;
}

// `bytes` with `card` put in front of the END card of `h` (the header has
// room for it in its last record).
std::string with_card_added(std::string bytes, const Header& h, const std::string& card) {
  const std::size_t end_card = h.first + 80 * (h.cards.size() - 1);
  EXPECT_LT(end_card + 80, h.end) << "no room for a card";
  bytes.replace(end_card, 160, raw_card(card) + raw_card("END"));
  return bytes;
}

// The start of a header test on the archive file, "MAP=" answered `map`
// ("" for the default).
void start(Dialogue& d, int test, const std::string& map) {
  d.start(test, "a.fits");
  d.line("There is one map in the file");
  if (map.empty()) {
    d.ask_default(map_text, "MAP=", echo_int_1);
  } else {
    d.ask(map_text, "MAP=", map);
  }
  if (map == "0") {
    d.line("Reading from the file");  // a header without axes has no size line
  } else {
    d.reading(3, 4, "I2 ", 1);
  }
  d.line("There is one plane in this map");
}

TEST(FitstoolArchiveHeaders, TheListingShowsThePrimaryHeaderFirst) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = archive_file();
  const Header primary = header_at(bytes, 0);
  const Header extension = header_at(bytes, primary.end);
  ASSERT_TRUE(has(primary.cards[4], "OBJECT  = 'M31     '")) << primary.cards[4];
  ASSERT_EQ(extension.cards[0].substr(0, 20), "XTENSION= 'IMAGE   '");
  // Map 1, the extension, by default; map 0, the primary header, on request.
  for (const std::string map : {"", "1", "0"}) {
    SCOPED_TRACE(map);
    Dialogue d;
    start(d, 12, map);
    d.header_listing("*** Primary Header ***", "primary", primary.cards);
    d.header_listing("*** Map Header ***", "map", map == "0" ? primary.cards : extension.cards);
    const auto r = run_expecting({{"a.fits", bytes}}, "12\na.fits\n" + map + "\n", 0, d);
    EXPECT_EQ(r.file("a.fits"), bytes);
  }

  // A map beyond the extension is refused and asked again.
  Dialogue d;
  d.start(12, "a.fits");
  d.line("There is one map in the file");
  d.ask(map_text, "MAP=", "2");
  d.error("Requested map does not exist");
  d.ask(map_text, "MAP=", "1");
  d.reading(3, 4, "I2 ", 1);
  d.line("There is one plane in this map");
  d.header_listing("*** Primary Header ***", "primary", primary.cards);
  d.header_listing("*** Map Header ***", "map", extension.cards);
  run_expecting({{"a.fits", bytes}}, "12\na.fits\n2\n1\n", 0, d);
}

// Tests 13 to 16 on map 0 change the primary header and nothing else; on
// the default map, the extension.
TEST(FitstoolArchiveHeaders, TheEditsReachThePrimaryHeaderAtMapZero) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = archive_file();
  const Header primary = header_at(bytes, 0);
  const Header extension = header_at(bytes, primary.end);
  const std::string update_text = "Do you want to create (T = default) or update (F) a keycard?";
  struct Case {
    std::string name;
    int test;
    std::string input;     // after the file name
    std::string expected;  // the file afterwards
    int hdu;               // the HDU astropy sees changed
    std::string change;    // how (see expect_astropy_change)
  };
  const std::vector<Case> cases = {
      {"OBJECT updated in the primary header", 14, "0\nOBJECT\nF\nM33\nTriangulum\n",
       with_card_replaced(bytes, primary, "OBJECT",
                          "OBJECT  = 'M33     '           / Triangulum"),
       0, "set_card('OBJECT', 'M33', 'Triangulum')"},
      {"OBJECT added to the extension", 14, "\nOBJECT\nF\nM33\nTriangulum\n",
       with_card_added(bytes, extension, "OBJECT  = 'M33     '           / Triangulum"), 1,
       "add('OBJECT', 'M33', 'Triangulum')"},
      {"HISTORY added to the primary header", 13, "0\nH\n\nreduced\n",
       with_card_added(bytes, primary, "HISTORY reduced"), 0, "add('HISTORY', 'reduced', '')"},
      {"DATE-OBS blanked in the primary header", 16, "0\nDATE-OBS\n",
       with_card_replaced(bytes, primary, "DATE-OBS", ""), 0, "drop('DATE-OBS')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r =
        run_fitstool({{"a.fits", bytes}}, std::to_string(c.test) + "\na.fits\n" + c.input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.file("a.fits"), c.expected);
    EXPECT_TRUE(verified_in(r, "a.fits"));
    expect_astropy_change(bytes, r.file("a.fits"), c.hdu, c.change);
  }

  // The whole dialogue of test 14 on map 0.
  Dialogue d;
  start(d, 14, "0");
  d.ask(keyword_text, "KEYWORD=", "OBJECT");
  d.ask(update_text, "DUPLICATE=", "F");
  d.ask("Enter a value (up to 20 characters):", "STRING_VALUE=", "M33");
  d.ask("Enter a comment (up to 47 characters):", "STRING_COMMENT=", "Triangulum");
  const auto r = run_expecting({{"a.fits", bytes}}, "14\na.fits\n" + cases[0].input, 0, d);
  EXPECT_EQ(r.file("a.fits"), cases[0].expected);

  // Test 15 on the extension: its scaling cards, in front of its END.
  const auto scaled = run_fitstool({{"a.fits", bytes}}, "15\na.fits\n\n2\n10\n");
  ASSERT_TRUE(scaled.exited_with(0)) << scaled.describe();
  const std::string with_bscale =
      with_card_added(bytes, extension, "BSCALE  =  0.2000000000000E+01 / Scaling factor");
  EXPECT_EQ(scaled.file("a.fits"),
            with_card_added(with_bscale, header_at(with_bscale, primary.end),
                            "BZERO   =  0.1000000000000E+02 / Zero offset"));
  EXPECT_TRUE(verified_in(scaled, "a.fits"));
}

// A file whose primary header holds the image (one map, the primary image)
// keeps the dialogue of one map: no "MAP=", no primary heading.  And the
// tests that move pixels take the archive file's extension without a
// question.
TEST(FitstoolArchiveHeaders, OtherLayoutsAndTestsKeepTheirDialogue) {
  E2E_REQUIRE("fitstool");
  const std::string plain = made_by_astropy(
      "p = fits.PrimaryHDU(np.arange(12, dtype=np.int16).reshape(3, 4))\n"
      "p.header['OBJECT'] = 'M31'\n"
      "p.writeto('made.fits')\n");
  Dialogue d;
  d.start_one_map(12, "p.fits", 3, 4, "I2 ");
  d.header_listing("*** Map Header ***", "map", header_at(plain, 0).cards);
  run_expecting({{"p.fits", plain}}, "12\np.fits\n", 0, d);

  const std::string bytes = archive_file();
  Dialogue row;
  row.start_one_map(1, "a.fits", 3, 4, "I2 ");
  row.ask("Enter the row number:  (default = 1)", "IROW=", "2");
  row.ask("Enter the start column and end column:", "COLUMNS=", "1 2");
  row.line("COLUMN       VALUE");
  row.raw("      1       4.000000    ");
  row.raw("      2       5.000000    ");
  const auto r = run_expecting({{"a.fits", bytes}}, "1\na.fits\n2\n1 2\n", 0, row);
  EXPECT_EQ(r.file("a.fits"), bytes);
}

}  // namespace
