// The keyword prompt as a user meets it: the test-only prompt driver run
// with answers piped in and through a pseudo-terminal, its screen, exit
// status, log "fort.7" and save file "fort.49" checked byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.hpp"

namespace {

// Each question text is written, then the keyword prompt; the terminal copy shows no typed answer,
// while the log "fort.7" adds the answer after the "=".
const std::string values_text = " Enter up to five values:\n";
const std::string rows_text = " Enter the rows (ranges first:last[:step]):\n";
const std::string more_text = " Another run?  (default = N)\n";
const std::string file_text = " Enter the file name:\n";
const std::string shown_text = " Values shown:\n";
// Default echoes.
const std::string one_f = "   1.00000      \n";
// An empty VALUES answer echoes both defaults, one number a line: 1.0 and 2.5.
const std::string two_half_f = "   2.50000      \n";
// The FILE default echo is padded to 40 characters: 10 for "image.fits" and 30 spaces, the same
// width the long name is cut to below.
const std::string file_default = " image.fits" + std::string(30, ' ') + "\n";
// The SHOWN defaults appear in the log and the save file but never on the terminal, and SHOWN
// reads no answer: five prompts run on four piped lines and still exit 0.
const std::string shown_defaults = "  0.500000      \n  0.100000E+07  \n";

// Answers are piped in with no terminal, so each prompt takes the next line and end of input comes
// when they run out.
e2e::RunResult run_driver(const std::string& input) {
  e2e::RunOptions o;
  o.program = "prompt_driver";
  o.input = input;
  return e2e::run(o);
}

// The save file "fort.49" keeps the prompt and answer lines and the default echoes but no question
// texts; "y" is stored as T.
TEST(DialogueE2E, PipedAnswersAndDefaults) {
  E2E_REQUIRE("prompt_driver");
  const e2e::RunResult r = run_driver("\n1:3 7\ny\n\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, values_text + " VALUES=" + one_f + two_half_f + rows_text + " ROWS=" +
                       more_text + " MORE=" + file_text + " FILE=" + file_default + shown_text +
                       " SHOWN=\n"
                       " stored VALUES= 1.00000 2.50000\n"
                       " stored ROWS= 1 2 3 7\n"
                       " stored MORE= T\n"
                       " stored FILE= image.fits\n");
  EXPECT_EQ(r.file("fort.7"), values_text + " VALUES=\n" + one_f + two_half_f + rows_text +
                                  " ROWS=1:3 7\n" + more_text + " MORE=y\n" + file_text +
                                  " FILE=\n" + file_default + shown_text + " SHOWN=\n" +
                                  shown_defaults);
  EXPECT_EQ(r.file("fort.49"), " VALUES=\n" + one_f + two_half_f +
                                   " ROWS=1:3 7\n MORE=y\n FILE=\n" + file_default +
                                   shown_defaults);
  EXPECT_EQ(r.err, "");
}

// Refused answers are asked again: six values exceed five, ROWS has no default, "abc" and "5:" do
// not parse, and "10:1:-4" steps down to 10 6 2.
TEST(DialogueE2E, RefusedAnswersAreAskedAgainAndKeepTheDefault) {
  E2E_REQUIRE("prompt_driver");
  const e2e::RunResult r = run_driver("1 2 3 4 5 6\n\n\nabc\n5:\n10:1:-4\nno\nnew.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, values_text + " VALUES= ERROR:  NUMBER OF ARRAYELEMENTS EXCEEDED\n" +
                       values_text + " VALUES=" + one_f + two_half_f +          //
                       rows_text + " ROWS= ERROR:  NO DEFAULT IS POSSIBLE\n" +  //
                       rows_text + " ROWS= ERROR:  NOT A NUMBER: abc\n" +       //
                       rows_text + " ROWS= ERROR:  ERROR IN DO-LOOP\n" +        //
                       rows_text + " ROWS=" + more_text + " MORE=" + file_text +
                       " FILE=" + shown_text +
                       " SHOWN=\n"
                       " stored VALUES= 1.00000 2.50000\n"
                       " stored ROWS= 10 6 2\n"
                       " stored MORE= F\n"
                       " stored FILE= new.fits\n");
  EXPECT_EQ(r.file("fort.7"),
            values_text + " VALUES=1 2 3 4 5 6\n ERROR:  NUMBER OF ARRAYELEMENTS EXCEEDED\n" +
                values_text + " VALUES=\n" + one_f + two_half_f +          //
                rows_text + " ROWS=\n ERROR:  NO DEFAULT IS POSSIBLE\n" +  //
                rows_text + " ROWS=abc\n ERROR:  NOT A NUMBER: abc\n" +    //
                rows_text + " ROWS=5:\n ERROR:  ERROR IN DO-LOOP\n" +      //
                rows_text + " ROWS=10:1:-4\n" + more_text + " MORE=no\n" + file_text +
                " FILE=new.fits\n" + shown_text + " SHOWN=\n" + shown_defaults);
  // Refused answers are saved as typed, without their error lines, so a replay of the save file
  // meets the same refusals.
  EXPECT_EQ(r.file("fort.49"), " VALUES=1 2 3 4 5 6\n VALUES=\n" + one_f + two_half_f +
                                   " ROWS=\n ROWS=abc\n ROWS=5:\n ROWS=10:1:-4\n MORE=no\n"
                                   " FILE=new.fits\n" +
                                   shown_defaults);
}

// One line answers VALUES; end of input at ROWS ends with status 1.
TEST(DialogueE2E, EndOfInputAtAPromptIsFatal) {
  E2E_REQUIRE("prompt_driver");
  const e2e::RunResult r = run_driver("\n");
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, values_text + " VALUES=" + one_f + two_half_f + rows_text +
                       " ROWS=\n FATAL ERROR:  END OF INPUT\n");
  // The log has no " ROWS=" line, since no answer came, and the save file stops at the last
  // finished answer.
  EXPECT_EQ(r.file("fort.7"), values_text + " VALUES=\n" + one_f + two_half_f + rows_text +
                                  " FATAL ERROR:  END OF INPUT\n");
  EXPECT_EQ(r.file("fort.49"), " VALUES=\n" + one_f + two_half_f);
}

