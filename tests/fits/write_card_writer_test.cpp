// Writing, replacing and blanking header cards in a file, and the growth of
// a full header by one record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fits/card_writers.hpp"
#include "fits/index.hpp"
#include "support/stop.hpp"
#include "tests/fits/write_test_support.hpp"

namespace {

using namespace write_testing;
using fixture::Hdu;

// Index entries that a header's growth must keep exact.
struct IndexFacts {
  // Total records of the file, then five numbers per map, flattened in map order by facts().
  std::int64_t records;
  std::vector<std::int64_t> values;
  bool operator==(const IndexFacts&) const = default;
};

// Snapshots the index that fits::fitsfacts_integer4 keeps for unit lu. Map 0 is included, as the
// loop runs to map_count inclusive. Comparing a snapshot taken after a write with one taken after
// get_fits_info rescans shows whether the writer kept the index exact.
IndexFacts facts(int lu) {
  const auto& ix = fits::fitsfacts_integer4[lu];
  IndexFacts f{ix.record_count, {}};
  for (int m = 0; m <= ix.map_count; ++m)
    for (const std::int64_t v : {ix.header_records[m].first, ix.header_records[m].last,
                                 ix.header_card_count[m], ix.data_records[m].first,
                                 ix.data_records[m].last})
      f.values.push_back(v);
  return f;
}

// The search resumes one byte after each match, so overlapping occurrences are counted too.
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Lets gtest print both sides when two IndexFacts differ.
std::ostream& operator<<(std::ostream& os, const IndexFacts& f) {
  os << "records " << f.records << ":";
  for (auto v : f.values) os << ' ' << v;
  return os;
}

class CardWriters : public WriteSession {
 protected:
  // A plain I2 image of 100 x 50 with an OBJECT card and a pixel pattern.
  void plain_image(const std::string& name, std::vector<std::string> cards = {}) {
    // BITPIX 16 with 5000 pixels. The values i % 3000 - 1500 stay within -1500..1499, which 16
    // bits can hold.
    Hdu img = fixture::image(16, {100, 50});
    img.cards = std::move(cards);
    std::vector<double> v(5000);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i % 3000) - 1500;
    img.data = fixture::encode(16, v);
    put(name, fixture::file_bytes({img}));
  }

  // The cards of header record 1 of the file, without trailing blank cards.
  std::vector<std::string> header_of(const std::string& name, std::int64_t rec = 1) {
    // A record is 2880 bytes, split into its 36 cards of 80. Blank cards after END are dropped, so
    // the last entry is END.
    const std::string r = record_text(file(name), rec);
    std::vector<std::string> cards;
    for (std::size_t at = 0; at < 2880; at += 80) cards.push_back(r.substr(at, 80));
    while (!cards.empty() && cards.back() == std::string(80, ' ')) cards.pop_back();
    return cards;
  }
};

// With the last argument 0, an absent keyword is added just before END, and a present one (matched
// here as "bscale") is replaced in place. The data after the first record must be untouched, which
// also shows the header did not grow.
TEST_F(CardWriters, ValueCardsAreAddedBeforeEndThenReplaced) {
  plain_image("a.fits", {fixture::string_card("OBJECT", "M31")});
  open_indexed(11, "a.fits");
  const std::string data_before = file("a.fits").substr(2880);
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "BSCALE", 2.5, "R8", "Scaling factor", 0), 0);
  auto cards = header_of("a.fits");
  ASSERT_GE(cards.size(), 2u);
  EXPECT_EQ(cards[cards.size() - 2], raw_card("BSCALE  =  0.2500000000000E+01 / Scaling factor"));
  EXPECT_EQ(cards.back(), raw_card("END"));
  const auto n = cards.size();

  EXPECT_EQ(fits::wrfitsmhv(11, 1, "bscale", 3.0, "R4", "", 0), 0);
  cards = header_of("a.fits");
  EXPECT_EQ(cards.size(), n);  // replaced, not added
  EXPECT_EQ(cards[n - 2], raw_card("BSCALE  =        0.3000000E+01 / "));
  EXPECT_EQ(file("a.fits").substr(2880), data_before);
  // flush_unit comes before expect_verified so the verifier reads what was written.
  support::flush_unit(11);
  expect_verified("a.fits");
}

