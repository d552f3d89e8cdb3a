// The header card readers: string values, comments, integers, reals and
// cards by position, on headers built by the test fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fits/card_readers.hpp"
#include "fits/index.hpp"
#include "support/stop.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;
using support::padded;
// The unit used by every test here. The range tests reject units 10, 21, 0, -3 and 99, so 12 must
// lie inside the accepted range.
constexpr int lu = 12;

// CardReaders: builds files with the fixture, opens them on unit lu, and wraps the two readers
// that write into caller buffers.
class CardReaders : public fits_testing::FitsSession {
 protected:
  // Writes the HDUs to c.fits and connects the file to lu. It then builds the index with
  // get_fits_info, which every reader below relies on; the empty screen shows indexing printed
  // nothing.
  void open_file(const std::vector<Hdu>& hdus, bool verify = true) {
    const auto path = put("c.fits", file_bytes(hdus));
    // Verification is skipped for headers that carry duplicated or irregular cards on purpose.
    if (verify) {
      ASSERT_VERIFIED(path);
    }
    connect(lu, "c.fits");
    fits::get_fits_info(lu);
    ASSERT_EQ(screen(), "");
  }
  // An image header with the given further cards.
  void open_image(std::vector<std::string> cards, bool verify = true) {
    // A 16-bit image with NAXIS1=10 and NAXIS2=4, the axes AxesComeFromTheIndex reads back; the
    // given cards replace any extra cards.
    Hdu h = image(16, {10, 4});
    h.cards = std::move(cards);
    open_file({h}, verify);
  }
  // The buffer is prefilled with '#' so any byte chfitsmhv leaves unwritten shows up; the expected
  // results show it blank-pads to len.
  std::string ch(int map, std::string_view key, std::string_view deflt, std::size_t len = 20) {
    std::string value(len, '#');
    fits::chfitsmhv(std::span<char>(value.data(), value.size()), lu, map, key, deflt);
    return value;
  }
  // Returns card n of the map's header. When there is no card n, or the header cannot be read, it
  // returns "That's all" padded to 80.
  std::string card(int map, int n) {
    support::FixedText<80> c;
    fits::mhfitscrd(c, lu, map, n, "That's all");
    return c.str();
  }
};

TEST_F(CardReaders, StringValues) {
  open_image({string_card("OBJECT", "first"), string_card("OBJECT", "M31"),
              string_card("OBSERVER", "O'Brien"), string_card("EMPTY", ""),
              string_card("LONGONE", "a string of 24 characters"),
              string_card("LEADING", "  x"), int_card("NUMBER", 5),
              string_card("CTYPE1", "RA---TAN")},
             false);  // duplicated and irregular cards on purpose
  // Each lookup keeps the last card whose keyword matches and pads the value with blanks to the
  // buffer length. A value longer than the buffer is not cut: the default comes back instead, as
  // with 10 bytes for a 25-character string.
  EXPECT_EQ(ch(1, "OBJECT", "none"), padded("M31", 20));          // the last card wins
  EXPECT_EQ(ch(1, "OBSERVER", "none"), padded("O'Brien", 20));    // doubled quote read as one
  EXPECT_EQ(ch(1, "EMPTY", "none"), std::string(20, ' '));
  EXPECT_EQ(ch(1, "LEADING", "none"), padded("  x", 20));
  EXPECT_EQ(ch(1, "LONGONE", "none", 30), padded("a string of 24 characters", 30));
  EXPECT_EQ(ch(1, "LONGONE", "none", 10), padded("none", 10));    // too long for VALUE
  EXPECT_EQ(ch(1, "NUMBER", "none"), padded("none", 20));         // not a string
  EXPECT_EQ(ch(1, "ABSENT", "none"), padded("none", 20));
  EXPECT_EQ(ch(1, "CTYPE1", "?", 8), "RA---TAN");                  // fits without its padding
  EXPECT_EQ(ch(0, "OBJECT", "none"), padded("M31", 20));          // map 0 is the same header
  EXPECT_EQ(screen(), "");
}

// The last OBJECT card holds an integer, so the default comes back even though an earlier card
// holds 'M31': the last match is chosen first and only then checked for a string.
TEST_F(CardReaders, LastMatchingCardDecidesEvenWithoutAValue) {
  open_image({string_card("OBJECT", "M31"), raw_card("OBJECT  = 12")}, false);
  EXPECT_EQ(ch(1, "OBJECT", "dflt"), padded("dflt", 20));
}

