// The keyword prompt: modes, echoes, the log and save file, numeric lists
// and ranges, refused answers, logical and text answers.
#include "support/dialogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixed_text.hpp"
#include "support/key_buffer.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"
#include "tests/support/case_names.hpp"
#include "tests/support/test_session.hpp"

namespace {

using support_testing::DialogueSession;
using support_testing::name_from_text;
using support::end_marker;
using support::int_end_marker;

constexpr float M = support::end_marker;

// One default of 1.0 written in the layout of a 32-bit value.
const std::string one_f = "   1.00000      ";

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Prompt : public DialogueSession {};

// --- modes and echoes ---------------------------------------------------

// A question left unanswered, mode by mode: an empty line typed (modes 1
// and 3) or nothing read at all (modes 2, 4 and the others).  The default
// stays; the log always holds the question, the keyword and the default.
struct UnansweredCase {
  int mode;
  bool reads;          // a line is read from the terminal
  std::string screen;  // after the prompt text line
  std::string save;    // the save file
};

const std::string two_defaults = one_f + "\n   2.50000      \n";

void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class Unanswered : public DialogueSession, public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(Unanswered, KeepsTheDefaultAndEchoesItByMode) {
  const UnansweredCase& c = GetParam();
  std::array<float, 3> v{1.0F, 2.5F, M};
  type("\nnext\n");
  support::usrinp(v, c.mode, "X=", "Give x");
  EXPECT_EQ(v, (std::array<float, 3>{1.0F, 2.5F, M}));
  EXPECT_EQ(screen(), " Give x\n" + c.screen);
  EXPECT_EQ(support::terminal::read_line(), c.reads ? "next" : "");
  EXPECT_EQ(file("fort.7"), " Give x\n X=\n" + two_defaults);
  EXPECT_EQ(file("fort.49"), c.save);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Unanswered,
    ::testing::Values(UnansweredCase{1, true, " X=" + two_defaults, " X=\n" + two_defaults},
                      UnansweredCase{3, true, " X=", " X=\n" + two_defaults},
                      UnansweredCase{2, false, " X=\n" + two_defaults, two_defaults},
                      UnansweredCase{4, false, " X=\n", two_defaults},
                      UnansweredCase{-1, false, " X=\n" + two_defaults, two_defaults},
                      UnansweredCase{7, false, " X=\n", two_defaults}),
    [](const ::testing::TestParamInfo<UnansweredCase>& info) {
      return "mode" + name_from_text(std::to_string(info.param.mode));
    });

TEST_F(Prompt, Mode0RefusesAnEmptyAnswerAndAsksAgain) {
  std::array<float, 2> v{1.0F, M};
  type("\n7\n");
  support::usrinp(v, 0, "X=", "Give x");
  EXPECT_EQ(v[0], 7.0F);
  EXPECT_EQ(v[1], M);
  EXPECT_EQ(screen(), " Give x\n X= ERROR:  NO DEFAULT IS POSSIBLE\n Give x\n X=");
  EXPECT_EQ(file("fort.7"), " Give x\n X=\n ERROR:  NO DEFAULT IS POSSIBLE\n Give x\n X=7\n");
  EXPECT_EQ(file("fort.49"), " X=\n X=7\n");
}

TEST_F(Prompt, Mode2ShowsTheDefaultWithoutReading) {
  std::array<std::int32_t, 3> v{12, -4, int_end_marker};
  type("99\n");
  support::usrinp(v, 2, "N=", "Count");
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{12, -4, int_end_marker}));
  const std::string shown = " Count\n N=\n         12\n         -4\n";
  EXPECT_EQ(screen(), shown);
  EXPECT_EQ(file("fort.7"), shown);
  EXPECT_EQ(file("fort.49"), "         12\n         -4\n");
  EXPECT_EQ(support::terminal::read_line(), "99");  // nothing was read
}

TEST_F(Prompt, TypedAnswerIsLoggedAndSavedButNotEchoed) {
  std::array<float, 4> v{};
  type("1 2 3\n");
  support::usrinp(v, 1, "X=", "Give x");
  EXPECT_EQ(screen(), " Give x\n X=");
  EXPECT_EQ(file("fort.7"), " Give x\n X=1 2 3\n");
  EXPECT_EQ(file("fort.49"), " X=1 2 3\n");
  EXPECT_EQ(v, (std::array<float, 4>{1, 2, 3, M}));
}

TEST_F(Prompt, LongAnswerIsLoggedOneWordALine) {
  // 60 characters in four words.
  const std::string answer = std::string(20, 'a') + " " + std::string(20, 'b') + " " +
                             std::string(8, 'c') + " " + std::string(9, 'd');
  ASSERT_EQ(answer.size(), 60U);
  std::array<char, 80> text{};
  type(answer + "\n");
  support::usrinp_char(text, 0, "NAME=", "Name");
  const std::string lines = " NAME=\n " + std::string(20, 'a') + "\n " + std::string(20, 'b') +
                            "\n " + std::string(8, 'c') + "\n " + std::string(9, 'd') + "\n";
  EXPECT_EQ(file("fort.7"), " Name\n" + lines);
  EXPECT_EQ(file("fort.49"), lines);
}

