// The harness itself, on the small test-only program echo_driver.
#include "tests/e2e/harness.hpp"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Builds options that run echo_driver with `input` piped to standard input; callers then add
// files, modes or a script, and may replace `program` while keeping that input.
e2e::RunOptions echo(std::string input) {
  e2e::RunOptions o;
  o.program = "echo_driver";
  o.input = std::move(input);
  return o;
}

TEST(Harness, PipedInputAndEndOfInput) {
  E2E_REQUIRE("echo_driver");
  // The last line has no line feed, so the expected output shows it is still echoed once standard
  // input closes, followed by "end" at end of input.
  const e2e::RunResult r = e2e::run(echo("hello\n  two words \nlast line without end"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "echo: hello\necho:   two words \necho: last line without end\nend\n");
  EXPECT_EQ(r.err, "");
}

TEST(Harness, FilesGivenAndWritten) {
  E2E_REQUIRE("echo_driver");
  // The read of sub/deep.txt shows that a placed name containing a slash gets its subfolder made;
  // each "read" prints the file's lines prefixed with "> ".
  e2e::RunOptions o = echo("read in.txt\nwrite out.txt some text\nread sub/deep.txt\n");
  o.files = {{"in.txt", "a\nb\n"}, {"sub/deep.txt", "x"}};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "> a\n> b\nwrote out.txt\n> x\nend\n");
  // Three files: the two placed and the one written. A name that is not there gives the "<missing
  // NAME>" text, so the comparison fails readably instead of throwing as files.at would.
  EXPECT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.file("out.txt"), "some text\n");
  EXPECT_EQ(r.file("in.txt"), "a\nb\n");
  EXPECT_EQ(r.file("sub/deep.txt"), "x");
  EXPECT_EQ(r.file("nothere"), "<missing nothere>");
}

// A run as an unprivileged user: never root, and denied what the modes
// deny, while the files of its folder are its own to read and write.
TEST(Harness, UnprivilegedRunsAreDeniedWhatTheModesDeny) {
  E2E_REQUIRE("echo_driver");
  e2e::RunOptions o = echo("write own.txt mine\nread in.txt\nwrite ro/x.txt no\nread ro/in.txt\n");
  o.files = {{"in.txt", "a\n"}, {"ro/in.txt", "b\n"}};
  // Mode 0555 on the folder ro lets the unprivileged user read ro/in.txt but not create ro/x.txt,
  // so that write fails while "> b" is still printed.
  o.modes = {{"ro", std::filesystem::perms(0555)}};
  o.unprivileged = true;
  const e2e::RunResult r = e2e::run(o);
  EXPECT_EQ(r.file("own.txt"), "mine\n");
  EXPECT_EQ(r.file("ro/x.txt"), "<missing ro/x.txt>") << r.describe();
  EXPECT_NE(r.out.find("> a\n"), std::string::npos) << r.describe();
  EXPECT_NE(r.out.find("> b\n"), std::string::npos) << r.describe();

  e2e::RunOptions id;
  // A program name containing '/' is used as given rather than looked up in the build's bin/.
  id.program = "/usr/bin/id";
  id.args = {"-u"};
  id.unprivileged = true;
  const e2e::RunResult who = e2e::run(id);
  ASSERT_TRUE(who.exited_with(0)) << who.describe();
  // The only check is that the user id printed is not root's.
  EXPECT_NE(who.out, "0\n");
}

// The unprivileged user need not reach the program by its path: a checkout
// may lie in a folder only its owner may enter (root's home folder, mode
// 0700), and the runs as nobody must start all the same, through the
// harness and through run_limited.
TEST(Harness, UnprivilegedRunsStartProgramsTheUserCannotReach) {
  E2E_REQUIRE("echo_driver");
  E2E_REQUIRE("run_limited");
  // A folder of the harness's own (removed with this result) holds the
  // private one.
  const e2e::RunResult holder = e2e::run(echo(""));
  const std::filesystem::path hidden = holder.dir / "private";
  std::filesystem::create_directory(hidden);
  // owner_all is mode 0700, so when the tests run as root, nobody cannot enter this folder to
  // reach the copies by path.
  std::filesystem::permissions(hidden, std::filesystem::perms::owner_all);
  std::filesystem::copy_file(e2e::program_path("echo_driver"), hidden / "echo_driver");
  std::filesystem::copy_file("/usr/bin/id", hidden / "id");

  e2e::RunOptions o = echo("read in.txt\n");
  o.program = (hidden / "echo_driver").string();
  o.files = {{"in.txt", "a\n"}};
  o.unprivileged = true;
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "> a\nend\n");

  e2e::RunOptions limited;
  limited.program = "run_limited";
  // run_limited itself runs normally here; its --unprivileged switch is what must start the copied
  // id as the unprivileged user.
  limited.args = {"--unprivileged", (hidden / "id").string(), "-u"};
  const e2e::RunResult who = e2e::run(limited);
  ASSERT_TRUE(who.exited_with(0)) << who.describe();
  // A change of user only happens when the tests run as root, so the user id is only checked in
  // that case.
  if (::geteuid() == 0) {
    EXPECT_NE(who.out, "0\n");
  }
}

