// The terminal utilities run as programs: their exact bytes, their pauses
// in CPU time, and a normal end also when nobody reads their output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness.hpp"

namespace {

struct Utility {
  const char* name;
  std::string bytes;
  double min_cpu;  // seconds of CPU time the pauses must have used
  double max_cpu;
};

// clear_tek pauses 0.05 s, erase_tek 0.5 s and 0.05 s, counted in whole
// hundredths of CPU time (one tick of the count may be partly used).
const Utility utilities[] = {
    {"clear_tek", std::string("\x1B[?38h\x1D\x1B\x0C\x1B\x03", 11), 0.04, 2.0},
    {"erase_tek", std::string("\x1C\x1B\x0C\x18", 4), 0.53, 3.0},
    {"vt_window", std::string("\x1B[\x1D\x1B\x1B\x03", 6), 0.0, 0.2},
};

struct Report {
  int status = -1;
  int signal = 0;
  double cpu = -1.0;
};

Report parse_report(const std::string& err) {
  Report r;
  if (std::sscanf(err.c_str(), "status=%d cpu=%lf", &r.status, &r.cpu) == 2) return r;
  if (std::sscanf(err.c_str(), "signal=%d cpu=%lf", &r.signal, &r.cpu) == 2) return r;
  return Report{};
}

class TermUtils : public ::testing::TestWithParam<Utility> {};

TEST_P(TermUtils, WritesExactlyItsBytesAndEndsNormally) {
  const Utility& u = GetParam();
  E2E_REQUIRE(u.name);
  e2e::RunOptions o;
  o.program = u.name;
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, u.bytes) << e2e::visible(r.out);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.files.empty()) << "left " << r.files.begin()->first;
}

TEST_P(TermUtils, SameBytesOnATerminal) {
  const Utility& u = GetParam();
  E2E_REQUIRE(u.name);
  e2e::RunOptions o;
  o.program = u.name;
  o.use_terminal = true;
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, u.bytes) << e2e::visible(r.out);
}

TEST_P(TermUtils, PausesAreCpuTime) {
  const Utility& u = GetParam();
  E2E_REQUIRE(u.name);
  E2E_REQUIRE("run_measured");
  e2e::RunOptions o;
  o.program = "run_measured";
  o.args = {e2e::program_path(u.name)};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, u.bytes) << e2e::visible(r.out);
  const Report rep = parse_report(r.err);
  EXPECT_EQ(rep.status, 0) << r.err;
  EXPECT_GE(rep.cpu, u.min_cpu) << r.err;
  EXPECT_LE(rep.cpu, u.max_cpu) << r.err;
}

TEST_P(TermUtils, EndsNormallyWhenNobodyReadsItsOutput) {
  const Utility& u = GetParam();
  E2E_REQUIRE(u.name);
  E2E_REQUIRE("run_measured");
  e2e::RunOptions o;
  o.program = "run_measured";
  o.args = {"--closed-stdout", e2e::program_path(u.name)};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const Report rep = parse_report(r.err);
  EXPECT_EQ(rep.signal, 0) << r.err;
  EXPECT_EQ(rep.status, 0) << r.err;
  EXPECT_GE(rep.cpu, u.min_cpu) << r.err;  // the pauses are kept
}

INSTANTIATE_TEST_SUITE_P(Programs, TermUtils, ::testing::ValuesIn(utilities),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
