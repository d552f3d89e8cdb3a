// Fail-safe rewrites: moves of several chunks that fail part way, and the
// rollback that puts every byte back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "fits/file_growth.hpp"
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

}  // namespace