// Map 1 is BITPIX -64 with CTYPE3 COMPLEX, reported as "C16", and map 2 is BITPIX 8, reported as
// "I1 ", padded to 3 even for the key "BITPIX  ".
TEST_F(CardReaders, FormatCodeFromTheIndex) {
  Hdu c16 = image(-64, {4, 4, 2}, false);
  c16.cards = {string_card("CTYPE3", "COMPLEX")};
  Hdu none = image(16, {4}, false);
  open_file({empty_primary(), c16, image(8, {3}, false), none});
  // With the indexed BITPIX of map 3 zeroed, the default "?" comes back although the header still
  // says 16.
  fits::fitsfacts_integer4[lu].bitpix[3] = 0;
  // Neither reads the file.
  std::filesystem::resize_file(dir_ / "c.fits", 0);
  // The file is now empty, so any header read would print a read error; the empty screen shows
  // these codes come from the index alone.
  EXPECT_EQ(ch(1, "BITPIX", "?", 3), "C16");
  EXPECT_EQ(ch(2, "BITPIX  ", "?", 3), "I1 ");
  EXPECT_EQ(ch(3, "BITPIX", "?", 3), "?  ");
  EXPECT_EQ(screen(), "");
}

// NAXIS keys come from the index: map 1's naxis2 is set to 77 and read back, and NAXIS3 of a
// 2-axis image gives 1. Other keys are parsed from the header, and GAIN's slash in the comment
// does not disturb the value.
TEST_F(CardReaders, AxesComeFromTheIndex) {
  open_image({int_card("EXPTIME", 300), raw_card("GAIN    = 2 / e-/ADU"),
              raw_card("BADINT  = 'abc'"), raw_card("BIG     = 3000000000"),
              raw_card("NOVALUE ="), raw_card("LOWEST  = -2147483648"),
              raw_card("HIGHEST = 2147483647")},
             false);
  fits::fitsfacts_integer4[lu].naxis2[1] = 77;
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "NAXIS2", -1), 77);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "NAXIS   ", -1), 2);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "NAXIS1", -1), 10);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "NAXIS3", -1), 1);  // the index's default, not DEFAULT
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "EXPTIME", -1), 300);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "GAIN", -1), 2);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "ABSENT", -1), -1);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "NOVALUE", -1), -1);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "LOWEST", -1), -2147483647 - 1);  // the limits are values
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "HIGHEST", -1), 2147483647);
  EXPECT_EQ(screen(), "");
  // A non-integer, or a value outside 32-bit range, prints a warning and returns the default; a
  // card with no value (NOVALUE above) returns the default silently.
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "BADINT", -1), -1);
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "BIG", -1), -1);
  EXPECT_EQ(screen(),
            " WARNING!  Cannot read the value of BADINT in the header of map 1; the default is used\n"
            " Execution continues\n"
            " WARNING!  Cannot read the value of BIG in the header of map 1; the default is used\n"
            " Execution continues\n");
}

TEST_F(CardReaders, RealValues) {
  open_image({raw_card("CRPIX1  =                  1.5"), raw_card("CRPIX2  =                   12"),
              raw_card("CRVAL1  = 1.234567890123456789012345E+02 / long"),
              raw_card("CDELT1  = -2.5D-3/deg"), raw_card("CDELT10 = 9.0"),
              raw_card("BZERO2  = 7.0"), raw_card("BADREAL = T"), raw_card("HUGE    = 1E300")},
             false);
  // Reals are read from the card text and returned as float. Keys match under the starts_with_key
  // rule, so "BZERO" finds BZERO2.
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "CRPIX1", 0.0f), 1.5f);
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "CRPIX2", 0.0f), 12.0f);
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "CRVAL1", 0.0f), static_cast<float>(123.4567890123456789));
  // "CDELT1" is also the beginning of CDELT10, the last match.
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "CDELT1", 0.0f), 9.0f);
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "CDELT1  ", 0.0f), -2.5e-3f);
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "BZERO", 0.0f), 7.0f);
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "ABSENT", 4.5f), 4.5f);
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "BADREAL", 4.5f), 4.5f);
  // 1E300 lies beyond float range, so it is treated as unreadable, like the logical T, with a
  // warning and the default.
  EXPECT_EQ(fits::r4fitsmhv(lu, 1, "HUGE", 4.5f), 4.5f);
  EXPECT_EQ(screen(),
            " WARNING!  Cannot read the value of BADREAL in the header of map 1; the default is used\n"
            " Execution continues\n"
            " WARNING!  Cannot read the value of HUGE in the header of map 1; the default is used\n"
            " Execution continues\n");
}

