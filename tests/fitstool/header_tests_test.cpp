// The header tests in process: a listing that runs over two header
// records, one of a header without END, and refused answers asked again.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fits/index.hpp"
#include "fitstool/header_tests.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

class HeaderTests : public fits_testing::FitsSession {
 protected:
  void open(const std::string& name, const Bytes& bytes) {
    put(name, bytes);
    connect(11, name);
    fits::get_fits_info(11);
    fits::mapn = 1;
    screen();
  }
};

TEST_F(HeaderTests, ListingRunsOverTwoHeaderRecords) {
  Hdu h = image(16, {2, 2});
  for (int i = 1; i <= 40; ++i) {
    h.cards.push_back(i % 10 == 0 ? raw_card("") : raw_card("HISTORY step " + std::to_string(i)));
  }
  open("two.fits", file_bytes({h}));
  fitstool::print_headers(11);
  const std::string out = screen();
  // 5 mandatory cards, 40 more (4 of them blank), END: 46 cards, 42 nonblank.
  EXPECT_EQ(occurrences(out, " HISTORY step "), 36);
  EXPECT_NE(out.find(" HISTORY step 39" + std::string(65, ' ') + "\n " + std::string(80, ' ') +
                     "\n That's all"),
            std::string::npos);
  EXPECT_NE(out.find(" There are   46 keycards, including the END keycard, in the map header\n"
                     " Of these,   42 are nonblank\n"),
            std::string::npos)
      << out;
}

// A header without its END card runs into the next header: its listing
// shows every card of its records, the last one too, and then ends.
TEST_F(HeaderTests, ADamagedHeaderIsListedToItsLastCard) {
  Hdu h = image(16, {0}, false);  // no data: the next header follows at once
  for (int i = 1; i <= 30; ++i) h.cards.push_back(raw_card("HISTORY step " + std::to_string(i)));
  h.end = false;  // 36 cards: the record is full
  open("d.fits", file_bytes({empty_primary(), h, image(16, {2, 2}, false)}));
  fitstool::print_headers(11);
  const std::string out = screen();
  EXPECT_NE(out.find(" HISTORY step 30" + std::string(65, ' ') + "\n That's all"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" There are   37 keycards, including the END keycard, in the map header\n"),
            std::string::npos)
      << out;
}

TEST_F(HeaderTests, ScaleOfZeroIsAskedAgain) {
  open("s.fits", file_bytes({image(16, {2, 2})}));
  type("0\n0.0\n3\n\n");
  fitstool::write_scaling_cards(11);
  const std::string out = screen();
  EXPECT_EQ(occurrences(out, " ERROR:  BSCALE must not be 0\n"), 2);
  EXPECT_EQ(occurrences(out, " BSCALE="), 3);
  support::close_all_units();
  const std::string bytes = file("s.fits");
  EXPECT_NE(bytes.find("BSCALE  =  0.3000000000000E+01 / Scaling factor"), std::string::npos);
  EXPECT_NE(bytes.find("BZERO   =  0.0000000000000E+00 / Zero offset"), std::string::npos);
}

// A header that cannot be read when test 16 looks for the keyword: the
// failure is said once and the test ends at once, writing nothing.
TEST_F(HeaderTests, AnUnreadableHeaderEndsTheBlankingAtOnce) {
  Hdu h = image(16, {2, 2});
  h.cards = {string_card("OBJECT", "M31")};
  open("u.fits", file_bytes({h}));
  const std::string before = file("u.fits");
  type("OBJECT\n");
  support::inject_failure(support::FileOp::read, 1, EIO, true, 0, 11);
  EXPECT_FALSE(fitstool::blank_card(11));
  support::reset_seam();
  const std::string out = screen();
  EXPECT_EQ(occurrences(out, " ERROR:  Error in reading physical record\n"), 1) << out;
  EXPECT_EQ(occurrences(out, "KEYWORD="), 1) << out;
  support::close_all_units();
  EXPECT_EQ(file("u.fits"), before);
}

}  // namespace
