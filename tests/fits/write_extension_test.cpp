// The rewrite of a plain image into a primary header and one IMAGE
// extension, in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fits/extension_form.hpp"
#include "fits/index.hpp"
#include "tests/fits/write_test_support.hpp"

namespace {

using namespace write_testing;
using fixture::Hdu;

class ExtensionForm : public WriteSession {
 protected:
  // A plain R4 image of 100 x 50 whose header has `cards` after the axes.
  Hdu image_with(std::vector<std::string> cards) {
    Hdu img = fixture::image(-32, {100, 50});
    img.cards = std::move(cards);
    img.data = fixture::encode(-32, fixture::ramp(5000, 3300.25, 0.25));  // bytes that spell "END"
    return img;
  }
  std::vector<std::string> padded(const std::vector<std::string>& cards) {
    std::vector<std::string> out;
    for (const auto& c : cards) out.push_back(raw_card(c));
    return out;
  }
};

TEST_F(ExtensionForm, TheWorkedExample) {
  const std::vector<std::string> extra{
      fixture::string_card("OBJECT", "M31"), fixture::real_card("CRPIX1", 50.5),
      fixture::real_card("CRVAL1", 10.0), fixture::real_card("CDELT1", 0.5),
      fixture::string_card("CTYPE1", "RA---TAN"), fixture::string_card("CUNIT1", "deg")};
  const Hdu img = image_with(extra);
  const auto old_cards = fixture::header_cards(img);  // SIMPLE .. CUNIT1, END: 12 cards
  ASSERT_EQ(old_cards.size(), 12u);
  put("x.fits", fixture::file_bytes({img}));
  const std::string before = file("x.fits");
  ASSERT_EQ(before.size(), 8u * 2880);

  // Maps 2 added with everything given: conversion, then the new map.
  const auto r = write_open(11, "x.fits", 2, 1, 1, 0, 100, 50, "R4 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nmaps, 2);
  support::close_unit(11);
  const std::string after = file("x.fits");
  ASSERT_EQ(after.size(), 17u * 2880);  // 2 headers + 7 data + 1 header + 7 data

  EXPECT_EQ(record_text(after, 1),
            records_text({old_cards[0], old_cards[1], "NAXIS   =                    0 / ",
                        "EXTEND  =                    T / There are FITS extensions",
                        old_cards[5], "END"}));
  EXPECT_EQ(record_text(after, 2),
            records_text({"XTENSION= 'IMAGE   '           / Image extension", old_cards[1],
                        old_cards[2], old_cards[3], old_cards[4],
                        "PCOUNT  =                    0 / ", "GCOUNT  =                    1 / ",
                        old_cards[5], old_cards[6], old_cards[7], old_cards[8], old_cards[9],
                        old_cards[10], "END"}));
  // The pixels, byte for byte, from record 3 on.
  EXPECT_EQ(after.substr(2 * 2880, 7 * 2880), before.substr(2880));
  EXPECT_EQ(record_text(after, 10).substr(0, 20), "XTENSION= 'IMAGE   '");
  EXPECT_EQ(after.substr(10 * 2880), std::string(7 * 2880, '\0'));
  expect_verified("x.fits");
}

struct HeaderCase {
  const char* name;
  int fillers;      // cards after the axes
  int extend;       // 0 none, 1 T, 2 F
  bool blocked;     // a BLOCKED card among them
  bool scaled;      // BSCALE / BZERO cards
};

class ExtensionHeaders : public ExtensionForm, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ExtensionHeaders, ExactRecordsNoStaleBytesSamePixels) {
  const HeaderCase c = GetParam();
  std::vector<std::string> cards;
  if (c.extend) cards.push_back(fixture::logical_card("EXTEND", c.extend == 1, "old comment"));
  if (c.blocked) cards.push_back(fixture::logical_card("BLOCKED", true));
  if (c.scaled) {
    cards.push_back(fixture::real_card("BSCALE", 2.0));
    cards.push_back(fixture::real_card("BZERO", 10.0));
  }
  // A full set of coordinate cards when there is room, then plain ones.
  const std::vector<std::string> wcs{
      fixture::real_card("CRPIX1", 1.0),  fixture::real_card("CRPIX2", 1.0),
      fixture::real_card("CRVAL1", 0.0),  fixture::real_card("CRVAL2", 0.0),
      fixture::real_card("CDELT1", 1.0),  fixture::real_card("CDELT2", 1.0),
      fixture::string_card("CTYPE1", "X"), fixture::string_card("CTYPE2", "Y")};
  for (int i = 0; i < c.fillers; ++i)
    cards.push_back(c.fillers >= 8 && i < 8 ? wcs[static_cast<std::size_t>(i)]
                                           : fixture::int_card("FILL" + std::to_string(i), i));
  const Hdu img = image_with(cards);
  put("h.fits", fixture::file_bytes({img}));
  const std::string before = file("h.fits");
  const std::int64_t old_header = static_cast<std::int64_t>(fixture::header_cards(img).size() + 35) / 36;