TEST_F(CardReaders, Comments) {
  open_image({raw_card("OBJECT  = 'a/b     '           / the galaxy"),
              raw_card("NOCOMM  = 5 /"), raw_card("NOSLASH = 5"),
              raw_card("TIGHT   = 5 /tight")});
  // The comment is cut or blank-padded to the requested length, and the slash inside 'a/b' is
  // ignored. A trailing slash with nothing after it, or no slash at all, gives the default.
  EXPECT_EQ(fits::chfitsmhc(lu, 1, "OBJECT", "none", 12), "the galaxy  ");
  EXPECT_EQ(fits::chfitsmhc(lu, 1, "OBJECT", "none", 5), "the g");
  EXPECT_EQ(fits::chfitsmhc(lu, 1, "NOCOMM", "none", 6), "none  ");
  EXPECT_EQ(fits::chfitsmhc(lu, 1, "NOSLASH", "none", 6), "none  ");
  EXPECT_EQ(fits::chfitsmhc(lu, 1, "NOSLASH", "none", 6), "none  ");
  EXPECT_EQ(fits::chfitsmhc(lu, 1, "TIGHT", "none", 6), "tight ");
  EXPECT_EQ(fits::chfitsmhc(lu, 1, "ABSENT", "none", 6), "none  ");
}

// Cards are counted from 1. For map 2, card 8 is END and returns the given text; cards 9-36 fill
// the rest of the 2880-byte record (36 cards of 80); card 37, or n of 0 or below, lies outside the
// header.
TEST_F(CardReaders, CardsByPosition) {
  Hdu ext = image(16, {3}, false);
  ext.cards = {string_card("EXTNAME", "SCI")};
  open_file({empty_primary(), image(16, {3}, false), ext});
  // Map 2: XTENSION BITPIX NAXIS NAXIS1 PCOUNT GCOUNT EXTNAME END
  EXPECT_EQ(card(2, 1), string_card("XTENSION", "IMAGE", "extension type"));
  EXPECT_EQ(card(2, 7), string_card("EXTNAME", "SCI"));
  EXPECT_EQ(card(2, 8), padded("That's all", 80));   // the END card
  EXPECT_EQ(card(2, 9), std::string(80, ' '));       // the blank rest of the record
  EXPECT_EQ(card(2, 36), std::string(80, ' '));
  EXPECT_EQ(card(2, 37), padded("That's all", 80));  // past the header: data are not cards
  EXPECT_EQ(card(2, 0), padded("That's all", 80));
  EXPECT_EQ(card(2, -5), padded("That's all", 80));
  EXPECT_EQ(card(0, 1).substr(0, 8), "SIMPLE  ");
  // Control bytes come back as blanks; only a plain END ends the listing.
  support::close_unit(lu);
  Hdu h = image(16, {3});
  h.cards = {raw_card("HISTORY\ttab"), raw_card("ENDTIME = 1")};
  open_file({h}, false);
  EXPECT_EQ(card(1, 5), raw_card("HISTORY tab"));
  EXPECT_EQ(card(1, 6), raw_card("ENDTIME = 1"));
  EXPECT_EQ(card(1, 7), padded("That's all", 80));
  EXPECT_EQ(screen(), "");
}

// Once the file is truncated, each reader's read fails, prints one read error and returns its
// default.
TEST_F(CardReaders, UnreadableHeaderEndsTheSearch) {
  open_image({string_card("OBJECT", "M31")});
  std::filesystem::resize_file(dir_ / "c.fits", 0);
  EXPECT_EQ(ch(1, "OBJECT", "dflt"), padded("dflt", 20));
  EXPECT_EQ(fits::i4fitsmhv(lu, 1, "OBJECT", 3), 3);
  EXPECT_EQ(card(1, 2), padded("That's all", 80));
  EXPECT_EQ(screen(), " ERROR:  Error in reading physical record\n"
                      " ERROR:  Error in reading physical record\n"
                      " ERROR:  Error in reading physical record\n");
}

// 40 HISTORY cards push OBJECT past the 36 cards of the first header record, into the second.
TEST_F(CardReaders, SearchEndsAtTheLastHeaderRecordOfTheIndex) {
  std::vector<std::string> cards;
  for (int i = 0; i < 40; ++i) cards.push_back(raw_card("HISTORY line " + std::to_string(i)));
  cards.push_back(string_card("OBJECT", "late"));
  open_image(cards);
  EXPECT_EQ(ch(1, "OBJECT", "dflt"), padded("late", 20));
  // A header still being built: the index knows its first record only.
  fits::fitsfacts_integer4[lu].header_records[1].last = 1;
  EXPECT_EQ(ch(1, "OBJECT", "dflt"), padded("dflt", 20));
  EXPECT_EQ(card(1, 37), padded("That's all", 80));
  EXPECT_EQ(screen(), "");
}

// RangeCase: the unit and map to pass, plus the expected fatal message, whose last word names the
// routine under test.
struct RangeCase {
  int lu;
  int map;
  const char* text;
};

