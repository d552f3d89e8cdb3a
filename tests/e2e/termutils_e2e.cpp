// The terminal utilities run as programs: their exact bytes, their pauses
// in CPU time, and a normal end also when nobody reads their output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.hpp"

namespace {

const char* const strace_path = "/usr/bin/strace";

struct Utility {
  const char* name;
  std::string bytes;
  double min_cpu;  // seconds of CPU time the pauses must have used
  double max_cpu;
};

// The listing and the reports name the program, not the bytes of the case.
void PrintTo(const Utility& u, std::ostream* os) { *os << u.name; }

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

// Each byte goes out by itself, as its own one-byte write, and nothing else
// is written: the pauses fall between bytes the terminal has already seen.
TEST_P(TermUtils, EveryByteIsItsOwnWrite) {
  const Utility& u = GetParam();
  E2E_REQUIRE(u.name);
  if (!std::filesystem::exists(strace_path)) GTEST_SKIP() << strace_path << " is not installed";
  e2e::RunOptions o;
  o.program = strace_path;
  o.args = {"-e", "trace=write", "-o", "trace.txt", e2e::program_path(u.name)};
  o.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};  // the leak check cannot run under a tracer
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, u.bytes) << e2e::visible(r.out);
  std::size_t writes = 0;
  std::istringstream trace(r.file("trace.txt"));
  for (std::string line; std::getline(trace, line);) {
    if (line.rfind("write(", 0) != 0) continue;
    ++writes;
    EXPECT_EQ(line.rfind("write(1, ", 0), 0u) << line;
    EXPECT_NE(line.find(", 1) "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" = 1")) << line;
  }
  EXPECT_EQ(writes, u.bytes.size()) << r.file("trace.txt");
}

INSTANTIATE_TEST_SUITE_P(Programs, TermUtils, ::testing::ValuesIn(utilities),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
