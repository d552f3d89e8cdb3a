// Fail-safe rewrites: moves of several chunks that fail part way, and the
// rollback that puts every byte back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <string>

#include "fits/file_growth.hpp"
#include "support/signal_hold.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"
#include "tests/fits/write_test_support.hpp"

namespace {

using namespace write_testing;

constexpr std::int64_t record = 2880;

// A file of `records` records of random bytes.
std::string random_records(std::int64_t records, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(static_cast<std::size_t>(records * record), '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

struct MoveCase {
  const char* name;
  std::int64_t from;   // record offsets of the move
  std::int64_t to;
  std::int64_t grow;   // records the file grows by first
};

class ChunkedMoves : public WriteSession, public ::testing::WithParamInterface<MoveCase> {};

// Larger than two of the move's chunks, so that a failure can fall between
// chunks as well as within the first.
constexpr std::int64_t file_records = 2600;

TEST_P(ChunkedMoves, FailAnywhereAndTheFileIsAsBefore) {
  const MoveCase c = GetParam();
  const std::string original = random_records(file_records, 7);
  const std::int64_t bytes = (file_records - c.from) * record;
  const std::string stamp(static_cast<std::size_t>(record), 'S');

  // The rewrite: grow, move the tail, stamp the record the move left behind.
  const auto rewrite = [&] {
    fits::FileRewrite r(11);
    std::error_code ec = r.extend_to((file_records + c.grow) * record);
    if (!ec) ec = r.move(c.from * record, bytes, c.to * record);
    if (!ec) ec = r.write(c.from * record, stamp);
    if (!ec) ec = support::flush_unit(11);
    if (ec) {
      EXPECT_FALSE(r.rollback());
      return 2;
    }
    r.commit();
    return 0;
  };
  std::string expected = original;
  expected.resize(static_cast<std::size_t>((file_records + c.grow) * record), '\0');
  expected.replace(static_cast<std::size_t>(c.to * record), static_cast<std::size_t>(bytes),
                   original.substr(static_cast<std::size_t>(c.from * record)));
  expected.replace(static_cast<std::size_t>(c.from * record), stamp.size(), stamp);

  // Whole failed writes, then writes that land part of a chunk first (the
  // rollback must put that chunk back and cut the file to its size).
  for (const std::size_t partial : {std::size_t{0}, std::size_t{100000}}) {
    const int failures = fault_loop(
        [&] {
          support::close_unit(11);
          put("big.dat", fixture::as_bytes(original));
          connect(11, "big.dat");
        },
        rewrite,
        [&](std::int32_t ierr, int n) {
          support::close_unit(11);
          EXPECT_TRUE(file("big.dat") == (ierr == 0 ? expected : original))
              << "write " << n << ", partial " << partial;
        },
        partial);
    EXPECT_GE(failures, 4);  // the growth, two chunks of the move, the stamp
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ChunkedMoves,
    ::testing::Values(MoveCase{"one_record_on", 1, 2, 1},       // a header growing
                      MoveCase{"far_on", 3, 900, 897},          // room for new headers
                      MoveCase{"one_record_back", 2, 1, 0}),    // towards the front
    [](const auto& info) { return std::string(info.param.name); });

// A write beyond the end of the file, without extending it first, grows the
// file too: undoing it cuts the file back to its size and bytes.
class BeyondTheEnd : public WriteSession {};

TEST_F(BeyondTheEnd, RolledBackToTheOriginalSizeAndBytes) {
  const std::string original = random_records(3, 11);
  const std::string stamp(static_cast<std::size_t>(record), 'S');
  for (const std::int64_t at : {3 * record, 3 * record + 100, 7 * record}) {
    // Undone on purpose after the second write, then with the second write
    // failing (whole, or after part of its bytes).
    for (int fail_at : {0, 2}) {
      for (const std::size_t partial : {std::size_t{0}, std::size_t{1000}}) {
        support::close_unit(11);
        put("t.dat", fixture::as_bytes(original));
        connect(11, "t.dat");
        {
          fits::FileRewrite r(11);
          if (fail_at != 0) support::inject_write_failure(fail_at, false, partial);
          EXPECT_FALSE(r.write(at, stamp));
          const std::error_code second = r.write(0, stamp);
          EXPECT_EQ(static_cast<bool>(second), fail_at != 0);
          support::inject_write_failure(0);
          EXPECT_FALSE(r.rollback());
        }
        support::close_unit(11);
        EXPECT_TRUE(file("t.dat") == original) << "at " << at << ", failing write " << fail_at
                                               << ", partial " << partial;
      }
    }
  }
}

// Ctrl-C, SIGTERM and SIGHUP are held while a rewrite lives; one that
// arrives ends the program (status 1) where the file is whole: a rewrite
// under way is undone, a committed one is complete.
struct SignalCase {
  const char* name;
  int signal;
  int steps_before;  // rewrite steps done before the signal arrives (of 3)
  bool expect_new;   // the file ends as rewritten (else as it was)
  const char* fate;
};

class InterruptedRewrite : public WriteSession,
                           public ::testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptedRewrite, EndsWithTheFileWholeAndSaysSo) {
  const SignalCase c = GetParam();
  const std::string original = random_records(4, 5);
  const std::string stamp(static_cast<std::size_t>(record), 'S');
  std::string rewritten = original;
  rewritten.resize(static_cast<std::size_t>(6 * record), '\0');
  rewritten.replace(static_cast<std::size_t>(2 * record), static_cast<std::size_t>(2 * record),
                    original.substr(static_cast<std::size_t>(record), 2 * record));
  rewritten.replace(static_cast<std::size_t>(record), stamp.size(), stamp);
  rewritten.replace(static_cast<std::size_t>(4 * record), static_cast<std::size_t>(2 * record),
                    original.substr(static_cast<std::size_t>(3 * record), record) +
                        std::string(static_cast<std::size_t>(record), '\0'));
  put("t.dat", fixture::as_bytes(original));
  connect(11, "t.dat");

  int status = -1;
  int done = 0;
  try {
    fits::FileRewrite r(11);
    const auto step = [&](int k) {
      if (done == c.steps_before) std::raise(c.signal);  // held: it waits
      std::error_code ec;
      if (k == 0) ec = r.extend_to(6 * record);
      if (k == 1) ec = r.move(record, 3 * record, 2 * record);
      if (k == 2) ec = r.write(record, stamp);
      ASSERT_FALSE(ec) << "step " << k;
      ++done;
    };
    for (int k = 0; k < 3; ++k) step(k);
    if (done == c.steps_before) std::raise(c.signal);
    ASSERT_FALSE(support::flush_unit(11));
    r.commit();
  } catch (const support::StopRequested& stop) {
    status = stop.status;
  }
  EXPECT_EQ(status, support::exit_fatal);
  EXPECT_EQ(done, std::min(c.steps_before, 3));
  EXPECT_EQ(screen(), std::string(" FATAL ERROR:  Interrupted by ") + c.fate + "\n");
  support::close_unit(11);
  EXPECT_TRUE(file("t.dat") == (c.expect_new ? rewritten : original));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRewrite,
    ::testing::Values(
        SignalCase{"int_before_any_step", SIGINT, 0, false,
                   "SIGINT: the change to t.dat was undone; the file is as it was"},
        SignalCase{"term_after_the_growth", SIGTERM, 1, false,
                   "SIGTERM: the change to t.dat was undone; the file is as it was"},
        SignalCase{"hup_after_the_move", SIGHUP, 2, false,
                   "SIGHUP: the change to t.dat was undone; the file is as it was"},
        SignalCase{"term_after_the_last_step", SIGTERM, 3, true,
                   "SIGTERM: the change to t.dat was completed first"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A rewrite that is one step of a larger change leaves the signals to its
// caller: one that arrives stops neither a move between its chunks nor the
// commit; it stays held for the caller, who ends the program where its own
// change is whole.
class SignalsLeftToTheCaller : public WriteSession {};

TEST_F(SignalsLeftToTheCaller, TheRewriteCarriesOnAndTheSignalWaits) {
  constexpr std::int64_t records = 1100;  // a move of more than one chunk
  const std::string original = random_records(records, 9);
  put("t.dat", fixture::as_bytes(original));
  connect(11, "t.dat");
  const support::SignalHold callers_hold;
  {
    fits::FileRewrite r(11);
    r.leave_signals_to_caller();
    std::raise(SIGQUIT);  // held: it waits
    EXPECT_FALSE(r.extend_to((records + 1) * record));
    EXPECT_FALSE(r.move(0, records * record, record));
    EXPECT_FALSE(r.write(0, std::string(static_cast<std::size_t>(record), 'S')));
    r.commit();
  }
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(support::SignalHold::take_arrived(), SIGQUIT);
  support::close_unit(11);
  EXPECT_TRUE(file("t.dat") == std::string(static_cast<std::size_t>(record), 'S') + original);
}

}  // namespace