// Format "C" writes a string card and "X" blanks one. The COMMENT and HISTORY cards are passed 1
// as the last argument. Blanking an absent keyword leaves the file byte for byte as it was. A
// blanked card stays as 80 blanks in its slot, so later cards keep their positions.
TEST_F(CardWriters, StringCommentAndBlankCards) {
  plain_image("s.fits", {fixture::string_card("OBJECT", "M31"), fixture::string_card("OBSERVER", "X")});
  open_indexed(11, "s.fits");
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "NGC 224", "C", "Andromeda", 0), 0);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "COMMENT", "A note from a test", "C", "", 1), 0);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "HISTORY", "O'Brien was here", "C", "", 1), 0);
  const std::string before_x = file("s.fits");
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "DATE-OBS", "", "X", "", 0), 0);  // absent: nothing
  EXPECT_EQ(file("s.fits"), before_x);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBSERVER", "", "X", "", 0), 0);
  const auto cards = header_of("s.fits");
  // SIMPLE BITPIX NAXIS NAXIS1 NAXIS2 OBJECT OBSERVER(blank) COMMENT HISTORY END
  ASSERT_EQ(cards.size(), 10u);
  EXPECT_EQ(cards[5], raw_card("OBJECT  = 'NGC 224 '           / Andromeda"));
  EXPECT_EQ(cards[6], std::string(80, ' '));
  EXPECT_EQ(cards[7], raw_card("COMMENT A note from a test"));
  // The commentary text keeps its quote as it stands. Only string values double quotes.
  EXPECT_EQ(cards[8], raw_card("HISTORY O'Brien was here"));
  EXPECT_EQ(cards[9], raw_card("END"));
  support::flush_unit(11);
  expect_verified("s.fits");
}

TEST_F(CardWriters, SeveralOccurrencesAskWhichOne) {
  plain_image("o.fits", {fixture::string_card("OBJECT", "A"), fixture::string_card("OBJECT", "B"),
                         fixture::string_card("OBJECT", "C")});
  open_indexed(11, "o.fits");
  // type() queues the answer for the OCCURENCE= prompt, so the second of the three OBJECT cards is
  // the one replaced.
  type("2\n");
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "Z", "C", "", 0), 0);
  const std::string out = screen();
  EXPECT_NE(out.find(" The keyword OBJECT occurs    3 times.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("OCCURENCE="), std::string::npos);
  auto cards = header_of("o.fits");
  EXPECT_EQ(cards[5].substr(0, 20), "OBJECT  = 'A       '");
  EXPECT_EQ(cards[6].substr(0, 20), "OBJECT  = 'Z       '");
  EXPECT_EQ(cards[7].substr(0, 20), "OBJECT  = 'C       '");

  // An occurrence that does not exist is refused and asked again: only the
  // card finally named changes.
  const std::string before = file("o.fits");
  // Answers 4, 0 and -1 are outside 1..3. Each is refused with an error and asked again, which
  // gives 3 errors and 4 prompts before 3 is accepted.
  type("4\n0\n-1\n3\n");
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "Y", "C", "", 0), 0);
  const std::string asked = screen();
  EXPECT_EQ(occurrences(asked, " ERROR:  The occurrence must be from 1 to 3\n"), 3) << asked;
  EXPECT_EQ(occurrences(asked, "OCCURENCE="), 4);
  cards = header_of("o.fits");
  EXPECT_EQ(cards[5].substr(0, 20), "OBJECT  = 'A       '");
  EXPECT_EQ(cards[6].substr(0, 20), "OBJECT  = 'Z       '");
  EXPECT_EQ(cards[7].substr(0, 20), "OBJECT  = 'Y       '");
  std::string expected = before;
  // Card slot 7 (0-based) is the third OBJECT. Rebuilding the whole file with only that slot
  // changed shows that no other byte moved.
  expected.replace(7 * 80, 80, cards[7]);
  EXPECT_EQ(file("o.fits"), expected);

  // The value writer replaces the first without asking.
  type("");
  // wrfitsmhv does not prompt: it replaces the first occurrence even when the keyword occurs
  // several times. The old string is replaced by an integer card.
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "OBJECT", 7, "I4", "", 0), 0);
  cards = header_of("o.fits");
  EXPECT_EQ(cards[5], raw_card("OBJECT  =                    7 / "));
  EXPECT_EQ(cards[6].substr(0, 20), "OBJECT  = 'Z       '");
  EXPECT_FALSE(has(screen(), "OCCURENCE="));
}