// The boundary between the two echoes: an answer of 49 characters is echoed
// on the keyword line, one of 50 (or more) on the keyword line alone and
// then a word a line; typed (log and save file) and preset (the terminal
// too) alike, for a text and a numeric answer.
TEST_F(Prompt, AnAnswerOf50CharactersIsTheFirstEchoedAWordALine) {
  struct Case {
    std::size_t length;
    bool by_words;
  };
  for (const Case c : {Case{49, false}, Case{50, true}, Case{51, true}}) {
    SCOPED_TRACE(c.length);
    // Two words of text, and a list of numbers "1 2 ... 7" with its last
    // number widened to reach the length.
    const std::string first(20, 'a');
    const std::string text = first + " " + std::string(c.length - 21, 'b');
    const std::string head = repeated("1 ", 6);
    const std::string numbers = head + std::string(c.length - head.size() - 1, '0') + "7";
    ASSERT_EQ(text.size(), c.length);
    ASSERT_EQ(numbers.size(), c.length);
    const auto echo = [&](const std::string& keyword, const std::string& answer) {
      if (!c.by_words) return " " + keyword + answer + "\n";
      std::string lines = " " + keyword + "\n";
      std::size_t at = 0;
      while (at < answer.size()) {
        const std::size_t end = std::min(answer.find(' ', at), answer.size());
        lines += " " + answer.substr(at, end - at) + "\n";
        at = end + 1;
      }
      return lines;
    };
    std::array<char, 80> area{};
    std::array<std::int32_t, 8> values{};
    type(text + "\n" + numbers + "\n");
    support::usrinp_char(area, 0, "NAME=", "Name");
    support::usrinp(values, 0, "N=", "n");
    EXPECT_EQ(screen(), " Name\n NAME= n\n N=");
    EXPECT_EQ(file("fort.7"), " Name\n" + echo("NAME=", text) + " n\n" + echo("N=", numbers));
    EXPECT_EQ(file("fort.49"), echo("NAME=", text) + echo("N=", numbers));
    EXPECT_EQ(std::string(area.data(), c.length), text);
    EXPECT_EQ(values[6], 7);
    EXPECT_EQ(values[7], int_end_marker);

    // The same answers preset: shown on the terminal in the same layout.
    support::close_all_units();
    std::filesystem::remove("fort.7");
    std::filesystem::remove("fort.49");
    support::strkey("(NAME=" + text + " N=" + numbers + ")");
    const std::size_t seen = screen().size();
    values = {};
    support::usrinp_char(area, 0, "NAME=", "Name");
    support::usrinp(values, 0, "N=", "n");
    EXPECT_EQ(screen().substr(seen),
              " Name\n" + echo("NAME=", text) + " n\n" + echo("N=", numbers));
    EXPECT_EQ(file("fort.49"), echo("NAME=", text) + echo("N=", numbers));
    EXPECT_EQ(values[6], 7);
    support::close_all_units();
    std::filesystem::remove("fort.7");
    std::filesystem::remove("fort.49");
  }

  // The last word runs to the end of the answer, its blanks included.
  const std::string trailing = std::string(20, 'a') + "  " + std::string(26, 'b') + "  ";
  ASSERT_EQ(trailing.size(), 50u);
  std::array<char, 80> area{};
  type(trailing + "\n");
  support::usrinp_char(area, 0, "NAME=", "Name");
  EXPECT_EQ(file("fort.49"),
            " NAME=\n " + std::string(20, 'a') + "\n " + std::string(26, 'b') + "  \n");
}

TEST_F(Prompt, PresetAnswerIsUsedWithoutReadingAndConsumed) {
  support::strkey("(X=5 6 Y=2)");
  std::array<float, 3> v{};
  type("");
  support::usrinp(v, 0, "X=", "Give x");
  EXPECT_EQ(v, (std::array<float, 3>{5, 6, M}));
  EXPECT_EQ(screen(), " Give x\n X=5 6\n");
  EXPECT_EQ(std::string(support::trim_right(support::key_buffer())), " Y=2)");
  EXPECT_EQ(file("fort.7"), " Give x\n X=5 6\n");
  EXPECT_EQ(file("fort.49"), " X=5 6\n");
}

TEST_F(Prompt, LongPresetAnswerIsShownAWordALine) {
  const std::string answer = std::string(30, 'a') + " " + std::string(25, 'b');
  support::strkey("(NAME=" + answer + ")");
  std::array<char, 64> text{};
  support::usrinp_char(text, 0, "NAME=", "Name");
  const std::string lines =
      " NAME=\n " + std::string(30, 'a') + "\n " + std::string(25, 'b') + "\n";
  EXPECT_EQ(screen(), " Name\n" + lines);
  EXPECT_EQ(file("fort.7"), " Name\n" + lines);
  EXPECT_EQ(file("fort.49"), lines);
  EXPECT_EQ(std::string(text.data(), answer.size()), answer);
}

