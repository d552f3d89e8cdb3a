// Splitting data lines into words and reading the used words.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>

#include "colplot/data_lines.hpp"
#include "support/edit_forms.hpp"
#include "support/value_lists.hpp"
#include "tests/colplot/colplot_fixture.hpp"

namespace {

using colplot::Words;

float value_of(const std::string& line, int column) {
  Words w;
  const int n = colplot::split_words(line, w);
  return colplot::field_value(w, n, {"data.txt", 7, column});
}

TEST(DataLines, WordsAreSeparatedByBlanksAndControlBytes) {
  Words w;
  const std::string line = std::string("  1\t2.5 \r-3e2") + '\0' + "x\x80y\xff";
  ASSERT_EQ(colplot::split_words(line, w), 5);
  EXPECT_EQ(w[0], "1");
  EXPECT_EQ(w[1], "2.5");
  EXPECT_EQ(w[2], "-3e2");
  EXPECT_EQ(w[3], "x");
  EXPECT_EQ(w[4], "y");
  EXPECT_EQ(colplot::count_words(""), 0);
  EXPECT_EQ(colplot::count_words("   \t "), 0);
}

TEST(DataLines, AtMostSixtyFourWords) {
  std::string line;
  for (int i = 1; i <= 70; ++i) line += std::to_string(i) + " ";
  EXPECT_EQ(colplot::count_words(line), 64);
  EXPECT_EQ(value_of(line, 64), 64.0f);
}

TEST(DataLines, UsedWordsReadAsNumbers) {
  struct Case {
    const char* line;
    int column;
    float value;
  };
  const Case cases[] = {
      {"1 2.5 -3e2", 1, 1.0f},
      {"1 2.5 -3e2", 3, -300.0f},
      {"7 123.25", 2, 123.25f},
      {"2d1", 1, 20.0f},
      {".5", 1, 0.5f},
      {"+4.", 1, 4.0f},
      {"1\t\t9", 2, 9.0f},
      // numpy's default "%.18e": 24 and 25 characters, read whole.
      {"1.234567890123456789e+02 -9.876543210987654321e-03", 1, 123.456789f},
      {"1.234567890123456789e+02 -9.876543210987654321e-03", 2, -0.009876543f},
      {"0.0000000000000000000000025", 1, 2.5e-24f},
      {"3.4e38", 1, 3.4e38f},
      {"3.4028235e+38", 1, std::numeric_limits<float>::max()},  // numpy's "%.8g" of it
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(value_of(c.line, c.column), c.value) << c.line;
}

TEST(DataLines, AMissingColumnIsAPointNotDrawn) {
  for (const char* line : {"", "   ", "1", "123456789012345678901234567890"}) {
    EXPECT_EQ(value_of(line, 2), support::end_marker) << '"' << line << '"';
  }
}

TEST(DataLines, ControlBytesOfHeaderLinesBecomeBlanks) {
  EXPECT_EQ(colplot::blanked("a\x1b[2Jb\x9b\tc"), "a [2Jb  c");
  EXPECT_EQ(colplot::blanked("\x1f\x20~\x80\xff"), "  ~  ");
}

class DataLineErrors : public colplot_test::ColplotSession {};

TEST_F(DataLineErrors, AWordThatIsNotAUsableNumberStops) {
  struct Case {
    const char* word;
    const char* said;
  };
  const Case cases[] = {
      {"abc", "\"abc\" is not a number"},
      {"nan", "\"nan\" is not a number"},
      {"inf", "\"inf\" is not a number"},
      {"-Infinity", "\"-Infinity\" is not a number"},
      {"1.5e", "\"1.5e\" is not a number"},
      {"1,5", "\"1,5\" is not a number"},
      {"1e39", "\"1e39\" is beyond single precision"},
      {"-5d40", "\"-5d40\" is beyond single precision"},
      {"3.40282357e38", "\"3.40282357e38\" is beyond single precision"},
  };
  for (const Case& c : cases) {
    const std::string line = std::string("1 ") + c.word;
    EXPECT_EQ(stop_status([&] { value_of(line, 2); }), 1) << c.word;
    EXPECT_EQ(screen(),
              std::string(" FATAL ERROR:  Line 7 of data.txt, column 2: ") + c.said + "\n");
  }
}

}  // namespace

namespace {

// Whatever path a word takes, it reads as the field reader reads it.
TEST(DataLines, EveryWordReadsAsTheFieldReaderReadsIt) {
  const char* const words[] = {"0",       "-0",         "17",        "-3e2",     "2.5",
                               ".5",      "5.",         "-.5",       "1E+05",    "1e-05",
                               "2d1",     "+4",         "1-5",       "1.5D-3",   "123456789012345678",
                               "0.1",     "3.4028235e38", "1.17549435e-38", "1e-50",
                               "9.999999999999999999e-01", "1.234567890123456789e+02"};
  for (const char* w : words) {
    colplot::Words split;
    const int n = colplot::split_words(w, split);
    ASSERT_EQ(n, 1) << w;
    const auto expected = support::read_field_f(w);
    ASSERT_TRUE(expected.has_value()) << w;
    EXPECT_EQ(colplot::field_value(split, n, {"f", 1, 1}), static_cast<float>(*expected)) << w;
  }
}

}  // namespace

namespace {

// A word is rounded once, from its decimal value to single precision.
// Rounded to double first, a decimal just beside the middle of two floats
// lands on the middle and then goes to the wrong neighbour (ties to even).
TEST(DataLines, AWordBesideTheMiddleOfTwoFloatsRoundsToTheNearer) {
  struct Case {
    const char* word;
    float value;
  };
  const float above_one = std::nextafter(1.0f, 2.0f);
  const Case cases[] = {
      // 1 + 2^-24 is the middle of 1 and the float above it.
      {"1.0000000596046447753906251", above_one},
      {"1.0000000596046447753906251D0", above_one},
      {"+1.0000000596046447753906251+0", above_one},
      {"-1.0000000596046447753906251", -above_one},
      {"1.0000000596046447753906249", 1.0f},
      // Just below the middle of the largest float and 2^128: the largest.
      {"3.402823567797336616375393954581425684479e38", std::numeric_limits<float>::max()},
  };
  for (const Case& c : cases) {
    const float got = value_of(std::string("0 ") + c.word, 2);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(c.value)) << c.word;
  }
}

}  // namespace