// Keywords are upper case: a card written in small letters is found by its
// upper-case name, counted with the others and rewritten in capitals.
TEST_F(CardWriters, CardsInSmallLettersAreFoundByTheirName) {
  // The header holds 5 structural cards, these 4 and END: 10 cards. Count and replacement match
  // keyword names regardless of case: "Object" is counted with OBJECT. "LOWKEYS" and the invalid
  // "LOW KEY" find nothing. Map 2 does not exist in a single-image file, so the count is -1.
  plain_image("l.fits", {raw_card("lowkey  = 'x'"), raw_card("Object  = 'A'"),
                         fixture::string_card("OBJECT", "B"), raw_card("bscale  = 2.0")});
  open_indexed(11, "l.fits");
  const std::string before = file("l.fits");
  EXPECT_EQ(fits::count_keyword_cards(11, 1, "LOWKEY"), 1);
  EXPECT_EQ(fits::count_keyword_cards(11, 1, "lowkey"), 1);
  EXPECT_EQ(fits::count_keyword_cards(11, 1, "OBJECT"), 2);
  EXPECT_EQ(fits::count_keyword_cards(11, 1, "LOWKEYS"), 0);
  EXPECT_EQ(fits::count_keyword_cards(11, 1, "LOW KEY"), 0);
  EXPECT_EQ(fits::count_keyword_cards(11, 2, "LOWKEY"), -1);

  EXPECT_EQ(fits::wrfitsmhst(11, 1, "LOWKEY", "y", "C", "new", 0), 0);
  type("1\n");
  // Answer 1 picks the card written "Object". It is rewritten as OBJECT in capitals, while the
  // later OBJECT B is left alone.
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "C", "C", "", 0), 0);
  EXPECT_TRUE(has(screen(), " The keyword OBJECT occurs    2 times.\n"));
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "BSCALE", 4.0, "R8", "Scaling factor", 0), 0);
  auto cards = header_of("l.fits");
  ASSERT_EQ(cards.size(), 10u);  // nothing added
  EXPECT_EQ(cards[5], raw_card("LOWKEY  = 'y       '           / new"));
  EXPECT_EQ(cards[6], raw_card("OBJECT  = 'C       '           / "));
  EXPECT_EQ(cards[7], fixture::string_card("OBJECT", "B"));
  EXPECT_EQ(cards[8], raw_card("BSCALE  =  0.4000000000000E+01 / Scaling factor"));
  // All four writes replaced cards in place, so the data after the first record is unchanged.
  EXPECT_EQ(file("l.fits").substr(2880), before.substr(2880));

  EXPECT_EQ(fits::wrfitsmhst(11, 1, "LOWKEY", "", "X", "", 0), 0);
  EXPECT_EQ(header_of("l.fits")[5], std::string(80, ' '));
  EXPECT_EQ(fits::count_keyword_cards(11, 1, "LOWKEY"), 0);
  type("2\n");  // one OBJECT is enough
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "", "X", "", 0), 0);
  EXPECT_EQ(header_of("l.fits")[7], std::string(80, ' '));
  support::flush_unit(11);
  expect_verified("l.fits");
}

