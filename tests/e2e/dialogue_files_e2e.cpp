// What the dialogue keeps whatever ends a run, for fitstool and colplot:
// a signal or a kill at a prompt leaves every line answered in the log
// ("fort.7", colplot's "COLPLOT.LOG") and the save file ("fort.49"), in
// their usual layout; input that is no answer at all (a binary file sent to
// standard input) never makes the programs hold it in memory; and colplot
// refuses a column list that does not fit an answer.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/colplot_e2e_common.hpp"
#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;

std::string small_image() {
  fixture::Hdu h = fixture::image(16, {4, 3});
  h.data = fixture::encode(16, fixture::ramp(12, 1));
  return fixture::as_string(fixture::file_bytes({h}));
}

const int stopping_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGKILL};

// fitstool stopped while it waits at "COLUMNS=": the log holds the whole
// dialogue up to that question's text, the save file every answer.
TEST(DialogueFiles, FitstoolKeepsEveryAnswerWhenStoppedAtAPrompt) {
  E2E_REQUIRE("fitstool");
  Dialogue d;
  d.start_one_map(1, "a.fits", 3, 4, "I2 ");
  d.ask("Enter the row number:  (default = 1)", "IROW=", "2");
  const std::string columns_text = " Enter the start column and end column:\n";
  for (const int sig : stopping_signals) {
    SCOPED_TRACE(sig);
    e2e::RunOptions o;
    o.program = "fitstool";
    o.files = {{"a.fits", small_image()}};
    o.input = "1\na.fits\n2\n";
    o.script = {e2e::Step{" COLUMNS=", "", std::chrono::milliseconds(10000), {}, sig}};
    const auto r = e2e::run(o);
    EXPECT_EQ(r.signal, sig) << r.describe();
    EXPECT_EQ(r.out, d.screen + columns_text + " COLUMNS=");
    EXPECT_EQ(r.file("fort.7"), d.log + columns_text);
    EXPECT_EQ(r.file("fort.49"), d.save);
    EXPECT_EQ(r.file("a.fits"), small_image());
  }
}

// colplot stopped at "COLUMNS_ORDINATE=": "fort.7" (the dialogue before
// its log opens), "COLPLOT.LOG" and "fort.49" hold what a run that met the
// end of input there holds, less the fatal message itself.
TEST(DialogueFiles, ColplotKeepsEveryAnswerWhenStoppedAtAPrompt) {
  E2E_REQUIRE("colplot");
  const colplot_e2e::Files data = {{"d.txt", "h\n1 2\n3 4\n"}};
  const std::string typed = "1\nd.txt\n1\n1\n";
  const e2e::RunResult ended = colplot_e2e::colplot(data, typed);
  ASSERT_TRUE(ended.exited_with(1)) << ended.describe();
  const std::string fatal = " FATAL ERROR:  END OF INPUT\n";
  std::string log = ended.file("COLPLOT.LOG");
  ASSERT_TRUE(log.ends_with(fatal)) << log;
  log.resize(log.size() - fatal.size());
  // The dialogue as the user gave it, in its layout.
  const std::string& question = colplot_e2e::ordinate_question;
  EXPECT_TRUE(log.ends_with(" COLUMNS_ABSCISSA=1\n" + question.substr(0, question.find('\n') + 1)))
      << log;
  EXPECT_EQ(ended.file("fort.49"),
            " CHOICE=1\n FILE=d.txt\n LINES_HEADER_1=1\n COLUMNS_ABSCISSA=1\n");
  EXPECT_TRUE(ended.file("fort.7").ends_with(" CHOICE=1\n"));

  for (const int sig : stopping_signals) {
    SCOPED_TRACE(sig);
    e2e::RunOptions o;
    o.program = "colplot";
    o.files = data;
    o.input = typed;
    o.script = {e2e::Step{"COLUMNS_ORDINATE=", "", std::chrono::milliseconds(10000), {}, sig}};
    const auto r = e2e::run(o);
    EXPECT_EQ(r.signal, sig) << r.describe();
    EXPECT_EQ(r.file("COLPLOT.LOG"), log);
    EXPECT_EQ(r.file("fort.49"), ended.file("fort.49"));
    EXPECT_EQ(r.file("fort.7"), ended.file("fort.7"));
  }
}