namespace {

// Every word of the common spelling reads, bit for bit, as strtof reads it:
// halves, the edges of single precision, the smallest floats, signed zeros.
TEST(DataLines, CommonSpellingsReadAsStrtofReadsThem) {
  const char* const words[] = {
      "0", "-0", "0.0", "-0.0", "1", "-1", "0.1", "-0.1", "16777217", "16777219",
      "1.00000005960464477539", "1.0000000596046448", "2.5e-3", "6.02214076e23", ".5", "5.",
      "-.25e1", "3.4028234e38", "-3.40282346638528859811704183484516925440e38",
      "1.17549435e-38", "1.1754942e-38", "1.4e-45", "-1.401298464324817e-45", "7e-46",
      "1e-50", "-1e-50", "123456789012345678901234567890", "0.000001", "1E5", "99999.995",
      "2147483647", "-2147483648", "4294967297", "1e38", "9.99999999e37"};
  for (const char* w : words) {
    const float expected = std::strtof(w, nullptr);
    const float got = value_of(std::string("x ") + w, 2);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << w;
  }
}

}  // namespace

namespace {

// The count of words is the number of words the split finds, at most 64.
TEST(DataLines, WordCountsAgreeWithTheSplit) {
  std::string many;
  for (int i = 0; i < 70; ++i) many += " w" + std::to_string(i);
  const std::string lines[] = {"",
                               "   ",
                               "1",
                               " 1 ",
                               "1 2\t3",
                               std::string("a") + '\0' + "b\x80" "c\xff",
                               "\x01x\x1f y\x7f z",
                               "!~ #",
                               many,
                               many.substr(1, many.size() / 2)};
  for (const std::string& line : lines) {
    Words w;
    EXPECT_EQ(colplot::count_words(line), colplot::split_words(line, w)) << line;
  }
  EXPECT_EQ(colplot::count_words(many), 64);
  EXPECT_EQ(colplot::count_words(" 1 2  3 "), 3);
}

}  // namespace