TEST_F(Prompt, DefaultEchoLayoutsByElementType) {
  std::array<double, 2> d{1.0, 0.0};
  support::setend_first_half(d[1]);
  std::array<std::int16_t, 2> s{-7, support::int16_end_marker};
  std::int32_t yes = 1;
  std::array<char, 5> name{'a', 'b', ' ', ' ', ' '};
  type("\n\n\n\n");
  support::usrinp(d, 1, "D=", "t");
  support::usrinp(s, 1, "S=", "t");
  support::usrinp_logical(yes, 1, "L=", "t");
  support::usrinp_char(name, 1, "A=", "t");
  EXPECT_EQ(file("fort.49"), " D=\n   1.00000000    \n S=\n         -7\n L=\n T\n A=\n ab   \n");
}

// --- numeric lists and ranges -------------------------------------------

struct ListCase {
  const char* answer;
  std::vector<float> expected;  // the whole area afterwards
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

std::string answer_name(const ::testing::TestParamInfo<ListCase>& info) {
  return name_from_text(info.param.answer);
}

class FloatLists : public DialogueSession, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FloatLists, StoresValuesRangesAndEndMarker) {
  const ListCase& c = GetParam();
  std::vector<float> v(c.expected.size(), 99.0F);
  type(std::string(c.answer) + "\n");
  support::usrinp(std::span<float>(v), 0, "X=", "Give x");
  EXPECT_EQ(v, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FloatLists,
    ::testing::Values(ListCase{"1:5", {1, 2, 3, 4, 5, M, 99}},
                      ListCase{"1:10:2", {1, 3, 5, 7, 9, M}}, ListCase{"5:1:-1", {5, 4, 3, 2, 1}},
                      ListCase{"5:1", {5, M, 99}},
                      // (0.3 - 0) / 0.1 is 2.9999999999999996 in 64 bits, 3 in 32.
                      ListCase{"0:0.3:0.1", {0.0F, 0.1F, 0.2F, 0.3F, M}},
                      ListCase{"1:3 7", {1, 2, 3, 7, M}}, ListCase{"2 5:7", {2, 5, 6, 7, M}},
                      ListCase{"5:5:0", {5, M, 99}}, ListCase{",, 4,,-.5 ", {4, -0.5F, M}},
                      ListCase{"1.5E3 +2 12.", {1500, 2, 12, M}}, ListCase{"1 2 3", {1, 2, 3}},
                      // Ten ranges, the most one answer holds.
                      ListCase{"1:2 3:4 5:6 7:8 9:10 11:12 13:14 15:16 17:18 19:20",
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                19, 20, M}}),
    answer_name);

TEST_F(Prompt, IntegersRoundHalvesAwayFromZero) {
  std::array<std::int32_t, 4> v{};
  type("2.5 -2.5 7\n");
  support::usrinp(v, 0, "N=", "n");
  EXPECT_EQ(v, (std::array<std::int32_t, 4>{3, -3, 7, int_end_marker}));
}

TEST_F(Prompt, SixteenBitIntegersAndTheirMarker) {
  std::array<std::int16_t, 4> v{};
  type("1:3\n");
  support::usrinp(v, 0, "N=", "n");
  EXPECT_EQ(v, (std::array<std::int16_t, 4>{1, 2, 3, support::int16_end_marker}));
}

// The most negative value of an integer element is its end marker: every
// value above it is taken, down to the one next to it, at either width;
// the marker itself is refused.
TEST_F(Prompt, IntegersAreTakenDownToOneAboveTheEndMarker) {
  std::array<std::int32_t, 3> v{};
  std::array<std::int16_t, 3> s{};
  type("-2147483648\n-2147483647 2147483647\n-32768\n-32767 32767\n");
  support::usrinp(v, 0, "N=", "n");
  support::usrinp(s, 0, "S=", "s");
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{-2147483647, 2147483647, int_end_marker}));
  EXPECT_EQ(s, (std::array<std::int16_t, 3>{-32767, 32767, support::int16_end_marker}));
  const std::string refused = " ERROR:  VALUE OUT OF RANGE FOR THIS DATA TYPE\n";
  EXPECT_EQ(screen(), " n\n N=" + refused + " n\n N= s\n S=" + refused + " s\n S=");
}

TEST_F(Prompt, SixtyFourBitMarkerKeepsTheOtherHalf) {
  std::array<double, 3> v{};
  std::array<unsigned char, 8> filler{};
  filler.fill(0xAB);
  std::memcpy(&v[1], filler.data(), 8);
  type("0.1\n");
  support::usrinp(v, 0, "D=", "d");
  EXPECT_EQ(v[0], 0.1);  // unchanged, not rounded to 32 bits
  EXPECT_TRUE(support::is_end_marker_first_half(v[1]));
  EXPECT_EQ(std::memcmp(reinterpret_cast<const unsigned char*>(&v[1]) + 4, filler.data() + 4, 4),
            0);
  EXPECT_EQ(support::neld(v, 3), 1);
}