class CardReaderRanges : public CardReaders, public ::testing::WithParamInterface<RangeCase> {};

// The file has maps 0 and 1 only, so a map of 2, -1 or 257 is out of range. Each call must throw
// StopRequested and print its message as a fatal error.
TEST_P(CardReaderRanges, AreFatal) {
  open_image({});
  const auto& c = GetParam();
  // Takes the message's last word, for example "R4FITSMHV".
  const std::string routine = std::string(c.text).substr(std::string(c.text).rfind(' ') + 1);
  support::FixedText<10> v;
  if (routine == "CHFITSMHV") {
    EXPECT_THROW(fits::chfitsmhv(v, c.lu, c.map, "OBJECT", "x"), support::StopRequested);
  } else if (routine == "CHFITSMHC") {
    EXPECT_THROW(fits::chfitsmhc(c.lu, c.map, "OBJECT", "x", 4), support::StopRequested);
  } else if (routine == "I4FITSMHV") {
    EXPECT_THROW(fits::i4fitsmhv(c.lu, c.map, "NAXIS1", 0), support::StopRequested);
  } else if (routine == "R4FITSMHV") {
    EXPECT_THROW(fits::r4fitsmhv(c.lu, c.map, "BSCALE", 0), support::StopRequested);
  } else {
    EXPECT_THROW(fits::mhfitscrd(v, c.lu, c.map, 1, "x"), support::StopRequested);
  }
  EXPECT_EQ(screen(), std::string(" FATAL ERROR:  ") + c.text + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Routines, CardReaderRanges,
    ::testing::Values(RangeCase{10, 1, "LU out of range in CHFITSMHV"},
                      RangeCase{21, 1, "LU out of range in CHFITSMHC"},
                      RangeCase{0, 0, "LU out of range in I4FITSMHV"},
                      RangeCase{-3, 1, "LU out of range in R4FITSMHV"},
                      RangeCase{99, 1, "LU out of range in MHFITSCRD"},
                      RangeCase{lu, 2, "MAP_NUMBER out of range in CHFITSMHV"},
                      RangeCase{lu, -1, "MAP_NUMBER out of range in CHFITSMHC"},
                      RangeCase{lu, 2, "MAP_NUMBER out of range in I4FITSMHV"},
                      RangeCase{lu, 257, "MAP_NUMBER out of range in R4FITSMHV"},
                      RangeCase{lu, 2, "MAP_NUMBER out of range in MHFITSCRD"}),
    [](const auto& info) {
      // "LU out of range in CHFITSMHV" -> "LU_CHFITSMHV"
      const std::string text = info.param.text;
      // For example "MAP_NUMBER out of range in MHFITSCRD" becomes "MAP_NUMBER_MHFITSCRD"; each
      // pair of first and last word is unique, so the test names are too.
      return text.substr(0, text.find(' ')) + "_" + text.substr(text.rfind(' ') + 1);
    });

}  // namespace

namespace {

// A compressed image is a binary table whose last ZIMAGE card says T (in
// small letters too).
TEST_F(CardReaders, CompressedImagesAreTablesWithZimageTrue) {
  // A binary table with column "a"; the given cards go after its own.
  auto table = [](std::vector<std::string> cards) {
    Hdu t = bintable(8, {"a"});
    t.cards.insert(t.cards.end(), cards.begin(), cards.end());
    return t;
  };
  Hdu marked_image = image(16, {2, 2}, false);
  marked_image.cards = {logical_card("ZIMAGE", true)};
  open_file({empty_primary(), table({logical_card("ZIMAGE", true)}),
             table({logical_card("ZIMAGE", false)}), table({}), marked_image,
             table({string_card("ZIMAGE", "T")}),
             table({logical_card("ZIMAGE", false), logical_card("ZIMAGE", true)}),
             table({raw_card("zimage  =                    T")})},  // as readers take it
            false);
  // Map 4 is an image, so it is false despite ZIMAGE T. Map 5's 'T' is a string, not a logical.
  // Map 6 ends with T, so the last card decides.
  const bool expected[] = {false, true, false, false, false, false, true, true};
  for (int map = 0; map <= 7; ++map)
    EXPECT_EQ(fits::is_compressed_image(lu, map), expected[map]) << map;
  // Out-of-range maps and units, and a unit with no index, give false instead of the fatal stop
  // the other readers raise.
  EXPECT_FALSE(fits::is_compressed_image(lu, 8));
  EXPECT_FALSE(fits::is_compressed_image(lu, -1));
  EXPECT_FALSE(fits::is_compressed_image(21, 1));
  EXPECT_FALSE(fits::is_compressed_image(13, 1));  // a unit not indexed
}

}  // namespace