  open_indexed(11, "h.fits");
  ASSERT_EQ(fits::convert_to_extension_form(11, 0), 0);
  support::close_unit(11);
  const std::string after = file("h.fits");

  // Walk the new headers: each ends with END and blanks, the next follows.
  auto header_end = [&](std::int64_t first) {
    for (std::int64_t rec = first;; ++rec) {
      const std::string r = record_text(after, rec);
      for (std::size_t at = 0; at < 2880; at += 80)
        if (r.substr(at, 80) == raw_card("END")) {
          EXPECT_EQ(r.substr(at + 80), std::string(2880 - at - 80, ' ')) << "stale bytes";
          return rec;
        }
    }
  };
  const std::int64_t p = header_end(1);
  EXPECT_EQ(record_text(after, p + 1).substr(0, 20), "XTENSION= 'IMAGE   '");
  const std::int64_t x = header_end(p + 1);
  EXPECT_EQ(after.substr(static_cast<std::size_t>(x * 2880)),
            before.substr(static_cast<std::size_t>(old_header * 2880)));
  EXPECT_EQ(after.find("BLOCKED"), std::string::npos);

  // The primary: no axis sizes, one EXTEND = T.
  const std::string primary = after.substr(0, static_cast<std::size_t>(p * 2880));
  EXPECT_EQ(primary.find("NAXIS1"), std::string::npos);
  EXPECT_EQ(primary.find("CDELT"), std::string::npos);
  const auto e = primary.find("EXTEND  =                    T");
  ASSERT_NE(e, std::string::npos);
  EXPECT_EQ(primary.find("EXTEND", e + 1), std::string::npos);
  if (c.extend) {
    EXPECT_EQ(primary.substr(e + 30, 14), " / old comment");
  }