TEST(Harness, ExitStatusAndStandardError) {
  E2E_REQUIRE("echo_driver");
  // The driver stops at "exit 3", so "not read" is never handled; "err" writes its text to
  // standard error.
  const e2e::RunResult r = e2e::run(echo("err boom\nexit 3\nnot read\n"));
  EXPECT_TRUE(r.exited_with(3)) << r.describe();
  EXPECT_FALSE(r.exited_with(0));
  EXPECT_EQ(r.err, "boom\n");
  EXPECT_EQ(r.out, "");
}

TEST(Harness, HungProgramIsKilledAtTheTimeout) {
  E2E_REQUIRE("echo_driver");
  e2e::RunOptions o = echo("before\n");
  // The step waits for the first echo before sending "hang". The 1500ms run limit then kills the
  // program with SIGKILL, and the 5s bound shows the harness does not wait much beyond it.
  o.script = {{"echo: before\n", "hang\n"}};
  o.timeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  const e2e::RunResult r = e2e::run(o);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_FALSE(r.exited_with(0));
  EXPECT_EQ(r.out, "echo: before\n");
}

TEST(Harness, ScriptOverPipes) {
  E2E_REQUIRE("echo_driver");
  e2e::RunOptions o = echo("one\n");
  // Each step searches output from the end of the previous match, so the second step sees only the
  // text after "echo: one\n".
  o.script = {{"echo: one\n", "two\n"}, {"echo: two\n", "exit 0\n"}};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "echo: one\necho: two\n");
}

TEST(Harness, ScriptStepThatNeverMatchesFailsTheRun) {
  E2E_REQUIRE("echo_driver");
  e2e::RunOptions o = echo("");
  // The third field is the step's own timeout; 300ms fails the step well before the 30s run limit,
  // so the run ends with a script error and timed_out stays false.
  o.script = {{"never printed", "x\n", 300ms}};
  o.use_terminal = true;  // input stays open, so the program waits
  const e2e::RunResult r = e2e::run(o);
  EXPECT_FALSE(r.exited_with(0));
  EXPECT_NE(r.script_error.find("step 1"), std::string::npos) << r.describe();
  EXPECT_FALSE(r.timed_out);
}

TEST(Harness, ScriptTextThatNeverCameBeforeTheEndFailsTheRun) {
  E2E_REQUIRE("echo_driver");
  e2e::RunOptions o = echo("exit 0\n");
  // Step 1's empty expect matches at once. Step 2's text never appears because the program exits
  // at "exit 0", so the error names step 2.
  o.script = {{"", ""}, {"never printed", ""}};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_FALSE(r.exited_with(0));
  EXPECT_NE(r.script_error.find("step 2"), std::string::npos) << r.describe();
}

TEST(Harness, RawKeysThroughAPseudoTerminal) {
  E2E_REQUIRE("echo_driver");
  e2e::RunOptions o;
  o.program = "echo_driver";
  o.use_terminal = true;
  // "keys" makes the driver switch to raw mode and print "raw". Each key byte then prints "key N"
  // (a is 97, b is 98, Escape is 27), and "q" ends key mode with "cooked". "\x04" is the
  // end-of-file key that lets the driver finish.
  o.script = {{"", "keys\n"},
              {"raw\n", "ab"},
              {"key 98\n", "\x1bq"},
              {"cooked\n", "typed line\n"},
              {"echo: typed line\n", "\x04"}};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // Nothing typed is echoed and every byte written arrives unchanged.
  EXPECT_EQ(r.out, "raw\nkey 97\nkey 98\nkey 27\ncooked\necho: typed line\nend\n");
}

