// Held signals: blocked while a hold lives, seen and taken by its owner.
#include "support/signal_hold.hpp"

#include <gtest/gtest.h>

#include <csignal>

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
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(sigismember(&now, s), 1) << s;
  for (const int s : {SIGPIPE, SIGUSR1, SIGALRM}) EXPECT_EQ(sigismember(&now, s), 0) << s;
}

TEST(SignalHold, NamesForMessages) {
  EXPECT_STREQ(support::held_signal_name(SIGINT), "SIGINT");
  EXPECT_STREQ(support::held_signal_name(SIGTERM), "SIGTERM");
  EXPECT_STREQ(support::held_signal_name(SIGHUP), "SIGHUP");
}

}  // namespace
