// The ask-until-valid loop: refusal texts, silent refusals, a fresh default
// for every question, and no endless loop where no other answer can come.
#include "support/ask_until.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "support/dialogue.hpp"
#include "support/key_buffer.hpp"
#include "support/stop.hpp"
#include "tests/support/test_session.hpp"

namespace {

using support_testing::DialogueSession;

// asked_ counts each time the question lambda runs, so a test can tell how often ask_until put the
// question.
class AskUntil : public DialogueSession {
 protected:
  // Asks "N=" (mode `mode`, default 2) and counts the questions put.
  auto ask_n(int mode = 1) {
    // n is set to 2 afresh on each call, so every question offers the default 2 again rather than
    // the answer just refused.
    return [this, mode] {
      ++asked_;
      std::int32_t n = 2;
      support::usrinp(std::span<std::int32_t>(&n, 1), mode, "N=", "Give n");
      return n;
    };
  }

  int asked_ = 0;
};

// A check that returns a string refuses with that text on an ERROR line, and an empty string
// accepts. Here 7 and -1 are refused and 3 is taken on the third question.
TEST_F(AskUntil, RefusalTextIsSaidAndTheQuestionComesAgain) {
  type("7\n-1\n3\n");
  const auto n = support::ask_until(ask_n(), [](std::int32_t v) -> std::string {
    if (v > 5) return "Too large: " + std::to_string(v);
    if (v < 0) return "Negative";
    return "";
  });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(asked_, 3);
  EXPECT_EQ(screen(),
            " Give n\n N= ERROR:  Too large: 7\n Give n\n N= ERROR:  Negative\n Give n\n N=");
}

// A bool check given a message shows that message on refusal. The empty second answer keeps the
// fresh default 2, which passes and is echoed after the keyword.
TEST_F(AskUntil, BoolCheckWithARefusalText) {
  type("9\n\n");
  const auto n = support::ask_until(
      ask_n(), [](std::int32_t v) { return v >= 1 && v <= 3; }, "N must be from 1 to 3");
  EXPECT_EQ(n, 2);  // the empty answer took the default, not the refused 9
  EXPECT_EQ(screen(), " Give n\n N= ERROR:  N must be from 1 to 3\n Give n\n N=          2\n");
}

// A bool check without a message refuses silently, with no ERROR line.
TEST_F(AskUntil, BoolCheckAloneAsksAgainSilently) {
  type("0\n0\n1\n");
  const auto n = support::ask_until(ask_n(), [](std::int32_t v) { return v != 0; });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(asked_, 3);
  EXPECT_EQ(screen().find("ERROR"), std::string::npos);
}

TEST_F(AskUntil, AcceptedFirstAnswerAsksOnce) {
  type("2\n");
  EXPECT_EQ(support::ask_until(ask_n(), [](std::int32_t) { return true; }), 2);
  EXPECT_EQ(asked_, 1);
}

// The preset "(N=8)" answers the first question without a read. Once 8 is refused, the second
// question reads the typed 1.
TEST_F(AskUntil, PresetAnswerRefusedThenTyped) {
  support::strkey("(N=8)");
  type("1\n");
  const auto n = support::ask_until(
      ask_n(), [](std::int32_t v) { return v < 5; }, "N must be below 5");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(asked_, 2);
}

// After 9 is refused the input is at its end, so the next question stops the program with
// exit_fatal.
TEST_F(AskUntil, EndOfInputStopsWithStatusOne) {
  type("9\n");
  try {
    (void)support::ask_until(ask_n(), [](std::int32_t v) { return v < 5; }, "too large");
    FAIL() << "returned";
  } catch (const support::StopRequested& s) {
    EXPECT_EQ(s.status, support::exit_fatal);
  }
  EXPECT_NE(screen().find(" FATAL ERROR:  END OF INPUT"), std::string::npos);
}

// Mode 2 asks nothing: the same refused default would come for ever.
TEST_F(AskUntil, AQuestionThatReadsNothingIsNotAskedForEver) {
  // In mode 2 nothing is read, so the refused default 2 would come back each time. The loop must
  // give up fatally after at most three questions.
  type("");
  try {
    (void)support::ask_until(ask_n(2), [](std::int32_t v) { return v != 2; }, "not 2");
    FAIL() << "returned";
  } catch (const support::StopRequested& s) {
    EXPECT_EQ(s.status, support::exit_fatal);
  }
  EXPECT_LE(asked_, 3);
  EXPECT_NE(screen().find(" FATAL ERROR:  The answer cannot be used and no other answer can be "
                          "read\n"),
            std::string::npos);
}

TEST_F(AskUntil, FatalStopsEvenWhenTheStopLevelWouldLetItReturn) {
  // Even with the stop level lowered to -5, fatal still throws StopRequested with exit_fatal.
  support::setlev(-5);
  try {
    support::fatal("cannot go on");
    FAIL() << "returned";
  } catch (const support::StopRequested& s) {
    EXPECT_EQ(s.status, support::exit_fatal);
  }
  EXPECT_EQ(screen(), " FATAL ERROR:  cannot go on\n");
}

}  // namespace