TEST_F(CardWriters, RefusedCardsLeaveTheFileAlone) {
  plain_image("r.fits");
  open_indexed(11, "r.fits");
  const std::string before = file("r.fits");
  // Each refusal returns 2 and writes nothing. BSCALE 0 is refused outright, and 1e-50 as R4 is
  // refused the same way because it becomes 0 in 32-bit form. Infinity cannot be written as a FITS
  // number. Format names Q and Z9 are wrong for their writers.
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "BSCALE", 0.0, "R8", "", 0), 2);
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "BSCALE", 1e-50, "R4", "", 0), 2);  // 0 as 32-bit
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "MY KEY", 1.0, "R8", "", 0), 2);
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "DATAMAX", std::numeric_limits<double>::infinity(), "R8", "", 0), 2);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "x", "Q", "", 0), 2);
  // A card without a value would leave the header invalid.
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "DATAMIN", 1.0, "Z9", "undefined", 0), 2);
  EXPECT_EQ(file("r.fits"), before);
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  BSCALE of 0 is not allowed in WRFITSMHV"), std::string::npos);
  EXPECT_NE(out.find(" ERROR:  Invalid keyword in WRFITSMHV"), std::string::npos);
  EXPECT_NE(out.find(" ERROR:  Wrong format in WRFITSMHST"), std::string::npos);
  EXPECT_NE(out.find(" ERROR:  Wrong format in WRFITSMHV"), std::string::npos);
  EXPECT_NE(out.find(" ERROR:  Value cannot be written as a FITS number in WRFITSMHV"),
            std::string::npos);
}

TEST_F(CardWriters, AFileOpenForReadingOnlyIsReportedUnchanged) {
  plain_image("ro.fits");
  // The unit is opened read-only, so the first physical write fails.
  const support::OpenRequest request{"ro.fits", support::FileStatus::old,
                                     support::AccessMode::read_only, 2880};
  ASSERT_FALSE(support::open_unit(11, request));
  fits::get_fits_info(11);
  const std::string before = file("ro.fits");
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "BSCALE", 2.0, "R8", "", 0), 2);
  const std::string out = screen();
  // rfind(..., 0) == 0 checks that the output begins with this error message.
  EXPECT_EQ(out.rfind(" ERROR:  Error in writing physical record\n", 0), 0u) << out;
  EXPECT_NE(out.find("; the file was left unchanged\n"), std::string::npos) << out;
  EXPECT_EQ(file("ro.fits"), before);
}

TEST_F(CardWriters, OutOfRangeUnitOrMapStops) {
  plain_image("u.fits");
  open_indexed(11, "u.fits");
  // Unit 21 and map 2 lie outside the allowed range. The writer stops through
  // support::StopRequested and names the routine in a fatal error.
  EXPECT_THROW(fits::wrfitsmhv(21, 1, "A", 1, "I4", "", 0), support::StopRequested);
  EXPECT_NE(screen().find(" FATAL ERROR:  LU out of range in WRFITSMHV"), std::string::npos);
  open_indexed(11, "u.fits");
  EXPECT_THROW(fits::wrfitsmhst(11, 2, "A", "x", "C", "", 0), support::StopRequested);
  EXPECT_NE(screen().find(" FATAL ERROR:  MAP_NUMBER out of range in WRFITSMHST"),
            std::string::npos);
}

TEST_F(CardWriters, AHeaderBuiltCardByCard) {
  // An empty header record (card count 0) and a zero data record.
  put("b.fits", fixture::as_bytes(std::string(2880, ' ') + std::string(2880, '\0')));
  connect(11, "b.fits");
  // The index is set by hand: two records, and maps 0 and 1 both hold their header in record 1.
  // Map 1 is the one the writers address.
  auto& ix = fits::fitsfacts_integer4[11];
  ix.map_count = 1;
  ix.record_count = 2;
  ix.header_records[0] = ix.header_records[1] = {1, 1};
  // The last argument 1 appends each card at the end of the header. The keyword END with an empty
  // format writes the END card, so the header counts 5 cards.
  fits::wrfitsmhv(11, 1, "SIMPLE", 1, "L", "Standard FITS file", 1);
  fits::wrfitsmhv(11, 1, "BITPIX", 8, "I4", "", 1);
  fits::wrfitsmhv(11, 1, "NAXIS", 1, "I4", "", 1);
  fits::wrfitsmhv(11, 1, "NAXIS1", 10, "I4", "", 1);
  fits::wrfitsmhv(11, 1, "END", 0, "", "", 1);
  EXPECT_EQ(ix.header_card_count[1], 5);
  EXPECT_EQ(record_text(file("b.fits"), 1),
            records_text({"SIMPLE  =                    T / Standard FITS file",
                        "BITPIX  =                    8 / ", "NAXIS   =                    1 / ",
                        "NAXIS1  =                   10 / ", "END"}));
  support::flush_unit(11);
  expect_verified("b.fits");
}

