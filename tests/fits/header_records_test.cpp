// The one reader of header cards: a record as 36 cards, the walk over a
// header's records and a map's cards up to END.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;

TEST(HeaderRecord, CardsBySlotFromOne) {
  fits::HeaderRecord rec;
  EXPECT_EQ(rec.card(1), std::string(80, ' '));
  rec.set_card(1, "SIMPLE  =                    T");
  rec.set_card(36, std::string(100, 'x'));  // cut to 80
  rec.set_card(2, "BITPIX  =                   16");
  EXPECT_EQ(rec.card(1), raw_card("SIMPLE  =                    T"));
  EXPECT_EQ(rec.card(2), raw_card("BITPIX  =                   16"));
  EXPECT_EQ(rec.card(36), std::string(80, 'x'));
  EXPECT_EQ(rec.card(35), std::string(80, ' '));
  rec.set_card(2, "");  // a shorter card leaves no bytes of the longer one
  EXPECT_EQ(rec.card(2), std::string(80, ' '));
}

class HeaderCards : public fits_testing::FitsSession {
 protected:
  // An image of 4 x 3 whose header holds `extra` cards after the axes.
  Hdu with_cards(int extra) {
    Hdu h = image(16, {4, 3});
    for (int i = 1; i <= extra; ++i) h.cards.push_back(raw_card("HISTORY " + std::to_string(i)));
    return h;
  }
  void index(const Hdu& h) {
    put("h.fits", file_bytes({h}));
    connect(11, "h.fits");
    fits::get_fits_info(11);
  }
};

// END as the last card of the second record: 72 cards, no third record read.
TEST_F(HeaderCards, ReadUpToEndAcrossRecords) {
  const Hdu h = with_cards(66);
  index(h);
  fits::HeaderCards got;
  ASSERT_FALSE(fits::read_header_cards(11, 1, got));
  EXPECT_TRUE(got.ended);
  EXPECT_EQ(got.cards, header_cards(h));
  EXPECT_EQ(fits::fitsfacts_integer4[11].header_card_count[1], 72);
  EXPECT_EQ(fits::fitsfacts_integer4[11].header_records[1].last, 2);
}

TEST_F(HeaderCards, TheWalkNumbersEveryCardAndStopsAfterEnd) {
  const Hdu h = with_cards(40);  // 46 cards: END is slot 10 of record 2
  index(h);
  std::vector<fits::CardPlace> places;
  std::string last;
  ASSERT_FALSE(fits::visit_header_cards(11, {1, 3}, [&](const fits::CardPlace& at,
                                                        std::string_view card,
                                                        const fits::HeaderRecord& rec) {
    places.push_back(at);
    last = std::string(card);
    EXPECT_EQ(rec.card(at.slot), card);
    return false;
  }));
  ASSERT_EQ(places.size(), 46u);
  EXPECT_EQ(places[35].record, 1);
  EXPECT_EQ(places[35].slot, 36);
  EXPECT_EQ(places[36].record, 2);
  EXPECT_EQ(places[36].slot, 1);
  EXPECT_EQ(places.back().number, 46);
  EXPECT_EQ(last, raw_card("END"));

  // A visitor that stops ends the walk at once.
  int seen = 0;
  fits::visit_header_cards(11, {1, 2}, [&](const fits::CardPlace&, std::string_view,
                                           const fits::HeaderRecord&) { return ++seen == 3; });
  EXPECT_EQ(seen, 3);
}

TEST_F(HeaderCards, UnknownMapsAndUnreadableRecordsAreErrors) {
  index(with_cards(1));
  fits::HeaderCards got;
  EXPECT_EQ(fits::read_header_cards(11, 2, got), std::errc::invalid_argument);
  EXPECT_EQ(fits::read_header_cards(12, 0, got), std::errc::invalid_argument);
  EXPECT_EQ(fits::read_header_cards(30, 0, got), std::errc::invalid_argument);
  // Records past the end of the file.
  EXPECT_TRUE(fits::visit_header_cards(11, {5, 6}, [](const fits::CardPlace&, std::string_view,
                                                      const fits::HeaderRecord&) { return false; }));
}

}  // namespace