  open_indexed(11, "h.fits");
  EXPECT_EQ(fits::fitsfacts_integer4[11].form, fits::FileForm::extensions);
  EXPECT_EQ(fits::fitsfacts_integer4[11].map_count, 1);
  support::close_unit(11);
  expect_verified("h.fits");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExtensionHeaders,
                         ::testing::Values(HeaderCase{"axes_only", 0, 0, false, false},
                                           HeaderCase{"blocked", 0, 0, true, false},
                                           HeaderCase{"scaled", 6, 0, false, true},
                                           HeaderCase{"end_is_card_36", 30, 0, false, false},
                                           HeaderCase{"end_is_card_35", 29, 0, false, false},
                                           HeaderCase{"card_36_extend_true", 29, 1, false, false},
                                           HeaderCase{"extend_false_blocked", 28, 2, true, false},
                                           HeaderCase{"two_records", 31, 0, false, false},
                                           HeaderCase{"three_records_everything", 66, 1, true, true},
                                           HeaderCase{"four_records_extend_false", 100, 2, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtensionForm, EveryAxisCardLeavesThePrimary) {
  Hdu cube = fixture::image(16, {6, 5, 2});
  cube.data = fixture::encode(16, fixture::ramp(60, -30, 0.25));
  put("cube.fits", fixture::file_bytes({cube}));
  const std::string before = file("cube.fits");
  open_indexed(11, "cube.fits");
  ASSERT_EQ(fits::convert_to_extension_form(11, 0), 0);
  support::close_unit(11);
  const std::string after = file("cube.fits");
  EXPECT_EQ(record_text(after, 1),
            records_text({"SIMPLE  =                    T / conforms to FITS standard",
                        "BITPIX  =                   16", "NAXIS   =                    0 / ",
                        "EXTEND  =                    T / There are FITS extensions", "END"}));
  EXPECT_EQ(record_text(after, 2),
            records_text({"XTENSION= 'IMAGE   '           / Image extension",
                        "BITPIX  =                   16", "NAXIS   =                    3",
                        "NAXIS1  =                    6", "NAXIS2  =                    5",
                        "NAXIS3  =                    2", "PCOUNT  =                    0 / ",
                        "GCOUNT  =                    1 / ", "END"}));
  EXPECT_EQ(after.substr(2 * 2880), before.substr(2880));
  expect_verified("cube.fits");
}

TEST_F(ExtensionForm, AFailureAnywhereLeavesTheFileAsItWas) {
  const Hdu img = image_with({fixture::string_card("OBJECT", "M31")});
  const auto original = fixture::file_bytes({img});
  put("f.fits", original);
  const std::string before = file("f.fits");
  open_indexed(11, "f.fits");
  ASSERT_EQ(fits::convert_to_extension_form(11, 3), 0);
  support::close_unit(11);
  const std::string converted = file("f.fits");

  const int failures = fault_loop(
      [&] {
        support::close_unit(11);
        put("f.fits", original);
        open_indexed(11, "f.fits");
      },
      [&] { return fits::convert_to_extension_form(11, 3); },
      [&](std::int32_t ierr, int n) {
        EXPECT_EQ(file("f.fits"), ierr == 0 ? converted : before) << "write " << n;
      });
  EXPECT_GE(failures, 3);  // the growth, the move, the headers
}

TEST_F(ExtensionForm, OnlyAPlainImageIsRewritten) {
  put("e.fits", fixture::file_bytes({fixture::empty_primary(), fixture::image(16, {4, 4}, false)}));
  const std::string before = file("e.fits");
  open_indexed(11, "e.fits");
  EXPECT_EQ(fits::convert_to_extension_form(11, 0), 2);
  EXPECT_NE(screen().find(" ERROR:  The file is not a plain image; it was not changed"),
            std::string::npos);
  EXPECT_EQ(file("e.fits"), before);
}

// The rewrite writes the old cards as printable text.  A header whose data
// size the index could not read, or in which a card describing the data
// would read differently once its bytes outside 32-126 are blanks, is
// refused: the conversion would give the pixels another size, place or
// meaning (an unreadable NAXIS1 of a 6 x 4 image became readable and the
// image claimed 48 bytes that were the next header's).  A text card with
// such bytes is still rewritten.
TEST_F(ExtensionForm, HeadersThatWouldReadDifferentlyAreNotRewritten) {
  struct Case {
    const char* name;
    std::vector<std::string> cards;  // replacing the card of the same keyword, or added
    const char* refusal;             // nullptr: converted
  };
  const std::string size_untold = "The header of the file does not tell the size of its data";
  const std::string not_text = "A card that describes the data of the image holds bytes that are not text";
  const std::vector<Case> cases{
      {"NAXIS1 unreadable", {"NAXIS1  =    \xcd                6"}, size_untold.c_str()},
      {"BITPIX unreadable", {"BITPIX  =  \xff               -32"}, size_untold.c_str()},
      {"BSCALE becomes readable", {"BSCALE  =                  2\xcd" "5"}, not_text.c_str()},
      {"keyword becomes BZERO", {"BZERO\xcd  =                  100"}, not_text.c_str()},
      {"card becomes END", {"END\x80"}, not_text.c_str()},
      {"BLANK with a high byte", {"BLANK   =                \xe9  -1"}, not_text.c_str()},
      {"CTYPE3 becomes COMPLEX", {"CTYPE3  = 'COMPLEX\x80'"}, not_text.c_str()},
      {"control bytes are blanks already", {"BSCALE  =                  2\x01" "5"}, nullptr},
      {"text with high bytes", {"OBJECT  = 'Caf\xc3\xa9'"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hdu img = fixture::image(16, {6, 4});
    std::vector<std::string> cards = fixture::header_cards(img);
    for (const std::string& replacement : c.cards) {
      const std::string card = raw_card(replacement);
      auto same = std::find_if(cards.begin(), cards.end(),
                               [&](const std::string& k) { return k.substr(0, 8) == card.substr(0, 8); });
      if (same != cards.end())
        *same = card;
      else
        cards.insert(cards.end() - 1, card);
    }
    fixture::Bytes bytes = fixture::records_of_cards(cards);
    bytes.resize(bytes.size() + 2880, std::byte{0});
    put("u.fits", bytes);
    const std::string before = file("u.fits");
    open_indexed(11, "u.fits");
    screen();
    const int rc = fits::convert_to_extension_form(11, 0);
    const std::string said = screen();
    if (c.refusal) {
      EXPECT_EQ(rc, 2);
      EXPECT_NE(said.find(std::string(" ERROR:  ") + c.refusal), std::string::npos) << said;
      EXPECT_EQ(file("u.fits"), before);
    } else {
      EXPECT_EQ(rc, 0) << said;
      EXPECT_NE(file("u.fits"), before);
    }
    support::close_all_units();
  }
}

// An EXTEND card whose value stands anywhere but in column 30 becomes a
// fresh EXTEND = T card with the old comment.
TEST_F(ExtensionForm, AFreeFormatExtendKeepsItsComment) {
  put("x.fits", fixture::file_bytes({image_with({raw_card("EXTEND  = F / my own comment")})}));
  open_indexed(11, "x.fits");
  ASSERT_EQ(fits::convert_to_extension_form(11, 0), 0);
  support::close_unit(11);
  EXPECT_NE(record_text(file("x.fits"), 1).find(raw_card("EXTEND  =                    T / my own comment")),
            std::string::npos);
  expect_verified("x.fits");
}

// Old headers of three records whose cards the new ones leave out (stale
// checksums): the new headers take one record less, the pixels move
// towards the front, and no record of them stays behind.
TEST_F(ExtensionForm, AShorterHeaderLeavesNoStaleRecord) {
  Hdu img = fixture::image(16, {10, 10});
  img.data = fixture::encode(16, fixture::ramp(100, -50));
  for (int i = 0; i < 75; ++i) img.cards.push_back(fixture::string_card("DATASUM", "0"));
  put("s.fits", fixture::file_bytes({img}));
  const std::string before = file("s.fits");
  ASSERT_EQ(before.size(), 4u * 2880);
  open_indexed(11, "s.fits");
  ASSERT_EQ(fits::convert_to_extension_form(11, 0), 0);
  support::close_unit(11);
  const std::string after = file("s.fits");
  ASSERT_EQ(after.size(), 3u * 2880);
  EXPECT_EQ(after.substr(2 * 2880), before.substr(3 * 2880));
  expect_verified("s.fits");
}

TEST_F(ExtensionForm, StaleChecksumsAreLeftOut) {
  fixture::Hdu img = fixture::image(16, {10, 10});
  img.cards = {fixture::string_card("CHECKSUM", "9aLBBZJA9ZJAAZJA"),
               fixture::string_card("DATASUM", "1234"), fixture::string_card("OBJECT", "kept")};
  put("k.fits", fixture::file_bytes({img}));
  open_indexed(11, "k.fits");
  ASSERT_EQ(fits::convert_to_extension_form(11, 0), 0);
  support::close_unit(11);
  const std::string after = file("k.fits");
  EXPECT_EQ(after.find("CHECKSUM"), std::string::npos);
  EXPECT_EQ(after.find("DATASUM"), std::string::npos);
  EXPECT_NE(after.find("OBJECT"), after.rfind("OBJECT"));  // in both headers
  expect_verified("k.fits");
}

}  // namespace

namespace {

// A plain image whose header already holds PCOUNT and GCOUNT (as some
// writers put them after the axes): after the conversion the extension
// holds each exactly once, right after its axes, the primary header none,
// and the file passes fitsverify.
TEST_F(ExtensionForm, ExistingPcountAndGcountAreNotRepeated) {
  const Hdu img = image_with({fixture::int_card("PCOUNT", 0), fixture::int_card("GCOUNT", 1),
                              fixture::string_card("OBJECT", "M31")});
  const auto old_cards = fixture::header_cards(img);  // SIMPLE .. NAXIS2, PCOUNT, GCOUNT, OBJECT, END
  ASSERT_EQ(old_cards.size(), 9u);
  put("p.fits", fixture::file_bytes({img}));
  ASSERT_EQ(write_open(11, "p.fits", 2, 1, 1, 0, 100, 50, "R4 ").ierr, 0);
  support::close_unit(11);
  const std::string after = file("p.fits");
  EXPECT_EQ(record_text(after, 1),
            records_text({old_cards[0], old_cards[1], "NAXIS   =                    0 / ",
                          "EXTEND  =                    T / There are FITS extensions",
                          old_cards[7], "END"}));
  EXPECT_EQ(record_text(after, 2),
            records_text({"XTENSION= 'IMAGE   '           / Image extension", old_cards[1],
                          old_cards[2], old_cards[3], old_cards[4],
                          "PCOUNT  =                    0 / ", "GCOUNT  =                    1 / ",
                          old_cards[7], "END"}));
  expect_verified("p.fits");
}

}  // namespace