// Primary without data, then two extensions; the first extension's header
// has its END card in slot 35 of its one record.
class HeaderGrowth : public CardWriters {
 protected:
  void SetUp() override {
    CardWriters::SetUp();
    // e1 gets 7 structural cards, 27 KEYn cards and END: 35 cards, one short of the 36 a record
    // holds.
    Hdu e1 = fixture::image(-32, {20, 30}, false);
    // XTENSION BITPIX NAXIS NAXIS1 NAXIS2 PCOUNT GCOUNT + 27 + END = 35
    for (int i = 0; i < 27; ++i) e1.cards.push_back(fixture::int_card("KEY" + std::to_string(i), i));
    e1.data = fixture::encode(-32, fixture::ramp(600, 3300.25));
    Hdu e2 = fixture::image(16, {100, 100}, false);
    e2.data = fixture::encode(16, fixture::ramp(10000, -5000));
    put("g.fits", fixture::file_bytes({fixture::empty_primary(), e1, e2}));
    // Kept so that each case can compare the rewritten file against the bytes before any write.
    original_ = file("g.fits");
  }
  std::string original_;
};

// FIRST takes slot 35 and END moves to slot 36, so the file keeps its size. SECOND then needs slot
// 36 and pushes END out of the record. The header grows by one 2880-byte record that holds only
// END, and every later record is shifted on by one.
TEST_F(HeaderGrowth, AFullHeaderGrowsByOneRecord) {
  open_indexed(11, "g.fits");
  ASSERT_EQ(fits::fitsfacts_integer4[11].header_card_count[1], 35);
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "FIRST", 1, "I4", "", 1), 0);
  // Bytes 0-2879 are the primary header, followed by the first 34 cards of e1. From byte 2*2880
  // the original continues unchanged.
  EXPECT_EQ(file("g.fits"), original_.substr(0, 2880 + 34 * 80) + raw_card("FIRST   =                    1 / ") +
                                raw_card("END") + original_.substr(2 * 2880));
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "SECOND", "two", "C", "", 1), 0);
  const std::string grown = file("g.fits");
  ASSERT_EQ(grown.size(), original_.size() + 2880);
  EXPECT_EQ(record_text(grown, 2).substr(35 * 80), raw_card("SECOND  = 'two     '           / "));
  EXPECT_EQ(record_text(grown, 3), records_text({"END"}));
  // Every later record moved on by one, byte for byte.
  EXPECT_EQ(grown.substr(3 * 2880), original_.substr(2 * 2880));
  // The index kept current equals a fresh scan.
  const IndexFacts kept = facts(11);
  // get_fits_info rescans the file. The index the writer updated must equal the result of that
  // fresh scan.
  fits::get_fits_info(11);
  EXPECT_EQ(kept, facts(11));
  support::flush_unit(11);
  expect_verified("g.fits");
}

// fault_loop is given three steps: one restores the once-grown file, one writes SECOND, and one
// checks the outcome. A failed write must leave the file bytes and the index as they were before
// the write, and a successful one must give the grown file.
TEST_F(HeaderGrowth, AFailureAnywhereLeavesTheFileAsItWas) {
  // Reference: the grown file.
  open_indexed(11, "g.fits");
  fits::wrfitsmhv(11, 1, "FIRST", 1, "I4", "", 1);
  const std::string once = file("g.fits");
  fits::wrfitsmhv(11, 1, "SECOND", 2, "I4", "", 1);
  const std::string grown = file("g.fits");
  support::close_unit(11);

  const int failures = fault_loop(
      [&] {
        support::close_unit(11);
        put("g.fits", fixture::as_bytes(once));
        open_indexed(11, "g.fits");
      },
      [&] { return fits::wrfitsmhv(11, 1, "SECOND", 2, "I4", "", 1); },
      [&](std::int32_t ierr, int n) {
        if (ierr == 0) {
          EXPECT_EQ(file("g.fits"), grown) << "write " << n;
        } else {
          EXPECT_EQ(file("g.fits"), once) << "write " << n;
          EXPECT_NE(screen().find(" ERROR:  Error in writing physical record"), std::string::npos);
          const IndexFacts kept = facts(11);
          fits::get_fits_info(11);
          EXPECT_EQ(kept, facts(11)) << "index changed after a failure, write " << n;
        }
      });
  // At least four writes can fail along the way, as the comment on this line lists.
  EXPECT_GE(failures, 4);  // the growth, the move, the full record, the new one
}

