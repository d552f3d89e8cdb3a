// Decoding of numeric answers into 64-bit value lists.
#include "support/answer_decoding.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/value_lists.hpp"
#include "tests/support/case_names.hpp"

namespace {

// The 8 bytes of a list element as text.
std::string bytes_of(const double& d) { return std::string(reinterpret_cast<const char*>(&d), 8); }

// dcd fills the list with 2, 5 and 7, blank and comma both acting as separators, and then writes
// an end marker into each slot from index 3 up to the capacity of 5. Each marker's last four bytes
// are zero. neld counts the 3 elements that come before the first marker.
TEST(Dcd, NumbersThenEndMarkersUpToTheCapacity) {
  std::array<double, 5> list{};
  support::dcd("2 5,7", 5, list);
  EXPECT_EQ(list[0], 2.0);
  EXPECT_EQ(list[1], 5.0);
  EXPECT_EQ(list[2], 7.0);
  for (std::size_t k = 3; k < list.size(); ++k) {
    EXPECT_TRUE(support::is_end_marker_first_half(list[k]));
    EXPECT_EQ(std::memcmp(bytes_of(list[k]).data() + 4, "\0\0\0\0", 4), 0);
  }
  EXPECT_EQ(support::neld(list, 5), 3);
}

// Empty text, blanks alone and blanks with commas hold no token, so a list that starts as 1, 2, 3
// counts 0 elements afterwards.
TEST(Dcd, EmptyTextAndSeparatorsGiveOnlyMarkers) {
  for (const char* text : {"", "   ", " , ,"}) {
    std::array<double, 3> list{1, 2, 3};
    support::dcd(text, static_cast<int>(std::strlen(text)), list);
    EXPECT_EQ(support::neld(list, 3), 0) << '"' << text << '"';
  }
}

// numeric is how the token was classified, well_formed is whether it also got a value, and value
// is then the number it must equal.
struct TokenCase {
  const char* text;
  bool numeric;
  bool well_formed;
  double value;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Tokens : public ::testing::TestWithParam<TokenCase> {};

// Each case text must give exactly one token.
TEST_P(Tokens, AreClassifiedAndValued) {
  const TokenCase& c = GetParam();
  const auto tokens = support::answer_tokens(c.text, static_cast<int>(std::strlen(c.text)), 16);
  ASSERT_EQ(tokens.size(), 1U);
  EXPECT_EQ(tokens[0].numeric, c.numeric);
  EXPECT_EQ(tokens[0].value.has_value(), c.well_formed);
  if (c.well_formed) {
    EXPECT_EQ(*tokens[0].value, c.value);
  }
}

// In this table, a lower-case e, a second point, a point after the exponent, a trailing letter and
// a three-digit exponent each make the token non-numeric. A sign, a point or an E with its digits
// missing keeps the token numeric but gives it no value.
INSTANTIATE_TEST_SUITE_P(
    Text, Tokens,
    ::testing::Values(TokenCase{"12", true, true, 12.0}, TokenCase{"1.5E3", true, true, 1500.0},
                      TokenCase{"-.5", true, true, -0.5}, TokenCase{"+7.", true, true, 7.0},
                      TokenCase{"1E-12", true, true, 1e-12},
                      TokenCase{"2.5E+07", true, true, 2.5e7}, TokenCase{"0.1", true, true, 0.1},
                      TokenCase{"1.2.3", false, false, 0}, TokenCase{"1E123", false, false, 0},
                      TokenCase{"12a", false, false, 0}, TokenCase{"1e3", false, false, 0},
                      TokenCase{"$", false, false, 0}, TokenCase{"1E5.", false, false, 0},
                      TokenCase{"+", true, false, 0}, TokenCase{".", true, false, 0},
                      TokenCase{"1E", true, false, 0}, TokenCase{"-E5", true, false, 0}),
    [](const ::testing::TestParamInfo<TokenCase>& info) {
      // name_from_text spells the text out for the case name, so "-.5" becomes minuspoint5.
      return support_testing::name_from_text(info.param.text);
    });

// Text is laid 8 characters to an element, with the last element of a token padded with blanks.
// The 20 letters fill three elements, "12a" is text rather than a number and takes the fourth, and
// the fifth holds the marker.
TEST(Dcd, TextTokensAreStoredAsCharactersEightToAnElement) {
  std::array<double, 5> list{};
  const std::string text = "abcdefghijklmnopqrst 12a";  // 20 characters: three elements
  support::dcd(text, static_cast<int>(text.size()), list);
  EXPECT_EQ(bytes_of(list[0]), "abcdefgh");
  EXPECT_EQ(bytes_of(list[1]), "ijklmnop");
  EXPECT_EQ(bytes_of(list[2]), "qrst    ");
  EXPECT_EQ(bytes_of(list[3]), "12a     ");
  EXPECT_TRUE(support::is_end_marker_first_half(list[4]));
}

// start is the token's offset in the text and width its length. "4" starts at 3 after three blanks
// and "17" at 7 after ",, ". The double comma yields no empty token.
TEST(Dcd, LeadingSeparatorsAndTheTokenOffsets) {
  const auto tokens = support::answer_tokens("   4,, 17", 9, 10);
  ASSERT_EQ(tokens.size(), 2U);
  EXPECT_EQ(tokens[0].start, 3U);
  EXPECT_EQ(tokens[0].width, 1U);
  EXPECT_EQ(tokens[1].start, 7U);
  EXPECT_EQ(tokens[1].width, 2U);
}

// A NUL at index 3 ends the scan before " 3" although the count is 6. With a count of 3, only "1
// 2" of "1 2 3" is scanned.
TEST(Dcd, NulAndCountEndTheText) {
  std::array<double, 4> list{};
  const std::string text("1 2\0 3", 6);
  support::dcd(text, 6, list);
  EXPECT_EQ(support::neld(list, 4), 2);
  support::dcd("1 2 3", 3, list);
  EXPECT_EQ(support::neld(list, 4), 2);
}

// Only two values fit, so the scan stops after 1 and 2. After 9, one element is left, so only the
// first 8 of the 12 letters are kept.
TEST(Dcd, CapacityEndsTheScan) {
  std::array<double, 2> list{};
  support::dcd("1 2 3 4", 7, list);
  EXPECT_EQ(list[0], 1.0);
  EXPECT_EQ(list[1], 2.0);
  // A text token is cut to the room left.
  std::array<double, 2> small{};
  support::dcd("9 abcdefghijkl", 14, small);
  EXPECT_EQ(small[0], 9.0);
  EXPECT_EQ(bytes_of(small[1]), "abcdefgh");
}

// "-" is numeric but has no value, so 0 replaces the 5.
TEST(Dcd, MalformedNumberIsZero) {
  std::array<double, 2> list{5, 5};
  support::dcd("-", 1, list);
  EXPECT_EQ(list[0], 0.0);
}

// dcd_initialize returns the classifier to its start state: between tokens, no exponent or text
// seen. The test checks that the two positions and the sign sum to zero.
TEST(Dcd, InitializeResetsTheClassifier) {
  support::TokenClassifier st;
  st.exponent_seen = st.exponent_started = st.text = true;
  st.between_tokens = false;
  st.point_position = 3;
  st.exponent_position = 4;
  st.exponent_sign = 1;
  support::dcd_initialize(st);
  EXPECT_TRUE(st.between_tokens);
  EXPECT_FALSE(st.exponent_seen || st.exponent_started || st.text);
  EXPECT_EQ(st.point_position + st.exponent_position + st.exponent_sign, 0);
}

}  // namespace
