/*
 * Tests the message routines against an in-memory terminal and the log file fort.7. The tests
 * cover the layout of each error level, and which levels pause for one line of input. They also
 * cover which levels throw StopRequested and close every unit, and how setlev changes that. Plain
 * messages obey write_files, while errors always reach the log. The log helper flushes the log
 * unit before reading the file, so buffered lines are compared too.
 */
#include "support/messages.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "tests/support/test_session.hpp"

namespace {

namespace term = support::terminal;

class Messages : public support_testing::DialogueSession {
 protected:
  // The log as written so far.
  std::string log() {
    // Flushing first makes lines still buffered in the log unit show in the file.
    support::flush_unit(support::lu::log);
    return contents("fort.7");
  }
};

TEST_F(Messages, LayoutsOfEachLevel) {
  const struct {
    int level;
    const char* lines;
  } cases[] = {
      {0, " WARNING!  text  \n Execution continues\n"},
      {-1, " ERROR:  text  \n"},
      {-3, " ERROR:  text  \n"},
      {5, ""},
      {-5, ""},
      {1, ""},
  };
  for (const auto& c : cases) {
    // Removing the log before each case means each comparison sees only that case's lines.
    support::close_unit(support::lu::log, support::CloseMode::remove);
    term::use_memory("");
    support::error(c.level, "text  ");  // trailing blanks are part of the text
    EXPECT_EQ(term::take_output(), c.lines) << c.level;
    // A level that writes nothing does not even create the log.
    EXPECT_EQ(log(), *c.lines != '\0' ? c.lines : "<missing fort.7>") << c.level;
  }
}

TEST_F(Messages, ErrorsGoToTheLogWhateverWriteFilesHolds) {
  support::write_files = 1;
  term::use_memory("");
  // With write_files set to 1 the error still reaches the log.
  support::error(-1, "LU out of range in CHFITSMHV");
  EXPECT_EQ(log(), " ERROR:  LU out of range in CHFITSMHV\n");
}

TEST_F(Messages, PossibleErrorWaitsForOneLine) {
  // The pause takes the first line whatever it holds; here it is not "C".
  term::use_memory("x anything\nnext\n");
  support::error(-2, "CANT FIND THE SAVE FILE");
  const std::string lines =
      " POSSIBLE ERROR:  CANT FIND THE SAVE FILE\n Enter \"C\" if you wish to proceed\n";
  EXPECT_EQ(term::take_output(), lines);
  EXPECT_EQ(log(), lines);
  EXPECT_EQ(term::read_line(), "next");  // exactly one line was taken
}

TEST_F(Messages, EndOfInputAtThePauseIsFatal) {
  term::use_memory("");
  try {
    // With no input left at the pause, the program stops with status 1.
    support::error(-2, "wait");
    FAIL() << "returned";
  } catch (const support::StopRequested& s) {
    EXPECT_EQ(s.status, 1);
  }
  const std::string lines =
      " POSSIBLE ERROR:  wait\n Enter \"C\" if you wish to proceed\n FATAL ERROR:  END OF INPUT\n";
  EXPECT_EQ(term::take_output(), lines);
  EXPECT_FALSE(support::is_connected(support::lu::log));  // closed by the stop
  // The file is read directly, since the stop has closed the log unit.
  EXPECT_EQ(contents("fort.7"), lines);
}

TEST_F(Messages, FatalStopsWithStatusOne) {
  term::use_memory("");
  bool after = false;
  try {
    // At the default stop level -4 is fatal and throws before the next line runs.
    support::error(-4, "MAP_NUMBER out of range in CHFITSMHV");
    after = true;
  } catch (const support::StopRequested& s) {
    EXPECT_EQ(s.status, support::exit_fatal);
  }
  EXPECT_FALSE(after);
  EXPECT_EQ(term::take_output(), " FATAL ERROR:  MAP_NUMBER out of range in CHFITSMHV\n");
  EXPECT_FALSE(support::is_connected(support::lu::log));  // every unit closed
  EXPECT_EQ(log(), " FATAL ERROR:  MAP_NUMBER out of range in CHFITSMHV\n");
}

TEST_F(Messages, StopLevel) {
  term::use_memory("");
  // At -3, -2 prints its prompt without waiting and -4 stays fatal. After setlev(-5), -4 prints
  // its FATAL line and returns.
  support::setlev(-3);
  support::error(-2, "no wait");  // above the stop level: returns at once
  EXPECT_THROW(support::error(-4, "still fatal"), support::StopRequested);
  support::setlev(-5);
  support::error(-4, "not fatal now");
  EXPECT_EQ(term::take_output(),
            " POSSIBLE ERROR:  no wait\n Enter \"C\" if you wish to proceed\n"
            " FATAL ERROR:  still fatal\n FATAL ERROR:  not fatal now\n");
}

TEST_F(Messages, MessageAndBell) {
  term::use_memory("");
  support::message("Prompts will include all supported devices");
  // A lone blank still gets the leading blank, giving a line of two blanks.
  support::message(" ");
  // The bell goes to the terminal only; the log never shows it.
  support::bell();
  EXPECT_EQ(term::take_output(), " Prompts will include all supported devices\n  \n \a\n");
  EXPECT_EQ(log(), " Prompts will include all supported devices\n  \n");
  // write_files set to 1 keeps plain messages off the log while the terminal still shows them.
  support::write_files = 1;
  support::message("terminal only");
  EXPECT_EQ(term::take_output(), " terminal only\n");
  EXPECT_EQ(log(), " Prompts will include all supported devices\n  \n");
}

TEST_F(Messages, EndOfInput) {
  term::use_memory("");
  // end_of_input writes a FATAL line to both the terminal and the log, and throws.
  EXPECT_THROW(support::end_of_input(), support::StopRequested);
  EXPECT_EQ(term::take_output(), " FATAL ERROR:  END OF INPUT\n");
  EXPECT_EQ(log(), " FATAL ERROR:  END OF INPUT\n");
}

}  // namespace