// KEYX goes into the second extension, whose header has room, so the header does not grow. Only
// one physical write has to fail for the check to apply.
TEST_F(HeaderGrowth, AFailedReplacementLeavesTheFileAsItWas) {
  // Reference: the card written without a failure.
  open_indexed(11, "g.fits");
  ASSERT_EQ(fits::wrfitsmhst(11, 2, "KEYX", "text", "C", "", 0), 0);
  const std::string written = file("g.fits");
  ASSERT_NE(written, original_);
  const int failures = fault_loop(
      [&] {
        support::close_unit(11);
        put("g.fits", fixture::as_bytes(original_));
        open_indexed(11, "g.fits");
      },
      [&] { return fits::wrfitsmhst(11, 2, "KEYX", "text", "C", "", 0); },
      [&](std::int32_t ierr, int n) {
        EXPECT_EQ(file("g.fits"), ierr == 0 ? written : original_) << "write " << n;
      });
  EXPECT_GE(failures, 1);
}

TEST_F(CardWriters, EveryCardKindWrittenReplacedAndBlankedTheFileStaysValid) {
  plain_image("k.fits");
  open_indexed(11, "k.fits");
  const std::string data = file("k.fits").substr(2880);
  struct Value {
    const char* key;
    double value;
    const char* format;
  };
  // Each kind is written and then replaced with twice its value. FLAG 2 stays T, SHORT becomes
  // -24, SINGLE becomes 0.3000000E-02, and DOUBLE becomes -1.25e201, written as
  // -.1250000000000E+202.
  const Value values[] = {{"FLAG", 1, "L"},       {"SHORT", -12, "I2"}, {"LONG", 123456, "I4"},
                          {"SINGLE", 1.5e-3, "R4"}, {"DOUBLE", -6.25e200, "R8"}};
  // Written, then replaced with another value of the same kind.
  for (const auto& v : values) EXPECT_EQ(fits::wrfitsmhv(11, 1, v.key, v.value, v.format, "first", 0), 0);
  for (const auto& v : values)
    EXPECT_EQ(fits::wrfitsmhv(11, 1, v.key, v.value * 2, v.format, "second", 0), 0);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBSERVER", "Somebody's name", "C", "who", 0), 0);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "OBSERVER", "Another", "C", "who", 0), 0);
  // Sixty letters plus "'s end" make 66 characters. The doubled quote brings the value to 67
  // columns, within the 68 a string card allows.
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "LONGTEXT", std::string(60, 'w') + "'s end", "C", "", 0), 0);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "COMMENT", "comment text", "C", "", 1), 0);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "HISTORY", "history text", "C", "", 1), 0);
  EXPECT_EQ(fits::wrfitsmhst(11, 1, "LONG", "", "X", "", 0), 0);
  // Only the keyword END makes an END card.
  EXPECT_EQ(fits::wrfitsmhv(11, 1, "ENDTIME", 5, "I4", "", 1), 0);
  // Enough cards to grow the header past its first record, through map 1
  // of a plain image (which is map 0 as well).
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(fits::wrfitsmhv(11, 1, "EXTRA" + std::to_string(i), i, "I4", "", 1), 0);
  const auto& ix = fits::fitsfacts_integer4[11];
  EXPECT_EQ(ix.header_records[1].last, 2);
  const IndexFacts kept = facts(11);
  fits::get_fits_info(11);
  EXPECT_EQ(kept, facts(11));
  const std::string bytes = file("k.fits");
  EXPECT_EQ(bytes.substr(2 * 2880), data);  // pixels moved one record on, unchanged
  const std::string header = bytes.substr(0, 2880);
  EXPECT_NE(header.find(raw_card("FLAG    =                    T / second")), std::string::npos);
  EXPECT_NE(header.find(raw_card("SHORT   =                  -24 / second")), std::string::npos);
  EXPECT_NE(header.find(raw_card("SINGLE  =        0.3000000E-02 / second")), std::string::npos);
  EXPECT_NE(header.find(raw_card("DOUBLE  = -.1250000000000E+202 / second")), std::string::npos);
  EXPECT_NE(header.find(raw_card("OBSERVER= 'Another '           / who")), std::string::npos);
  // Three blanks after LONG keep LONGTEXT from matching, so a miss here means the LONG card was
  // blanked.
  EXPECT_EQ(header.find("LONG   "), std::string::npos);  // blanked
  EXPECT_NE(header.find("LONGTEXT= '" + std::string(60, 'w') + "''s end '"), std::string::npos);
  EXPECT_NE(header.find(raw_card("ENDTIME =                    5 / ")), std::string::npos);
  support::flush_unit(11);
  expect_verified("k.fits");
}

}  // namespace

