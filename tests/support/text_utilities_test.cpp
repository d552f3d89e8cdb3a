// Measuring and tidying fixed-length character areas.
#include "support/text_utilities.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Counts {
  int nchar = -99;
  int nout = -99;
  int nrem = -99;
};

// Runs alpha on a copy of `text` and returns the area and the counts.
std::string run_alpha(std::string text, int nelem, int len, int mode, Counts& c) {
  support::alpha(text, nelem, len, c.nchar, c.nout, c.nrem, mode);
  return text;
}

TEST(Alpha, Mode1Length) {
  Counts c;
  run_alpha(std::string("\0 \0  ", 5), 1, 5, 1, c);
  EXPECT_EQ(c.nchar, 1);
  run_alpha("abcdefghij   ", 3, 4, 1, c);
  EXPECT_EQ(c.nchar, 10);
  EXPECT_EQ(c.nout, 2);
  EXPECT_EQ(c.nrem, -2);
  // Only nelem x len characters count.
  run_alpha("ab  cdef", 1, 4, 1, c);
  EXPECT_EQ(c.nchar, 2);
}

TEST(Alpha, Mode2NulToBlank) {
  Counts c;
  EXPECT_EQ(run_alpha(std::string("a\0b\0\0\0", 6), 1, 5, 2, c), std::string("a b  \0", 6));
  EXPECT_EQ(c.nchar, -99);
}

TEST(Alpha, Mode3VisibleLength) {
  Counts c;
  run_alpha("ab\ncd   ", 1, 8, 3, c);
  EXPECT_EQ(c.nchar, 4);
  run_alpha("x\x02\x08\x09\x0b\x0cy", 1, 7, 3, c);
  EXPECT_EQ(c.nchar, 2);
}

struct WordsCase {
  const char* name;
  std::string area;
  int nelem;
  int len;
  std::string expected;
  int nout;
};

void PrintTo(const WordsCase& w, std::ostream* os) { *os << w.name; }

class Mode4 : public ::testing::TestWithParam<WordsCase> {};

TEST_P(Mode4, SpreadsWordsOverElements) {
  const WordsCase& w = GetParam();
  Counts c;
  EXPECT_EQ(run_alpha(w.area, w.nelem, w.len, 4, c), w.expected);
  EXPECT_EQ(c.nout, w.nout);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, Mode4,
    ::testing::Values(
        WordsCase{"TwoDeviceCodes", "G X" + std::string(27, ' '), 10, 3,
                  "G  X  " + std::string(24, ' '), 2},
        WordsCase{"LeadingBlanks", "  GR G4" + std::string(23, ' '), 10, 3,
                  "GR G4 " + std::string(24, ' '), 2},
        WordsCase{"OnlyBlanks", std::string(12, ' '), 4, 3, std::string(12, ' '), 0},
        WordsCase{"NulsAndTabs", std::string("\0\0a\tb\0c", 7) + std::string(5, '\0'), 4, 3,
                  "a  b  c     ", 3},
        // A long word is cut by the word after it: each element holds the
        // first LEN characters of its own word.
        WordsCase{"LongWordCutByTheNext", "ABCDE X     ", 4, 3, "ABCX        ", 2},
        WordsCase{"LongWordThenTwoShort", "ABCDEFGH Y Z", 4, 3, "ABCY  Z     ", 3},
        // The last word runs on into the elements after it.
        WordsCase{"LastWordRunsOn", "A BCDEFG    ", 4, 3, "A  BCDEFG   ", 2},
        // Words after the NELEM-th are dropped; nothing beyond NELEM x LEN
        // is touched.
        WordsCase{"WordsBeyondNelemDropped", "A B C D", 2, 3, "A  B  D", 2}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

TEST(Alpha, Mode4CountsTheTextWithoutLeadingBlanks) {
  Counts c;
  run_alpha("   ab cd  ", 5, 2, 4, c);
  EXPECT_EQ(c.nchar, 5);
}

TEST(Alpha, Mode5PointAfterWords) {
  Counts c;
  EXPECT_EQ(run_alpha("ab c.d e   ", 1, 11, 5, c), "ab. c.d e. ");
  EXPECT_EQ(run_alpha(std::string("\0ab\0", 4), 1, 4, 5, c), " ab.");
  // A word reaching the end of the area gets no point.
  EXPECT_EQ(run_alpha("  abc", 1, 5, 5, c), "  abc");
}

TEST(Alpha, OtherModesDoNothing) {
  Counts c;
  EXPECT_EQ(run_alpha(std::string("a\0b", 3), 1, 3, 0, c), std::string("a\0b", 3));
  EXPECT_EQ(run_alpha(std::string("a\0b", 3), 1, 3, 6, c), std::string("a\0b", 3));
  EXPECT_EQ(c.nchar, -99);
}

TEST(Alpha, NeverWorksBeyondTheGivenText) {
  Counts c;
  std::string small = "ab";
  support::alpha(std::span<char>(small), 10, 8, c.nchar, c.nout, c.nrem, 4);
  EXPECT_EQ(small, "ab");
  EXPECT_EQ(c.nout, 1);
  // Words whose element would begin beyond a short area are dropped; the
  // last one placed runs on to the area's end.
  std::string guarded = "a b c d###";
  support::alpha(std::span<char>(guarded).first(7), 4, 3, c.nchar, c.nout, c.nrem, 4);
  EXPECT_EQ(guarded, "a  b  c###");
  EXPECT_EQ(c.nout, 3);
  std::string runs_on = "x yyyyy";
  support::alpha(std::span<char>(runs_on), 4, 2, c.nchar, c.nout, c.nrem, 4);
  EXPECT_EQ(runs_on, "x yyyyy");
  EXPECT_EQ(c.nout, 2);
  run_alpha("", 3, 0, 1, c);
  EXPECT_EQ(c.nchar, 1);
  EXPECT_EQ(c.nout, 0);
}

TEST(GetLenNonblank, LastCharacterThatIsNotABlank) {
  EXPECT_EQ(support::get_len_nonblank(std::string(80, ' ')), 1);
  EXPECT_EQ(support::get_len_nonblank(""), 1);
  EXPECT_EQ(support::get_len_nonblank("ab  "), 2);
  EXPECT_EQ(support::get_len_nonblank(std::string("ab \0", 4)), 4);
}

TEST(VisibleText, ControlBytesAreShownAndOthersKept) {
  const struct {
    std::string in;
    std::string shown;
  } cases[] = {
      {"plain text, 0-9 ~", "plain text, 0-9 ~"},
      {"\x1b[A", "^[[A"},                       // an arrow key
      {std::string("a\0b", 3), "a^@b"},         // NUL
      {"\t\r\n\x1f", "^I^M^J^_"},
      {"\x7f", "^?"},
      {"\x80\x9b\x9f", "M-^@M-^[M-^_"},         // 0x9B: a one-byte ESC [
      {"\xa0\xe9\xff", "\xa0\xe9\xff"},         // from 160 on, kept
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(support::visible_text(c.in), c.shown) << c.shown;
}

}  // namespace