TEST_F(Prompt, TooManyValuesAreRefusedAndTheDefaultSurvives) {
  std::array<float, 3> v{7, 8, 9};
  type("1 2 3 4\n\n");
  support::usrinp(v, 1, "X=", "Give x");
  EXPECT_EQ(v, (std::array<float, 3>{7, 8, 9}));
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  NUMBER OF ARRAYELEMENTS EXCEEDED\n Give x\n X="), std::string::npos)
      << out;
  EXPECT_EQ(file("fort.49"),
            " X=1 2 3 4\n X=\n   7.00000      \n   8.00000      \n   9.00000      \n");
}

TEST_F(Prompt, StepZeroFillsTheAreaAndIsRefused) {
  std::array<float, 4> v{1, M, 0, 0};
  type("1:5:0\n\n");
  support::usrinp(v, 1, "X=", "x");
  EXPECT_EQ(v, (std::array<float, 4>{1, M, 0, 0}));
  EXPECT_NE(screen().find("NUMBER OF ARRAYELEMENTS EXCEEDED"), std::string::npos);
}

// Answers that are refused with a message; the next line is then taken.
struct RefusalCase {
  const char* answer;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class RefusedAnswers : public DialogueSession, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedAnswers, AreReportedAndAskedAgain) {
  const RefusalCase& c = GetParam();
  std::array<std::int32_t, 3> v{11, int_end_marker, 0};
  type(std::string(c.answer) + "\n42\n");
  support::usrinp(v, 1, "N=", "Number");
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{42, int_end_marker, 0}));
  const std::string expected = " Number\n N=" + std::string(c.message) + "\n Number\n N=";
  EXPECT_EQ(screen(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedAnswers,
    ::testing::Values(RefusalCase{"abc", " ERROR:  NOT A NUMBER: abc"},
                      RefusalCase{"4 12a", " ERROR:  NOT A NUMBER: 12a"},
                      RefusalCase{"1.2.3", " ERROR:  NOT A NUMBER: 1.2.3"},
                      RefusalCase{"1E123", " ERROR:  NOT A NUMBER: 1E123"},
                      RefusalCase{"1e3", " ERROR:  NOT A NUMBER: 1e3"},
                      RefusalCase{"+", " ERROR:  NOT A NUMBER: +"},
                      RefusalCase{"1E", " ERROR:  NOT A NUMBER: 1E"},
                      RefusalCase{"36 $", " ERROR:  NO DO-LOOP IS RUNNING: $ HAS NO VALUE"},
                      RefusalCase{"&", " ERROR:  NO DO-LOOP IS RUNNING: & HAS NO VALUE"},
                      RefusalCase{"5:", " ERROR:  ERROR IN DO-LOOP"},
                      RefusalCase{":5", " ERROR:  ERROR IN DO-LOOP"},
                      RefusalCase{"1::3", " ERROR:  ERROR IN DO-LOOP"},
                      RefusalCase{"1 : 3", " ERROR:  ERROR IN DO-LOOP"},
                      RefusalCase{"1:10:2:3", " ERROR:  ERROR IN DO-LOOP"},
                      RefusalCase{"1 2 3 4", " ERROR:  NUMBER OF ARRAYELEMENTS EXCEEDED"},
                      RefusalCase{"3000000000", " ERROR:  VALUE OUT OF RANGE FOR THIS DATA TYPE"},
                      RefusalCase{"-2147483648", " ERROR:  VALUE OUT OF RANGE FOR THIS DATA TYPE"},
                      RefusalCase{"1:2 3:4 5:6 7:8 9:10 11:12 13:14 15:16 17:18 19:20 21:22",
                                  " ERROR:  TOO MANY RANGES IN ONE ANSWER (AT MOST 10)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
      return name_from_text(info.param.answer);
    });

TEST_F(Prompt, SixteenBitRangeAndFloatRangeAreChecked) {
  std::array<std::int16_t, 2> s{5, 0};
  std::array<float, 2> f{5, 0};
  type("40000\n\n1E39\n\n");
  support::usrinp(s, 1, "S=", "s");
  support::usrinp(f, 1, "F=", "f");
  EXPECT_EQ(s[0], 5);
  EXPECT_EQ(f[0], 5.0F);
  const std::string out = screen();
  EXPECT_NE(out.find("S= ERROR:  VALUE OUT OF RANGE FOR THIS DATA TYPE"), std::string::npos) << out;
  EXPECT_NE(out.find("F= ERROR:  VALUE OUT OF RANGE FOR THIS DATA TYPE"), std::string::npos) << out;
  // The most negative 32-bit value is the list's end marker: no answer.
  type("-3.4028235E38\n\n");
  support::usrinp(f, 1, "F=", "f");
  EXPECT_EQ(f[0], 5.0F);
  EXPECT_NE(screen().find("F= ERROR:  VALUE OUT OF RANGE FOR THIS DATA TYPE"), std::string::npos);
}

TEST_F(Prompt, BlanksAndCommasAloneAreAnEmptyAnswer) {
  std::array<float, 2> v{3, M};
  type(" , ,\n");
  support::usrinp(v, 1, "X=", "x");
  EXPECT_EQ(v, (std::array<float, 2>{3, M}));
  EXPECT_EQ(file("fort.49"), " X=\n   3.00000      \n");

  std::array<float, 2> w{3, M};
  type(",\n1\n");
  support::usrinp(w, 0, "W=", "w");
  EXPECT_EQ(w, (std::array<float, 2>{1, M}));
  EXPECT_NE(screen().find("NO DEFAULT IS POSSIBLE"), std::string::npos);
}

// A NUL cannot stand in an answer (it would end the answer early): a line
// that holds one is refused with a message before anything is echoed or
// stored, whatever the type, and the next line is taken.
struct NulCase {
  const char* what;
  std::string typed;
};

void PrintTo(const NulCase& c, std::ostream* os) { *os << c.what; }

class NulInAnswer : public DialogueSession, public ::testing::WithParamInterface<NulCase> {};

const std::string nul_refusal = " ERROR:  AN ANSWER CANNOT HOLD A NUL CHARACTER\n";

TEST_P(NulInAnswer, IsRefusedForEveryType) {
  const std::string& typed = GetParam().typed;
  std::array<float, 3> v{3, M, 0};
  std::array<char, 8> text{'d', 'e', 'f'};
  std::int32_t yes = 0;
  type(typed + "\n1 2\n" + typed + "\nabc\n" + typed + "\ny\n");
  support::usrinp(v, 1, "X=", "x");
  support::usrinp_char(text, 1, "T=", "t");
  support::usrinp_logical(yes, 1, "L=", "l");
  EXPECT_EQ(v, (std::array<float, 3>{1, 2, M}));
  EXPECT_EQ(std::string(text.data(), text.size()), std::string("abc\0\0\0\0\0", 8));
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(screen(), " x\n X=" + nul_refusal + " x\n X= t\n T=" + nul_refusal +
                          " t\n T= l\n L=" + nul_refusal + " l\n L=");
  // Nothing of a refused line reaches the files.
  EXPECT_EQ(file("fort.49"), " X=1 2\n T=abc\n L=y\n");
  EXPECT_EQ(file("fort.7").find('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lines, NulInAnswer,
                         ::testing::Values(NulCase{"alone", std::string(1, '\0')},
                                           NulCase{"first", std::string("\0 5", 3)},
                                           NulCase{"inside", std::string("3\0 6", 4)},
                                           NulCase{"last", std::string("7\0", 2)}),
                         [](const ::testing::TestParamInfo<NulCase>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(Prompt, OnlyTheFirst80CharactersOfALineCount) {
  std::array<char, 100> text{};
  const std::string line = std::string(80, 'x') + "TAIL";
  type(line + "\nnext\n");
  support::usrinp_char(text, 0, "T=", "t");
  EXPECT_EQ(std::string(text.data(), 80), std::string(80, 'x'));
  EXPECT_EQ(text[80], '\0');
  // The rest of the long line is gone; the next question reads the next line.
  std::array<char, 8> more{};
  support::usrinp_char(more, 0, "U=", "u");
  EXPECT_EQ(std::string(more.data(), 4), "next");
}

// A numeric answer longer than the 80 characters of an answer would lose
// its end, which can change a number (13 read as 1) or drop values: it is
// refused before it is echoed and the next line is taken.  80 characters
// are still an answer.
TEST_F(Prompt, NumericAnswerLongerThan80CharactersIsRefused) {
  std::array<std::int32_t, 50> v{};
  v[0] = 9;
  v[1] = int_end_marker;
  const std::string eighty = repeated("2 ", 39) + "13";
  ASSERT_EQ(eighty.size(), 80u);
  type(" " + eighty + "\n" + eighty + "\n");
  support::usrinp(v, 1, "N=", "n");
  EXPECT_EQ(v[38], 2);
  EXPECT_EQ(v[39], 13);
  EXPECT_EQ(v[40], int_end_marker);
  EXPECT_FALSE(support::last_answer_cut());
  const std::string refusal = " ERROR:  A NUMERIC ANSWER CANNOT BE LONGER THAN 80 CHARACTERS\n";
  EXPECT_EQ(screen(), " n\n N=" + refusal + " n\n N=");
  // The log holds the refusal, then the answer taken, a word a line.
  std::string words;
  for (int k = 0; k < 39; ++k) words += " 2\n";
  EXPECT_EQ(file("fort.7"), " n\n" + refusal + " n\n N=\n" + words + " 13\n");
  EXPECT_EQ(file("fort.49"), " N=\n" + words + " 13\n");

  // Every numeric type; blanks alone are no exception (the line is cut).
  std::array<double, 2> d{4, 0};
  std::array<std::int16_t, 2> s{4, 0};
  std::array<float, 2> f{4, 0};
  type(std::string(81, ' ') + "\n\n" + std::string(100, '7') + "\n5\n" + "1" +
       std::string(80, ' ') + "\n6\n");
  support::usrinp(d, 1, "D=", "d");
  support::usrinp(s, 1, "S=", "s");
  support::usrinp(f, 1, "F=", "f");
  EXPECT_EQ(d[0], 4.0);
  EXPECT_EQ(s[0], 5);
  EXPECT_EQ(f[0], 6.0F);
  const std::string out = screen();
  EXPECT_EQ(count_of(out, refusal), 3) << out;
}

// The rest of a long line is read and dropped: the next question takes the
// next line, and a key read takes the byte after it.
TEST_F(Prompt, TheRestOfALongLineIsDroppedNotKept) {
  std::array<char, 100> text{};
  type(std::string(80, 'x') + std::string(100000, 'y') + "\nz");
  support::usrinp_char(text, 0, "T=", "t");
  EXPECT_TRUE(support::last_answer_cut());
  EXPECT_EQ(std::string(text.data(), 81), std::string(80, 'x') + std::string(1, '\0'));
  EXPECT_EQ(support::terminal::read_byte(), 'z');
}

// Every line of the dialogue is in the log and the save file before the
// prompt waits for a line, and each answer as soon as it is recorded: a
// program ended by a signal or a kill at a prompt loses none of them.
TEST_F(Prompt, DialogueFilesAreWrittenOutBeforeEachReadAndAfterEachAnswer) {
  std::vector<std::string> log_at_read, save_at_read;
  std::string input = "1.5\n\n";
  std::size_t at = 0;
  support::terminal::use_byte_source([&](char* buffer, std::size_t size) -> ssize_t {
    log_at_read.push_back(contents("fort.7"));
    save_at_read.push_back(contents("fort.49"));
    const std::size_t n = std::min<std::size_t>({size, 1, input.size() - at});
    std::copy_n(input.data() + at, n, buffer);
    at += n;
    return static_cast<ssize_t>(n);
  });
  support::message("before");
  std::array<float, 2> v{1, M};
  support::usrinp(v, 0, "X=", "x");
  EXPECT_EQ(log_at_read.front(), " before\n x\n");
  EXPECT_EQ(save_at_read.front(), "<missing fort.49>");
  // Once the answer is taken it is in both files, before anything else
  // happens.
  EXPECT_EQ(contents("fort.7"), " before\n x\n X=1.5\n");
  EXPECT_EQ(contents("fort.49"), " X=1.5\n");
  support::usrinp(v, 1, "Y=", "y");
  EXPECT_EQ(log_at_read.back(), " before\n x\n X=1.5\n y\n");
  EXPECT_EQ(contents("fort.7"),
            " before\n x\n X=1.5\n y\n Y=\n" + std::string("   1.50000      \n"));
  EXPECT_EQ(contents("fort.49"), " X=1.5\n Y=\n   1.50000      \n");
}

// A message that waits for the user (level -2) writes out the log first,
// its own lines included.
TEST_F(Prompt, AWaitingMessageWritesOutTheLogFirst) {
  std::string log_at_read;
  bool served = false;
  support::terminal::use_byte_source([&](char* buffer, std::size_t) -> ssize_t {
    if (served) return 0;
    log_at_read = contents("fort.7");
    served = true;
    buffer[0] = '\n';
    return 1;
  });
  support::message("before");
  support::error(-2, "look");
  EXPECT_EQ(log_at_read, " before\n POSSIBLE ERROR:  look\n Enter \"C\" if you wish to proceed\n");
}

// A log whose writes keep failing is reported once, although its lines
// are still taken into its buffer at every question in between.
TEST_F(Prompt, ALogThatKeepsFailingIsReportedOnce) {
  std::array<float, 1> v{};
  type("1\n");
  support::usrinp(v, 0, "A=", "a");  // the log and the save file are open
  screen();
  support::inject_failure(support::FileOp::write, 1, ENOSPC, true, 0, support::lu::log);
  type("2\n3\n4\n");
  support::usrinp(v, 0, "X=", "x");
  support::usrinp(v, 0, "Y=", "y");
  support::usrinp(v, 0, "Z=", "z");
  EXPECT_EQ(v[0], 4.0F);
  const std::string out = screen();
  EXPECT_EQ(count_of(out, " WARNING!  CANNOT WRITE fort.7: "), 1) << out;
  support::reset_seam();
  EXPECT_EQ(file("fort.49"), " A=1\n X=2\n Y=3\n Z=4\n");
  // The lines kept in the buffer land once the file can be written again,
  // the warning among them.
  EXPECT_EQ(file("fort.7"), " a\n A=1\n x\n WARNING!  CANNOT WRITE fort.7: " +
                                std::error_code(ENOSPC, std::generic_category()).message() +
                                "\n Execution continues\n X=2\n y\n Y=3\n z\n Z=4\n");
}

// --- logical and text answers --------------------------------------------

struct LogicalCase {
  const char* answer;
  int expected;
};

void PrintTo(const LogicalCase& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class LogicalAnswers : public DialogueSession, public ::testing::WithParamInterface<LogicalCase> {};

TEST_P(LogicalAnswers, FirstLetterDecides) {
  std::int32_t v = 7;
  type(std::string(GetParam().answer) + "\n");
  support::usrinp_logical(v, 0, "OK=", "ok");
  EXPECT_EQ(v, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, LogicalAnswers,
                         ::testing::Values(LogicalCase{"yes", 1}, LogicalCase{"Y", 1},
                                           LogicalCase{"j", 1}, LogicalCase{"True", 1},
                                           LogicalCase{"J", 1}, LogicalCase{"t", 1},
                                           LogicalCase{" yes", 0}, LogicalCase{"N", 0},
                                           LogicalCase{"no", 0}, LogicalCase{"1", 0}),
                         [](const ::testing::TestParamInfo<LogicalCase>& info) {
                           return name_from_text(info.param.answer);
                         });

TEST_F(Prompt, OneByteLogicalReceivesOneOrZero) {
  std::array<std::byte, 1> flag{std::byte{9}};
  type("t\nf\n");
  support::usrinp(flag, 1, "L", 1, 0, "B=", "b");
  EXPECT_EQ(flag[0], std::byte{1});
  support::usrinp(flag, 1, "L", 1, 0, "B=", "b");
  EXPECT_EQ(flag[0], std::byte{0});
  // Two bytes: the whole element.
  std::array<std::int16_t, 1> wide{-1};
  type("y\nn\n");
  support::usrinp(std::as_writable_bytes(std::span(wide)), 1, "L", 2, 0, "W=", "w");
  EXPECT_EQ(wide[0], 1);
  support::usrinp(std::as_writable_bytes(std::span(wide)), 1, "L", 2, 0, "W=", "w");
  EXPECT_EQ(wide[0], 0);
}

TEST_F(Prompt, TextAnswerIsNulFilled) {
  std::array<char, 8> text;
  text.fill('z');
  type("abc\n");
  support::usrinp_char(1, "A", 8, 0, "T=", "t", text);
  EXPECT_EQ(std::string(text.data(), 8), std::string("abc\0\0\0\0\0", 8));
}

TEST_F(Prompt, TextAnswerIsCutToTheArea) {
  std::array<char, 6> text;
  text.fill('z');
  type("abcdefgh\n");
  support::usrinp_char(std::span<char>(text).first(4), 0, "T=", "t");
  EXPECT_EQ(std::string(text.data(), 6), "abcdzz");
  // An area shorter than element count x length is filled, never passed.
  type("ABCDEFGH\n");
  support::usrinp_char(1, "A", 8, 0, "T=", "t", std::span<char>(text).first(5));
  EXPECT_EQ(std::string(text.data(), 6), "ABCDEz");
}

// An empty text area (which may have no address) takes nothing, typed or
// preset, and the answer counts as cut.
TEST_F(Prompt, EmptyTextAreaTakesNothing) {
  type("abc\n");
  support::usrinp_char(1, "A", 8, 0, "T=", "t", std::span<char>());
  EXPECT_TRUE(support::last_answer_cut());
  support::strkey("(T=xyz)");
  support::usrinp_char(std::span<char>(), 0, "T=", "t");
  EXPECT_TRUE(support::last_answer_cut());
  EXPECT_NE(screen().find(" t"), std::string::npos);
}

TEST_F(Prompt, TextDefaultIsEchoedWhole) {
  std::array<char, 6> text{'f', '.', 'f', 'i', ' ', ' '};
  type("\n");
  support::usrinp_char(text, 1, "FILE=", "File");
  EXPECT_EQ(std::string(text.data(), 6), "f.fi  ");
  EXPECT_EQ(screen(), " File\n FILE= f.fi  \n");
}

TEST_F(Prompt, WriteFilesSwitchKeepsTheDialogueOffTheFiles) {
  support::write_files = 1;
  std::array<float, 2> v{1.0F, M};
  type("\n");
  support::usrinp(v, 1, "X=", "Give x");
  support::write_files = 0;
  EXPECT_EQ(screen(), " Give x\n X=" + one_f + "\n");
  EXPECT_FALSE(exists("fort.49"));
  // Only the keyword line of an empty answer still goes to the log.
  EXPECT_EQ(file("fort.7"), " X=\n");
}

TEST_F(Prompt, AnUnwritableLogIsReportedOnceForEachRunOfFailures) {
  std::filesystem::create_directory(dir_ / "fort.7");  // the log cannot be opened
  std::array<float, 1> v{};
  type("1\n2\n");
  support::usrinp(v, 0, "X=", "x");
  support::usrinp(v, 0, "Y=", "y");
  EXPECT_EQ(v[0], 2.0F);
  const std::string warning =
      " WARNING!  CANNOT WRITE fort.7: Is a directory\n Execution continues\n";
  EXPECT_EQ(screen(), " x\n" + warning + " X= y\n Y=");
  EXPECT_EQ(file("fort.49"), " X=1\n Y=2\n");

  // The log can be written again; when it fails later, that is told again.
  std::filesystem::remove(dir_ / "fort.7");
  type("3\n4\n");
  support::usrinp(v, 0, "Z=", "z");
  EXPECT_EQ(file("fort.7"), " z\n Z=3\n");
  std::filesystem::remove(dir_ / "fort.7");
  std::filesystem::create_directory(dir_ / "fort.7");
  support::usrinp(v, 0, "W=", "w");
  EXPECT_EQ(screen(), " z\n Z= w\n" + warning + " W=");

  // And it ends once the log can be written again.
  std::filesystem::remove(dir_ / "fort.7");
  type("5\n");
  support::usrinp(v, 0, "V=", "v");
  EXPECT_EQ(screen(), " v\n V=");
  EXPECT_EQ(file("fort.7"), " v\n V=5\n");
}

// --- ending ---------------------------------------------------------------

TEST_F(Prompt, EndOfInputIsFatal) {
  std::array<float, 1> v{1};
  type("");
  try {
    support::usrinp(v, 1, "X=", "Give x");
    FAIL() << "the prompt returned at end of input";
  } catch (const support::StopRequested& stop) {
    EXPECT_EQ(stop.status, 1);
  }
  EXPECT_EQ(screen(), " Give x\n X=\n FATAL ERROR:  END OF INPUT\n");
}

TEST_F(Prompt, EndOfInputAfterARefusalIsFatalToo) {
  std::array<float, 1> v{1};
  type("x\n");
  EXPECT_THROW(support::usrinp(v, 0, "X=", "x"), support::StopRequested);
}

TEST_F(Prompt, IllegalElementLengthsAreFatal) {
  std::array<std::byte, 16> area{};
  for (auto [letter, len] : {std::pair{"F", 2}, std::pair{"I", 8}, std::pair{"L", 3}}) {
    try {
      support::usrinp(area, 1, letter, len, 0, "X=", "x");
      ADD_FAILURE() << letter << len << " accepted";
    } catch (const support::StopRequested& stop) {
      EXPECT_EQ(stop.status, 1);
    }
  }
  const std::string out = screen();
  EXPECT_NE(out.find(" FATAL ERROR:  ILLEGAL LENGTH OF PARAMETER FOR THIS DATA TYPE"),
            std::string::npos);
  EXPECT_NE(out.find(" FATAL ERROR:  ILLEGAL LENGTH OF PARAMETER FOR LOGICAL DATA TYPE"),
            std::string::npos);
}

TEST_F(Prompt, UnknownTypeLetterIsFloatingPoint) {
  std::array<float, 2> v{};
  type("2.5\n");
  support::usrinp(std::as_writable_bytes(std::span<float>(v)), 2, "Q", 4, 0, "X=", "x");
  EXPECT_EQ(v, (std::array<float, 2>{2.5F, M}));
}

// --- file names ----------------------------------------------------------

// A typed line beyond the 80 characters of an answer loses its end: a file
// name cut so could name another file, so it is refused and asked again.
TEST_F(Prompt, FileNameLongerThanTheAnswerIsRefused) {
  const std::string eighty = std::string(75, 'n') + ".fits";
  type(eighty + "x\n" + eighty + "\n");
  std::array<char, 80> name{};
  support::usrinp_file_name(name, 0, "FILE=", "Enter the filename:");
  EXPECT_EQ(std::string(name.data(), name.size()), eighty);  // exactly 80 characters work
  EXPECT_FALSE(support::last_answer_cut());
  EXPECT_EQ(screen(), " Enter the filename:\n FILE= ERROR:  The file name is longer than 80 "
                      "characters\n Enter the filename:\n FILE=");
}

TEST_F(Prompt, FileNameDefaultIsKeptForTheQuestionAgain) {
  type(std::string(81, 'x') + "\n\n");
  std::array<char, 12> name{};
  const std::string fallback = "default.fit ";
  std::copy(fallback.begin(), fallback.end(), name.begin());
  support::usrinp_file_name(name, 1, "FILE=", "Name");
  EXPECT_EQ(std::string(name.data(), name.size()), fallback);
}

TEST_F(Prompt, PresetFileNameLongerThanTheAreaIsRefused) {
  // Longer by several characters, and by one.
  for (const std::string preset : {"longer.fits", "long.fits"}) {
    support::strkey("(FILE=" + preset + ")");
    type("short\n");
    std::array<char, 8> name{};
    support::usrinp_file_name(name, 0, "FILE=", "Name");
    EXPECT_EQ(std::string(name.data(), 5), "short") << preset;
    EXPECT_NE(screen().find(" ERROR:  The file name is longer than 8 characters\n"),
              std::string::npos)
        << preset;
  }
}

TEST_F(Prompt, LastAnswerCutOnlyWhenTheLineWasLonger) {
  std::array<char, 80> text{};
  type(std::string(80, 'a') + "\n" + std::string(81, 'a') + "\n");
  support::usrinp_char(text, 0, "T=", "t");
  EXPECT_FALSE(support::last_answer_cut());
  support::usrinp_char(text, 0, "T=", "t");
  EXPECT_TRUE(support::last_answer_cut());
}

// Control bytes typed in an answer are shown in a visible form in the
// refusal, never sent to the terminal as they are.
TEST_F(Prompt, ControlBytesOfARefusedAnswerAreShownVisibly) {
  type("\x1b[A\n5\n");
  std::array<std::int32_t, 1> v{};
  support::usrinp(v, 0, "N=", "n");
  EXPECT_EQ(v[0], 5);
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  NOT A NUMBER: ^[[A\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

}  // namespace
