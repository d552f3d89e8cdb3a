// The do-loop and its "$" and "&" values.
#include "support/do_loop.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "support/dialogue.hpp"
#include "support/key_buffer.hpp"
#include "support/value_lists.hpp"
#include "tests/support/test_session.hpp"

namespace {

using support_testing::DialogueSession;

// Each test runs in a DialogueSession: type() queues keyboard answers, and screen() and file()
// give back what was written.
class DoLoop : public DialogueSession {};

TEST_F(DoLoop, StepsThroughTheValuesAndTerminates) {
  EXPECT_EQ(support::doval(), 0.0F);
  EXPECT_EQ(support::doval2(), 0.0F);
  // Only the "$" prompt gets an answer: 1:3, which is three steps. The "&" prompt then gets none,
  // so it takes the "$" values.
  type("1:3\n");
  // A state of 0 means no loop is running. Each do_loop call moves to the next step and leaves the
  // step number in state.
  std::int32_t state = 0;
  support::do_loop(state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(support::doval(), 1.0F);
  EXPECT_EQ(support::doval2(), 1.0F);  // "&" takes the "$" values when not answered
  support::do_loop(state);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(support::doval(), 2.0F);

  std::string out = screen();
  EXPECT_NE(out.find(" Enter the values for $ to be used in the do-loop:\n $="), std::string::npos);
  EXPECT_NE(out.find(" Enter the values for & to be used in the do-loop:\n &=\n"),
            std::string::npos);
  EXPECT_NE(out.find(" DO-LOOP:  $=  1.000       &=  1.000    \n"), std::string::npos) << out;

  // While a step is current, "$" and "&" stand for its values.
  std::array<float, 4> v{};
  // At step 2 both "$" and "&" stand for 2, so "$ & 36" reads as 2, 2, 36, with end_marker after
  // the last value.
  type("$ & 36\n");
  support::usrinp(v, 0, "X=", "x");
  EXPECT_EQ(v, (std::array<float, 4>{2, 2, 36, support::end_marker}));

  support::do_loop(state);
  EXPECT_EQ(state, 3);
  // The fourth call, past the last of three values, ends the loop: state goes back to 0 and doval
  // to 0.
  support::do_loop(state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(support::doval(), 0.0F);
  EXPECT_FALSE(support::do_loop_running());

  out = screen();
  EXPECT_NE(out.find(" DO-LOOP:  $=  3.000       &=  3.000    \n Do-loop has terminated\n"),
            std::string::npos)
      << out;
  // Step lines are also written to fort.7, not only to the screen.
  const std::string log = file("fort.7");
  EXPECT_NE(log.find(" DO-LOOP:  $=  2.000       &=  2.000    \n"), std::string::npos) << log;
}

TEST_F(DoLoop, PresetAmpersandOfOtherLengthIsReported) {
  // The preset "&" has two values against three for "$". The loop still starts, "&" takes 5, and
  // the unequal range is reported.
  support::strkey("(&=5 6)");
  type("1 2 3\n");
  std::int32_t state = 0;
  support::do_loop(state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(support::doval2(), 5.0F);
  EXPECT_NE(screen().find(" ERROR:  UNEQUAL RANGE IN DO-LOOP VALUES"), std::string::npos);
  while (state != 0) support::do_loop(state);
}

}  // namespace
