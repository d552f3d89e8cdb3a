// CHECKSUM and DATASUM under the writers: every edit of a map's cards and
// every pixel write drops both from that map's header (blank cards where
// they stood), in the same rewrite as the edit; the other headers keep
// theirs; a sum the edit itself writes stays; a failed edit puts them back;
// and the index knows which headers still hold them.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fits/card_writers.hpp"
#include "fits/checksums.hpp"
#include "fits/index.hpp"
#include "fits/pixels.hpp"
#include "support/units.hpp"
#include "tests/fits/write_test_support.hpp"

namespace {

using namespace write_testing;
using fixture::Hdu;

const std::string checksum_card = fixture::string_card("CHECKSUM", "9aLBBZJA9ZJAAZJA", "HDU sum");
const std::string datasum_card = fixture::string_card("DATASUM", "1234567", "data sum");

// An I2 image of 20 x 10 holding its sums, with `filler` HISTORY cards
// before them.
Hdu summed_image(bool primary, int filler = 0) {
  Hdu h = fixture::image(16, {20, 10}, primary);
  for (int i = 0; i < filler; ++i) h.cards.push_back(raw_card("HISTORY filler"));
  h.cards.push_back(fixture::string_card("OBJECT", "M31"));
  h.cards.push_back(checksum_card);
  h.cards.push_back(datasum_card);
  h.data = fixture::encode(16, fixture::ramp(200, -100));
  return h;
}

class Checksums : public WriteSession {
 protected:
  // A primary header without data and two summed image extensions; the
  // second's header fills its record to the END card with `filler`.
  void two_maps(int filler = 0) {
    put("c.fits", fixture::file_bytes({fixture::empty_primary(), summed_image(false),
                                       summed_image(false, filler)}));
    open_indexed(11, "c.fits");
  }
  // The cards of map `map`'s header up to its END card as the file holds
  // them.
  std::vector<std::string> cards_of(int map) {
    const auto& ix = fits::fitsfacts_integer4[11];
    std::vector<std::string> cards;
    const std::string bytes = file("c.fits");
    for (std::int64_t r = ix.header_records[map].first; r <= ix.header_records[map].last + 1; ++r)
      for (std::size_t at = 0; at < 2880; at += 80) {
        cards.push_back(record_text(bytes, r).substr(at, 80));
        if (cards.back() == raw_card("END")) return cards;
      }
    return cards;
  }
  int count_of(int map, const std::string& card) {
    int n = 0;
    for (const auto& c : cards_of(map)) n += c == card;
    return n;
  }
  // The cards of map `map` whose keyword is `keyword`.
  std::vector<std::string> named(int map, const std::string& keyword) {
    std::vector<std::string> found;
    for (const auto& c : cards_of(map))
      if (c.compare(0, 8, (keyword + "        ").substr(0, 8)) == 0) found.push_back(c);
    return found;
  }
  bool flagged(int map) const { return fits::fitsfacts_logicals[11].checksums[map]; }
};

TEST_F(Checksums, TheIndexKnowsWhichHeadersHoldThem) {
  two_maps();
  EXPECT_FALSE(flagged(0));
  EXPECT_TRUE(flagged(1));
  EXPECT_TRUE(flagged(2));
  // A plain image: map 1 is the primary header itself.
  put("p.fits", fixture::file_bytes({summed_image(true)}));
  open_indexed(12, "p.fits");
  EXPECT_TRUE(fits::fitsfacts_logicals[12].checksums[0]);
  EXPECT_TRUE(fits::fitsfacts_logicals[12].checksums[1]);
  // Only the keywords themselves count (DATASUMX is another card).
  Hdu other = fixture::image(16, {4, 3});
  other.cards = {fixture::string_card("DATASUMX", "1"), raw_card("COMMENT CHECKSUM")};
  put("o.fits", fixture::file_bytes({other}));
  open_indexed(13, "o.fits");
  EXPECT_FALSE(fits::fitsfacts_logicals[13].checksums[1]);
}

// Each edit of map 2 drops its sums and leaves map 1's and every data byte
// it does not write as they were.
struct Edit {
  const char* name;
  int filler;  // HISTORY cards before the sums: 25 make END the record's last card
  std::function<int()> run;
  bool data_written;
};

void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }

class EditsOfMapTwo : public Checksums, public ::testing::WithParamInterface<Edit> {};

TEST_P(EditsOfMapTwo, DropBothSumsFromItsHeaderOnly) {
  const Edit& e = GetParam();
  two_maps(e.filler);
  const std::vector<std::string> map1 = cards_of(1);
  const int blank_before = count_of(2, std::string(80, ' '));
  const std::string before = file("c.fits");
  const std::int64_t data2 = fits::record_offset(fits::fitsfacts_integer4[11].data_records[2].first);
  ASSERT_EQ(e.run(), 0) << screen();
  support::flush_unit(11);
  EXPECT_EQ(cards_of(1), map1);
  EXPECT_TRUE(named(2, "CHECKSUM").empty());
  EXPECT_TRUE(named(2, "DATASUM").empty());
  EXPECT_EQ(count_of(2, std::string(80, ' ')) - blank_before, e.name == std::string("card_blanked") ? 3 : 2);
  EXPECT_TRUE(flagged(1));
  EXPECT_FALSE(flagged(2));
  const std::string after = file("c.fits");
  if (!e.data_written) {
    EXPECT_EQ(after.substr(after.size() - (before.size() - data2)), before.substr(data2));
  }
  // The index kept is the index of the file as it now stands.
  const auto kept = fits::fitsfacts_logicals[11].checksums;
  fits::get_fits_info(11);
  EXPECT_EQ(fits::fitsfacts_logicals[11].checksums, kept);
}

const std::vector<float> row_of_sevens(20, 7.0F);
const std::vector<double> area_of_nines(6, 9.0);

INSTANTIATE_TEST_SUITE_P(
    Writers, EditsOfMapTwo,
    ::testing::Values(
        Edit{"comment_added", 0,
             [] { return fits::wrfitsmhst(11, 2, "COMMENT", "a note", "C", "", 1); }, false},
        Edit{"comment_added_growing_the_header", 25,
             [] { return fits::wrfitsmhst(11, 2, "COMMENT", "a note", "C", "", 1); }, false},
        Edit{"string_replaced", 0,
             [] { return fits::wrfitsmhst(11, 2, "OBJECT", "M33", "C", "", 0); }, false},
        Edit{"card_blanked", 0, [] { return fits::wrfitsmhst(11, 2, "OBJECT", "", "X", "", 0); },
             false},
        Edit{"value_added", 0, [] { return fits::wrfitsmhv(11, 2, "BZERO", 5.0, "R8", "", 0); },
             false},
        Edit{"row_written", 0,
             [] { return fits::wrfitsrow(11, 2, 1, std::span<const float>(row_of_sevens), 4); },
             true},
        Edit{"area_written", 0,
             [] {
               return fits::wrdpfitsxy(11, 2, 1, std::span<const double>(area_of_nines), 3, 2, 3,
                                       5, 2);
             },
             true}),
    [](const auto& info) { return std::string(info.param.name); });

// A sum the user writes is the edit itself: it stays, the other goes.
TEST_F(Checksums, ASumTheEditWritesIsKept) {
  two_maps();
  ASSERT_EQ(fits::wrfitsmhst(11, 2, "CHECKSUM", "0000000000000000", "C", "by hand", 0), 0);
  ASSERT_EQ(named(2, "CHECKSUM").size(), 1u);
  EXPECT_EQ(named(2, "CHECKSUM")[0].substr(0, 27), "CHECKSUM= '0000000000000000");
  EXPECT_TRUE(named(2, "DATASUM").empty());
  EXPECT_TRUE(flagged(2));
  ASSERT_EQ(fits::wrfitsmhst(11, 1, "DATASUM", "42", "C", "", 1), 0);
  EXPECT_TRUE(named(1, "CHECKSUM").empty());
  ASSERT_EQ(named(1, "DATASUM").size(), 1u);
  EXPECT_EQ(named(1, "DATASUM")[0].substr(0, 14), "DATASUM = '42 ");
  EXPECT_TRUE(flagged(1));
}