// colplot's ordinate list of 40 columns written in 81 characters: cut at
// 80 it would ask for column 1 where 13 was typed.  It is refused, nothing
// of it recorded, and the question comes again.
TEST(DialogueFiles, ColplotRefusesAColumnListLongerThanAnAnswer) {
  E2E_REQUIRE("colplot");
  std::string row;
  for (int c = 1; c <= 13; ++c) row += std::to_string(c) + " ";
  std::string list = " ";
  for (int k = 0; k < 39; ++k) list += "2 ";
  list += "13";
  ASSERT_EQ(list.size(), 81u);
  const e2e::RunResult r = colplot_e2e::colplot({{"d.txt", "h\n" + row + "\n" + row + "\n"}},
                                                "1\nd.txt\n1\n1\n" + list + "\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  const std::string refusal = " ERROR:  A NUMERIC ANSWER CANNOT BE LONGER THAN 80 CHARACTERS\n";
  EXPECT_TRUE(r.out.ends_with(" COLUMNS_ORDINATE=" + refusal + colplot_e2e::ordinate_question +
                              "\n FATAL ERROR:  END OF INPUT\n"))
      << r.out;
  EXPECT_NE(r.file("COLPLOT.LOG").find(refusal), std::string::npos);
  EXPECT_TRUE(r.file("fort.49").ends_with(" COLUMNS_ABSCISSA=1\n")) << r.file("fort.49");
}

// A run fed `bytes` copies of a NUL on standard input through a pipe, with
// no line end: its exit status, what it printed and its peak memory.
struct Fed {
  int status = -1;
  std::string out;
  long peak_kib = 0;
};

Fed feed_nuls(const std::string& program, std::int64_t bytes) {
  Fed fed;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("dialogue-files-" + std::to_string(::getpid()) + "-" + program);
  std::filesystem::create_directories(folder);
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return fed;
  const std::string path = e2e::program_path(program);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The output is read by a second child so that neither pipe can stall.
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(in[1]);
    const std::string kept = (folder / "stdout").string();
    FILE* f = std::fopen(kept.c_str(), "wb");
    char buffer[4096];
    for (ssize_t k; (k = ::read(out[0], buffer, sizeof buffer)) > 0;)
      std::fwrite(buffer, 1, static_cast<std::size_t>(k), f);
    std::fclose(f);
    ::_exit(0);
  }
  ::close(out[0]);
  const std::string zeros(1 << 20, '\0');
  for (std::int64_t sent = 0; sent < bytes;) {
    const ssize_t k = ::write(in[1], zeros.data(),
                              static_cast<std::size_t>(std::min<std::int64_t>(
                                  static_cast<std::int64_t>(zeros.size()), bytes - sent)));
    if (k <= 0) break;
    sent += k;
  }
  ::close(in[1]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  int ignored = 0;
  ::waitpid(reader, &ignored, 0);
  fed.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  fed.peak_kib = usage.ru_maxrss;
  std::ifstream kept(folder / "stdout", std::ios::binary);
  fed.out.assign(std::istreambuf_iterator<char>(kept), {});
  std::filesystem::remove_all(folder);
  return fed;
}

// 300 MB of NUL bytes (a FITS file sent to standard input by mistake): the
// first question refuses the line, the end of input then stops the run,
// and the programs never held more of the line than an answer can use.
TEST(DialogueFiles, ALineWithoutEndIsNeverHeldInMemory) {
  for (const std::string program : {"fitstool", "colplot"}) {
    SCOPED_TRACE(program);
    E2E_REQUIRE(program);
    const Fed fed = feed_nuls(program, std::int64_t{300} << 20);
    EXPECT_EQ(fed.status, 1);
    EXPECT_NE(fed.out.find("= ERROR:  AN ANSWER CANNOT HOLD A NUL CHARACTER\n"), std::string::npos)
        << e2e::visible(fed.out);
    EXPECT_TRUE(fed.out.ends_with(" FATAL ERROR:  END OF INPUT\n")) << e2e::visible(fed.out);
    EXPECT_LT(fed.peak_kib, 128 * 1024);
  }
}

}  // namespace