namespace {

// A long string whose CONTINUE cards run from the first header record into
// the second: OBJECT is card 35, its continuations cards 36 and 37; card 38
// is an ordinary CONTINUE-free card, then END.
class LongString : public CardWriters {
 protected:
  void SetUp() override {
    CardWriters::SetUp();
    // Four by three pixels. With 5 structural cards and 29 KEYn cards, OBJECT becomes card 35.
    Hdu h = fixture::image(16, {4, 3});
    // SIMPLE BITPIX NAXIS NAXIS1 NAXIS2 + 29 fillers = 34 cards before OBJECT
    for (int i = 0; i < 29; ++i) h.cards.push_back(fixture::int_card("KEY" + std::to_string(i), i));
    h.cards.push_back(raw_card("OBJECT  = 'a long name that goes on &'"));
    h.cards.push_back(raw_card("CONTINUE  'and on &'"));
    h.cards.push_back(raw_card("CONTINUE  'to its end'"));
    h.cards.push_back(raw_card("CONTINUE  'a stray card that continues nothing'"));
    put("l.fits", fixture::file_bytes({h}));
    original_ = file("l.fits");
    // Record 1 holds cards 1-36, so the second CONTINUE (card 37) starts at byte 2880.
    ASSERT_EQ(original_.substr(34 * 80, 8), "OBJECT  ");
    ASSERT_EQ(original_.substr(2880, 8), "CONTINUE");
  }
  // The original with cards `at`.. (numbered from 1) replaced.
  std::string with(std::int64_t at, const std::vector<std::string>& cards) const {
    std::string out = original_;
    for (std::size_t i = 0; i < cards.size(); ++i)
      out.replace(static_cast<std::size_t>(at - 1 + static_cast<std::int64_t>(i)) * 80, 80,
                  raw_card(cards[i]));
    return out;
  }
  std::string original_;
};

// Replacing OBJECT blanks the continuation cards its value runs into: card 36 in record 1 and card
// 37 in record 2. Card 38 stays, because the card before it does not end in '&'.
TEST_F(LongString, ReplacingBlanksTheContinuationAcrossRecords) {
  open_indexed(11, "l.fits");
  ASSERT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "M31", "C", "", 0), 0);
  // The third CONTINUE belongs to no value ('to its end' does not go on).
  EXPECT_EQ(file("l.fits"), with(35, {"OBJECT  = 'M31     '           / ", "", ""}));
}

// Blanking OBJECT touches both header records. Whichever write fails, the file must be either
// fully blanked or exactly the original, never half of each.
TEST_F(LongString, AFailedReplacementLeavesBothRecordsAsTheyWere) {
  open_indexed(11, "l.fits");
  ASSERT_EQ(fits::wrfitsmhst(11, 1, "OBJECT", "", "X", "", 0), 0);
  const std::string blanked = file("l.fits");
  ASSERT_EQ(blanked, with(35, {"", "", ""}));
  const int failures = fault_loop(
      [&] {
        support::close_unit(11);
        put("l.fits", fixture::as_bytes(original_));
        open_indexed(11, "l.fits");
      },
      [&] { return fits::wrfitsmhst(11, 1, "OBJECT", "", "X", "", 0); },
      [&](std::int32_t ierr, int n) {
        EXPECT_EQ(file("l.fits"), ierr == 0 ? blanked : original_) << "write " << n;
      });
  EXPECT_GE(failures, 2);  // one write for each of the two records
}

}  // namespace
