/*
 * Checks fixed-length text of N characters. Assignment cuts longer text or pads shorter text with
 * blanks. Comparison treats both sides as if padded with blanks, so texts of different lengths can
 * be equal. The padding, trimming and upper-casing helpers are checked too.
 */
#include "support/fixed_text.hpp"

#include <gtest/gtest.h>

namespace {

using support::FixedText;

TEST(FixedText, AssignCutsOrPadsWithBlanks) {
  FixedText<5> t("ab");
  EXPECT_EQ(t.view(), "ab   ");
  t = "abcdefg";
  EXPECT_EQ(t.view(), "abcde");
  EXPECT_EQ(t.trimmed(), "abcde");
  EXPECT_EQ(FixedText<3>().view(), "   ");
}

TEST(FixedText, ComparesAsIfPaddedWithBlanks) {
  const FixedText<6> a("AB");
  EXPECT_TRUE(a == "AB");
  EXPECT_TRUE(a == "AB    ");
  EXPECT_TRUE(a == "AB        ");
  EXPECT_FALSE(a == "ABC");
  EXPECT_FALSE(a == "A");
  // Lengths may differ: FixedText<2> "AB" equals FixedText<6> "AB", because the shorter side
  // counts as blank-padded.
  EXPECT_TRUE(a == FixedText<2>("AB"));
  EXPECT_FALSE(a == FixedText<3>("ABX"));
  // A NUL is not a blank.
  EXPECT_FALSE(support::equal_padded("AB", std::string_view("AB\0", 3)));
}

TEST(FixedText, Helpers) {
  EXPECT_EQ(support::padded("abc", 5), "abc  ");
  EXPECT_EQ(support::padded("abcdef", 3), "abc");
  // A third argument pads with a fill character other than a blank.
  EXPECT_EQ(support::padded("a", 3, '\0'), std::string("a\0\0", 3));
  EXPECT_EQ(support::trim_right("  a b  "), "  a b");
  EXPECT_EQ(support::trim_right("    "), "");
  EXPECT_EQ(support::trim("  a b  "), "a b");
  EXPECT_EQ(support::trim(""), "");
  EXPECT_EQ(support::to_upper("file=a.Fits 1"), "FILE=A.FITS 1");
}

}  // namespace
