// The key buffer of preset answers and the save file.
#include "support/key_buffer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/units.hpp"
#include "tests/support/test_session.hpp"

namespace {

using support_testing::DialogueSession;

// keys() is the buffer less its trailing blanks. value(n) is the first n characters of bkey, where
// getkey leaves a found value.
std::string keys() { return std::string(support::trim_right(support::key_buffer())); }
std::string value(int n) { return support::bkey.substr(0, static_cast<std::size_t>(n)); }

class KeyBuffer : public DialogueSession {};

TEST_F(KeyBuffer, GetkeyTakesEntriesOut) {
  // The value may hold blanks: FILE's value runs on to the closing parenthesis and is 8 characters
  // long. Each found entry is taken out of the buffer.
  support::strkey("(ITEST=3 FILE=a b.fits)");
  int n = 0;
  support::getkey("ITEST=", n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(value(n), "3");
  EXPECT_EQ(keys(), " FILE=a b.fits)");
  support::getkey("FILE=", n);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(value(n), "a b.fits");
  EXPECT_EQ(keys(), ")");
  // bkey keeps its full size, with blanks after the value, as bkey[8] shows.
  EXPECT_EQ(support::bkey.size(), support::key_buffer_size);
  EXPECT_EQ(support::bkey[8], ' ');
}

TEST_F(KeyBuffer, AbsentKeywordLeavesEverythingAlone) {
  support::strkey("(A=1)");
  support::bkey.replace(0, 3, "xyz");
  int n = 5;
  // For an absent keyword, n becomes -1, and neither bkey nor the buffer changes.
  support::getkey("B=", n);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(value(3), "xyz");
  EXPECT_EQ(keys(), "(A=1)");
}

TEST_F(KeyBuffer, AddkeyGluesOnEquals) {
  support::strkey("()");
  // A word ending in "=" starts a new entry after a blank. Later words follow with a blank between
  // them, which gives "( A=1.0 2.0)" and a value of 7 characters.
  support::addkey("A=");
  support::addkey("1.0");
  support::addkey("2.0");
  EXPECT_EQ(keys(), "( A=1.0 2.0)");
  int n = 0;
  support::getkey("A=", n);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(value(n), "1.0 2.0");
}

TEST_F(KeyBuffer, EmptyValueStays) {
  support::strkey("(A= B=2)");
  int n = 9;
  // An empty value gives n 0, and its entry is left in the buffer.
  support::getkey("A=", n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(keys(), "(A= B=2)");
}

TEST_F(KeyBuffer, ExpressionKeepsItsGreaterOrEqual) {
  support::strkey("(Expression=a >= 2 X=1)");
  int n = 0;
  // The "=" of ">=" does not end the value; it stops only before "X=".
  support::getkey("Expression=", n);
  EXPECT_EQ(value(n), "a >= 2");
}

TEST_F(KeyBuffer, StrkeyShortTextGivesAnEmptyBuffer) {
  // Text too short to hold "()" leaves an empty "()" buffer that still has its full size.
  support::strkey("x");
  EXPECT_EQ(keys(), "()");
  EXPECT_EQ(support::key_buffer().size(), support::key_buffer_size);
}

TEST_F(KeyBuffer, OverflowIsReported) {
  support::strkey("()");
  // Adding key_buffer_size characters leaves no room for the closing parenthesis, and the overflow
  // is reported on the screen.
  support::addkey(std::string(support::key_buffer_size, 'x'));
  EXPECT_EQ(support::key_buffer().find(')'), std::string_view::npos);
  EXPECT_NE(screen().find(" ERROR:  PARAMETER BUFFER HAS OVERFLOWED"), std::string::npos);
}

TEST_F(KeyBuffer, SavepLinesByAnswerLength) {
  support::bkey.replace(0, 5, "hello");
  // savep writes the keyword and the first n characters of bkey to fort.49. With n of 0, the
  // keyword line stands alone. With 60 characters, each word goes on its own line.
  support::savep("A=", 0);
  support::savep("B=", 5);
  const std::string answer = std::string(20, 'a') + " " + std::string(20, 'b') + " " +
                             std::string(8, 'c') + " " + std::string(9, 'd');
  support::bkey.replace(0, answer.size(), answer);
  support::savep("C=", 60);
  EXPECT_EQ(file("fort.49"), " A=\n B=hello\n C=\n " + std::string(20, 'a') + "\n " +
                                 std::string(20, 'b') + "\n " + std::string(8, 'c') + "\n " +
                                 std::string(9, 'd') + "\n");
}

// 49 characters stay on the keyword's line; from 50 on the answer is split.
TEST_F(KeyBuffer, SavepSplitsFromFiftyCharacters) {
  const std::string answer = std::string(24, 'a') + " " + std::string(25, 'b');
  support::bkey.replace(0, answer.size(), answer);
  // At 49 characters, the answer, 24 a's, a blank and 24 b's, stays on the keyword's line. At 50,
  // each word goes on its own line.
  support::savep("D=", 49);
  support::savep("E=", 50);
  EXPECT_EQ(file("fort.49"), " D=" + answer.substr(0, 49) + "\n E=\n " + std::string(24, 'a') +
                                 "\n " + std::string(25, 'b') + "\n");
}

// The status is read as the run-time library reads one: in either case,
// blanks around it ignored.
TEST_F(KeyBuffer, SavecDeletesOnlyOnDelete) {
  const struct {
    const char* status;
    bool kept;
  } cases[] = {{"KEEP", true},    {"DELETE", false},  {"delete", false},
               {" Delete  ", false}, {"DELETED", true}, {"", true}};
  // Each case opens the save file with savep and closes it with savec. The file is removed only
  // for DELETE in any case, with blanks around it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    support::savep("A=", 0);
    support::savec(c.status);
    EXPECT_FALSE(support::is_connected(support::lu::save_file));
    EXPECT_EQ(exists("fort.49"), c.kept);
  }
}

TEST_F(KeyBuffer, SavedDialogueReplaysThroughRestr) {
  // A save file as the prompt writes it: keyword lines, long answers a
  // word a line, defaults on lines of their own.
  make("replay.sav", " ITEST=3\n FILE=\n a.fits\n X=\n   1.00000      \n");
  support::strkey("()");
  // restr loads a save file into the buffer. A keyword line starts an entry, and the lines after
  // it add words, each less its first column.
  support::restr("replay.sav");
  int n = 0;
  support::getkey("ITEST=", n);
  EXPECT_EQ(value(n), "3");
  support::getkey("FILE=", n);
  EXPECT_EQ(value(n), "a.fits");
  support::getkey("X=", n);
  EXPECT_EQ(value(n), "  1.00000      ");  // the default line, less its first column
  // A line takes 132 characters after its first column, the last one too;
  // what lies beyond is left out.
  const std::string word(129, 'w');
  // After the first column, "L=" plus 129 w's plus x makes exactly 132 characters, so all are
  // kept. The "M=" line has 133, so its z is dropped.
  make("long.sav", " L=" + word + "x\n M=" + word + "yz\n");
  support::strkey("()");
  support::restr("long.sav");
  support::getkey("L=", n);
  EXPECT_EQ(value(n), word + "x");
  support::getkey("M=", n);
  EXPECT_EQ(value(n), word + "y");
}

TEST_F(KeyBuffer, MissingSaveFileWaitsForTheUser) {
  support::strkey("()");
  // A missing save file gives a warning and waits for "C" to go on. The buffer stays "()".
  type("C\n");
  support::restr("none.sav");
  EXPECT_EQ(screen(),
            " POSSIBLE ERROR:  CANT FIND THE SAVE FILE\n Enter \"C\" if you wish to proceed\n");
  EXPECT_EQ(keys(), "()");
}

}  // namespace
