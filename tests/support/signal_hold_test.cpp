// Held signals: blocked while a hold lives, seen and taken by its owner.
#include "support/signal_hold.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "support/stop.hpp"
#include "tests/support/test_session.hpp"

namespace {

TEST(SignalHold, ASignalThatArrivesWaitsUntilTaken) {
  support::SignalHold hold;
  EXPECT_EQ(support::SignalHold::arrived(), 0);
  EXPECT_EQ(support::SignalHold::take_arrived(), 0);
  std::raise(SIGHUP);  // would end the test program if it were not held
  EXPECT_EQ(support::SignalHold::arrived(), SIGHUP);
  EXPECT_EQ(support::SignalHold::arrived(), SIGHUP);  // still waiting
  EXPECT_EQ(support::SignalHold::take_arrived(), SIGHUP);
  EXPECT_EQ(support::SignalHold::arrived(), 0);
}

TEST(SignalHold, HoldsNest) {
  support::SignalHold outer;
  { support::SignalHold inner; }
  std::raise(SIGINT);  // the outer hold still holds it
  EXPECT_EQ(support::SignalHold::take_arrived(), SIGINT);
}

TEST(SignalHold, OtherSignalsAreNotHeld) {
  support::SignalHold hold;
  sigset_t now;
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, nullptr, &now), 0);
  for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) EXPECT_EQ(sigismember(&now, s), 1) << s;
  for (const int s : {SIGPIPE, SIGUSR1, SIGALRM}) EXPECT_EQ(sigismember(&now, s), 0) << s;
}

// SIGTERM held while a file is written: where the file is whole, the
// program ends with status 1 and says what became of the file; with no
// signal waiting it goes on.
class SignalEnd : public support_testing::DialogueSession {};

TEST_F(SignalEnd, AnArrivedSignalEndsTheProgramWhereTheFileIsWhole) {
  support::SignalHold hold;
  support::end_if_signal_arrived("nothing happened");  // returns
  EXPECT_EQ(screen(), "");
  std::raise(SIGTERM);
  try {
    support::end_if_signal_arrived("the new file x.fits was completed first");
    FAIL() << "returned";
  } catch (const support::StopRequested& s) {
    EXPECT_EQ(s.status, support::exit_fatal);
  }
  EXPECT_EQ(screen(),
            " FATAL ERROR:  Interrupted by SIGTERM: the new file x.fits was completed first\n");
  EXPECT_EQ(support::SignalHold::arrived(), 0);  // taken: not delivered when the hold ends
}

TEST(SignalHold, NamesForMessages) {
  EXPECT_STREQ(support::held_signal_name(SIGINT), "SIGINT");
  EXPECT_STREQ(support::held_signal_name(SIGTERM), "SIGTERM");
  EXPECT_STREQ(support::held_signal_name(SIGHUP), "SIGHUP");
  EXPECT_STREQ(support::held_signal_name(SIGQUIT), "SIGQUIT");
}

// Ctrl-\ asks the program to end as Ctrl-C does: held, and taken by the
// owner of the hold, who ends the program saying so.
TEST_F(SignalEnd, CtrlBackslashIsHeldAndEndsTheProgramAsCtrlCDoes) {
  EXPECT_EQ(support::ending_signals.size(), 4u);
  support::SignalHold hold;
  std::raise(SIGQUIT);  // would end the test program (with a core) if not held
  EXPECT_EQ(support::SignalHold::arrived(), SIGQUIT);
  EXPECT_THROW(support::end_if_signal_arrived("the change to x.fits was completed first"),
               support::StopRequested);
  EXPECT_EQ(screen(),
            " FATAL ERROR:  Interrupted by SIGQUIT: the change to x.fits was completed first\n");
  EXPECT_EQ(support::SignalHold::arrived(), 0);
}

}  // namespace