TEST(Harness, KeysNeedATerminal) {
  E2E_REQUIRE("echo_driver");
  // Over a pipe, standard input is not a terminal, so the driver reports that instead of entering
  // raw mode.
  const e2e::RunResult r = e2e::run(echo("keys\n"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "not a terminal\nend\n");
}

// The house exit statuses of the support library, seen from outside.
TEST(Harness, FatalErrorExitsWithStatusOneAfterClosingTheLog) {
  E2E_REQUIRE("echo_driver");
  // "fatal" writes its message to standard output and to fort.7 and exits with status 1, so "exit
  // 0" is never reached.
  const e2e::RunResult r = e2e::run(echo("write out.txt x\nfatal LU out of range\nexit 0\n"));
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "wrote out.txt\n FATAL ERROR:  LU out of range\n");
  EXPECT_EQ(r.file("fort.7"), " FATAL ERROR:  LU out of range\n");
}

TEST(Harness, PauseTakesOneLineAndEndOfInputThereIsFatal) {
  E2E_REQUIRE("echo_driver");
  const std::string pause = " POSSIBLE ERROR:  check\n Enter \"C\" if you wish to proceed\n";
  // r is not const so the second run can be assigned to it; the "C" line answers the pause, and
  // the driver prints "resumed" and goes on.
  e2e::RunResult r = e2e::run(echo("pause check\nC\nafter\n"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, pause + "resumed\necho: after\nend\n");
  EXPECT_EQ(r.file("fort.7"), pause);

  // With no line to answer the pause, end of input is fatal: the same message reaches both
  // standard output and fort.7, and the status is 1.
  r = e2e::run(echo("pause check\n"));
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, pause + " FATAL ERROR:  END OF INPUT\n");
  EXPECT_EQ(r.file("fort.7"), pause + " FATAL ERROR:  END OF INPUT\n");
}

TEST(Harness, ClosedOutputPipeIsNoCrash) {
  E2E_REQUIRE("echo_driver");
  e2e::RunOptions o;
  // The shell pipes echo_driver's output into `true`, which exits without reading, so the driver
  // writes to a pipe with no reader. Descriptor 3 keeps the harness's standard output, so the
  // driver's exit status still reaches r.out, and the sleep delays its input.
  o.program = "/bin/sh";
  // The program's output goes to a pipe whose reader has gone: it must still
  // do its work (write the file) and stop normally.
  o.args = {"-c", "exec 3>&1; ((sleep 0.2; printf 'x\\nwrite done.txt ok\\n') | " +
                      e2e::program_path("echo_driver") +
                      "; echo \"status $?\" >&3) | true"};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "status 0\n");
  EXPECT_EQ(r.file("done.txt"), "ok\n");
}

TEST(Harness, FolderEnvironmentAndHome) {
  e2e::RunOptions o;
  o.program = "/bin/sh";
  // pwd prints the resolved folder, hence the canonical path below, while HOME holds the folder
  // path as the harness made it, hence r.dir unchanged.
  o.args = {"-c", "pwd; echo \"$HOME\"; echo \"$E2E_SAMPLE\"; echo made > new.txt"};
  o.env = {{"E2E_SAMPLE", "value"}};
  std::filesystem::path dir;
  {
    const e2e::RunResult r = e2e::run(o);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    dir = r.dir;
    const std::string d = std::filesystem::canonical(r.dir).string();
    EXPECT_EQ(r.out, d + "\n" + r.dir.string() + "\nvalue\n");
    EXPECT_EQ(r.file("new.txt"), "made\n");
    EXPECT_TRUE(std::filesystem::exists(dir));
  }
  // Once r has left the inner scope its folder must be gone, unless E2E_KEEP keeps it.
  if (!std::getenv("E2E_KEEP")) {
    EXPECT_FALSE(std::filesystem::exists(dir));
  }
}

TEST(Harness, MissingProgram) {
  e2e::RunOptions o;
  // Having no slash, the name is looked up in bin/. Running it fails with status 127 and a "cannot
  // run" message instead of an exception.
  o.program = "no_such_program_here";
  const e2e::RunResult r = e2e::run(o);
  EXPECT_EQ(r.exit_status, 127);
  EXPECT_NE(r.err.find("cannot run"), std::string::npos) << r.err;
  EXPECT_FALSE(e2e::program_in_build("no_such_program_here"));
}

}  // namespace