TEST_F(Checksums, ASumAppendedToAFullHeaderIsKept) {
  two_maps(25);
  const auto records = fits::fitsfacts_integer4[11].header_records[2].count();
  ASSERT_EQ(fits::wrfitsmhst(11, 2, "DATASUM", "42", "C", "", 1), 0);
  EXPECT_EQ(fits::fitsfacts_integer4[11].header_records[2].count(), records + 1);
  EXPECT_TRUE(named(2, "CHECKSUM").empty());
  ASSERT_EQ(named(2, "DATASUM").size(), 1u);
  EXPECT_EQ(named(2, "DATASUM")[0].substr(0, 14), "DATASUM = '42 ");
  EXPECT_TRUE(flagged(2));
}

// Pixels written into a map whose sums are gone do not touch its header
// again: one write for the row.
TEST_F(Checksums, OnlyTheFirstPixelWriteTouchesTheHeader) {
  two_maps();
  support::inject_write_failure(1000000);  // counts only
  ASSERT_EQ(fits::wrfitsrow(11, 2, 1, std::span<const float>(row_of_sevens), 1), 0);
  EXPECT_EQ(support::write_seam_calls(), 3);  // two blank cards, one row
  support::inject_write_failure(1000000);
  ASSERT_EQ(fits::wrfitsrow(11, 2, 1, std::span<const float>(row_of_sevens), 2), 0);
  EXPECT_EQ(support::write_seam_calls(), 1);
}

// Every change of the file failing in turn: a card edit that fails leaves
// the file as it was, sums included, and the index as it was; one that
// succeeds has dropped them.
TEST_F(Checksums, AFailedEditPutsTheSumsBack) {
  put("orig.fits", fixture::file_bytes({fixture::empty_primary(), summed_image(false),
                                        summed_image(false, 25)}));
  const std::string original = file("orig.fits");
  const int failures = fault_loop(
      [&] {
        support::close_all_units();
        put("c.fits", fixture::as_bytes(original));
        open_indexed(11, "c.fits");
      },
      [] { return fits::wrfitsmhst(11, 2, "COMMENT", "a note", "C", "", 1); },
      [&](std::int32_t status, int n) {
        SCOPED_TRACE(n);
        if (status != 0) {
          EXPECT_EQ(file("c.fits"), original);
          EXPECT_TRUE(flagged(2));
        } else {
          EXPECT_EQ(count_of(2, checksum_card), 0);
          EXPECT_FALSE(flagged(2));
        }
      });
  // extend, move, two header records, two blank cards
  EXPECT_GE(failures, 6);
}

// The sums cannot be dropped: no pixel is written, the file is as it was,
// and the map still counts as holding them.
TEST_F(Checksums, NoPixelIsWrittenWhenTheSumsCannotBeDropped) {
  two_maps();
  const std::string before = file("c.fits");
  support::inject_failure(support::FileOp::write, 2, EIO, false, 40, 11);
  EXPECT_EQ(fits::wrfitsrow(11, 2, 1, std::span<const float>(row_of_sevens), 1), 1);
  support::reset_seam();
  EXPECT_EQ(file("c.fits"), before);
  EXPECT_TRUE(flagged(2));
  EXPECT_NE(screen().find(" ERROR:  Cannot drop the CHECKSUM and DATASUM cards of map 2 on unit "
                          "11: " +
                          std::error_code(EIO, std::generic_category()).message() +
                          "; no pixel was written in WRFITSROW\n"),
            std::string::npos);
}

}  // namespace