// A numeric answer beyond the 80 characters of an answer is refused (its
// end would be lost) and asked again; 80 characters are still an answer.
TEST(DialogueE2E, OnlyTheFirst80CharactersOfALineAreTheAnswer) {
  E2E_REQUIRE("prompt_driver");
  // Typed as the FILE answer; only its first 40 characters are stored.
  const std::string name = std::string(36, 'n') + ".fits";        // 41 characters: cut to the area
  // "1 2", 77 spaces and "3 4" make 83 characters; the first 80 end in spaces, so the cut line is
  // still a full answer.
  const std::string line = "1 2" + std::string(77, ' ') + "3 4";  // "3 4" beyond column 80
  // The lines answer, in turn: VALUES with its default, ROWS refused, ROWS with the 80 characters,
  // MORE with its default, then FILE.
  const e2e::RunResult r =
      run_driver("\n" + line + "\n" + line.substr(0, 80) + "\n\n" + name + "\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(rows_text +
                       " ROWS= ERROR:  A NUMERIC ANSWER CANNOT BE LONGER THAN 80 "
                       "CHARACTERS\n" +
                       rows_text + " ROWS=" + more_text),
            std::string::npos)
      << r.describe();
  EXPECT_NE(r.out.find(" stored ROWS= 1 2\n"), std::string::npos) << r.describe();
  EXPECT_NE(r.out.find(" stored FILE= " + name.substr(0, 40) + "\n"), std::string::npos)
      << r.describe();
  // 80 characters are a long answer: saved a word a line, the last word
  // running to the end of the answer.
  EXPECT_NE(r.file("fort.49").find(" ROWS=\n 1\n 2" + std::string(77, ' ') + "\n MORE=\n"),
            std::string::npos);
}

// Each script step waits for its text on the screen, then types its answer.
TEST(DialogueE2E, ThroughAPseudoTerminal) {
  E2E_REQUIRE("prompt_driver");
  e2e::RunOptions o;
  o.program = "prompt_driver";
  o.use_terminal = true;
  o.script = {{" VALUES=", "4 5.5E1\n"},
              {" ROWS=", "2:6:2 x\n"},
              {"NOT A NUMBER: x\n" + rows_text + " ROWS=", "8\n"},
              {" MORE=", "\n"},
              {" FILE=", "t.fits\n"}};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // MORE's empty answer echoes its default " F" on the terminal and in the log; 5.5E1 is stored as
  // 55.0000.
  EXPECT_EQ(r.out, values_text + " VALUES=" + rows_text + " ROWS= ERROR:  NOT A NUMBER: x\n" +
                       rows_text + " ROWS=" + more_text + " MORE=" + " F\n" + file_text +
                       " FILE=" + shown_text +
                       " SHOWN=\n"
                       " stored VALUES= 4.00000 55.0000\n"
                       " stored ROWS= 8\n"
                       " stored MORE= F\n"
                       " stored FILE= t.fits\n");
  EXPECT_EQ(r.file("fort.7"), values_text + " VALUES=4 5.5E1\n" + rows_text +
                                  " ROWS=2:6:2 x\n ERROR:  NOT A NUMBER: x\n" + rows_text +
                                  " ROWS=8\n" + more_text + " MORE=\n F\n" + file_text +
                                  " FILE=t.fits\n" + shown_text + " SHOWN=\n" + shown_defaults);
  EXPECT_EQ(r.file("fort.49"),
            " VALUES=4 5.5E1\n ROWS=2:6:2 x\n ROWS=8\n MORE=\n F\n FILE=t.fits\n" + shown_defaults);
  EXPECT_EQ(r.err, "");
}

TEST(DialogueE2E, EndOfFileKeyAtATerminalPromptIsFatal) {
  E2E_REQUIRE("prompt_driver");
  e2e::RunOptions o;
  o.program = "prompt_driver";
  o.use_terminal = true;
  // Ctrl-D typed at the start of a terminal line gives end of input, which must be fatal just as
  // it is from a pipe.
  o.script = {{" VALUES=", "\n"}, {" ROWS=", "\x04"}};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, values_text + " VALUES=" + one_f + two_half_f + rows_text +
                       " ROWS=\n FATAL ERROR:  END OF INPUT\n");
  EXPECT_EQ(r.file("fort.7"), values_text + " VALUES=\n" + one_f + two_half_f + rows_text +
                                  " FATAL ERROR:  END OF INPUT\n");
}

}  // namespace
