#include "support/terminal.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/messages.hpp"
#include "support/stop.hpp"
#include "tests/support/fake_tty.hpp"
#include "tests/support/test_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace term = support::terminal;

// The peak resident memory of this process so far.
long peak_memory_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Bytes as text for failure messages: a carriage return shown as \r.
std::string shown(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) out += c == '\r' ? std::string("\\r") : std::string(1, c);
  return out;
}

class Terminal : public ::testing::Test {
 protected:
  void TearDown() override { term::use_real(); }
};

TEST_F(Terminal, LinesAndBytesShareOneBuffer) {
  term::use_memory("ab\ncd\r\n\nlast");
  EXPECT_EQ(term::read_byte(), 'a');
  EXPECT_EQ(term::read_line(), "b");
  EXPECT_EQ(term::read_line(), "cd");  // a carriage return before the line feed is dropped
  EXPECT_EQ(term::read_byte(), '\n');
  EXPECT_EQ(term::read_line(), "last");
  // End of input stays the end: no read ever waits or spins after it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(term::read_line().has_value());
    EXPECT_EQ(term::read_byte(), -1);
  }
}

TEST_F(Terminal, OutputKeepsProgramOrder) {
  term::use_memory("");
  term::write("x");
  term::write_raw_byte(7);
  term::write_line("y");
  term::write_raw_byte(0xFF);
  EXPECT_EQ(term::take_output(), "x\ay\n\xFF");
  EXPECT_EQ(term::take_output(), "");
  EXPECT_FALSE(term::input_is_tty());
}

// The real standard input and output, replaced by pipes for the test.
class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_in_ = ::dup(0);
    saved_out_ = ::dup(1);
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    in_write_ = in[1];
    out_read_ = out[0];
    ::fcntl(out_read_, F_SETFL, O_NONBLOCK);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]);
    ::close(out[1]);
    term::use_real();
  }
  void TearDown() override {
    term::flush();
    ::dup2(saved_in_, 0);
    ::dup2(saved_out_, 1);
    ::close(saved_in_);
    ::close(saved_out_);
    if (in_write_ >= 0) ::close(in_write_);
    ::close(out_read_);
    term::use_real();
  }
  void type(const std::string& s) {
    ASSERT_EQ(::write(in_write_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void end_input() {
    ::close(in_write_);
    in_write_ = -1;
  }
  std::string written() {
    std::string s;
    char buf[4096];
    ssize_t k;
    while ((k = ::read(out_read_, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(k));
    return s;
  }

  int saved_in_ = -1, saved_out_ = -1, in_write_ = -1, out_read_ = -1;
};

TEST_F(RealTerminal, OutputIsFlushedBeforeEveryRead) {
  term::write(" ITEST=");
  EXPECT_EQ(written(), "");  // still buffered
  type("3\nxy");
  EXPECT_EQ(term::read_line(), "3");
  EXPECT_EQ(written(), " ITEST=");
  term::write("more");
  EXPECT_EQ(term::read_byte(), 'x');
  EXPECT_EQ(written(), "more");
  term::write("a");
  term::write_raw_byte(27);
  EXPECT_EQ(written(), "a\x1b");
  end_input();
  EXPECT_EQ(term::read_line(), "y");
  EXPECT_FALSE(term::read_line().has_value());
  EXPECT_EQ(term::read_byte(), -1);
  EXPECT_FALSE(term::input_is_tty());
}

TEST_F(RealTerminal, WritingToAClosedPipeIsIgnored) {
  const int working = ::dup(1);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);  // nobody reads
  ::dup2(p[1], 1);
  ::close(p[1]);
  void (*old)(int) = ::signal(SIGPIPE, SIG_IGN);
  term::write_line("into the void");
  term::flush();
  term::write_raw_byte('x');
  ::signal(SIGPIPE, old);
  // The lost bytes are dropped, not kept for later: output to a working
  // standard output goes on with what is written next.
  ::dup2(working, 1);
  ::close(working);
  term::write_line("after");
  term::flush();
  EXPECT_EQ(written(), "after\n");
}

}  // namespace

namespace {

// --- the byte source: however the bytes arrive, the same lines and keys ---

// A source that serves `bytes` in the given chunk sizes (cycled), with an
// EINTR or EAGAIN before every chunk where asked.
struct ChunkedSource {
  std::string bytes;
  std::vector<std::size_t> chunks;
  int interrupt_errno = 0;
  std::size_t at = 0;
  std::size_t next = 0;
  bool interrupted = false;
  int calls = 0;

  ssize_t operator()(char* buffer, std::size_t size) {
    ++calls;
    if (interrupt_errno != 0 && !interrupted && at < bytes.size()) {
      interrupted = true;
      errno = interrupt_errno;
      return -1;
    }
    interrupted = false;
    const std::size_t n =
        std::min({chunks[next++ % chunks.size()], size, bytes.size() - at});
    bytes.copy(buffer, n, at);
    at += n;
    return static_cast<ssize_t>(n);
  }
};

// Lines read with "l", keys with "k", until the end of input.
std::vector<std::string> read_all(const std::string& plan) {
  std::vector<std::string> got;
  for (std::size_t i = 0;; ++i) {
    if (plan[i % plan.size()] == 'k') {
      const int key = term::read_byte();
      got.push_back(key < 0 ? "<end>" : std::string(1, static_cast<char>(key)));
      if (key < 0) break;
    } else {
      const auto line = term::read_line();
      got.push_back(line ? "[" + *line + "]" : "<end>");
      if (!line) break;
    }
  }
  return got;
}

TEST_F(Terminal, ByteSourceChunkingNeverChangesWhatIsRead) {
  const std::string input = "ab\r\nq\n\r\nxyz\rw\n\nlast\r";
  for (const std::string plan : {"l", "kl", "klll", "kk"}) {
    term::use_memory(input);
    const auto whole = read_all(plan);
    for (const std::vector<std::size_t>& chunks :
         std::vector<std::vector<std::size_t>>{{1}, {2}, {3}, {1, 4}, {4096}, {5, 1, 2}}) {
      for (const int interruption : {0, EINTR, EAGAIN}) {
        ChunkedSource source{input, chunks, interruption};
        term::use_byte_source(std::ref(source));
        EXPECT_EQ(read_all(plan), whole) << plan << " chunk " << chunks[0] << " " << interruption;
        EXPECT_EQ(term::read_byte(), -1);  // the end stays the end
      }
    }
  }
}

TEST_F(Terminal, CarriageReturnAndLineFeedSplitAcrossReads) {
  ChunkedSource source{"ab\r\ncd\r\n", {3, 1, 4}};
  term::use_byte_source(std::ref(source));
  EXPECT_EQ(term::read_line(), "ab");
  EXPECT_EQ(term::read_line(), "cd");
  EXPECT_FALSE(term::read_line().has_value());
  const int calls = source.calls;
  EXPECT_FALSE(term::read_line().has_value());
  EXPECT_EQ(source.calls, calls);  // sticky: the source is not asked again
}

TEST_F(Terminal, ByteSourceErrorIsTheEndOfInput) {
  term::use_byte_source([](char*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(term::read_byte(), -1);
  EXPECT_FALSE(term::read_line().has_value());
  term::write_line("collected");
  EXPECT_EQ(term::take_output(), "collected\n");
}

// A reader keeps only the characters it asks for: the rest of the line is
// read and dropped as it comes, and whether anything was dropped is told.
// A carriage return before the line feed is never part of the line.
TEST_F(Terminal, ALineKeepsOnlyTheCharactersAskedFor) {
  struct Case {
    std::string line;
    std::string kept;
    bool cut;
  };
  const Case cases[] = {
      {"abcd", "abcd", false},   {"abcd\r", "abcd", false},  {"abcde", "abcd", true},
      {"abcde\r", "abcd", true}, {"abc\r", "abc", false},    {"", "", false},
      {"\r", "", false},         {"abcd\r\r", "abcd", true},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      ChunkedSource source{c.line + "\nz", {chunk}};
      term::use_byte_source(std::ref(source));
      bool cut = !c.cut;
      EXPECT_EQ(term::read_line(4, &cut), c.kept) << shown(c.line) << " " << chunk;
      EXPECT_EQ(cut, c.cut) << shown(c.line) << " " << chunk;
      EXPECT_EQ(term::read_byte(), 'z');  // the next byte after the line feed
    }
  }
  // A last line without its line feed is cut the same way.
  term::use_memory("abcdefg");
  bool cut = false;
  EXPECT_EQ(term::read_line(3, &cut), "abc");
  EXPECT_TRUE(cut);
  EXPECT_FALSE(term::read_line(3, &cut).has_value());
}

// A line without end (a binary file sent to standard input by mistake)
// never takes more memory than the characters kept.
TEST_F(Terminal, ALineWithoutEndTakesNoMoreMemoryThanItKeeps) {
  constexpr std::size_t nul_bytes = std::size_t{256} << 20;
  const std::string tail = "\n5\n";
  std::size_t served = 0;
  term::use_byte_source([&](char* buffer, std::size_t size) -> ssize_t {
    if (served >= nul_bytes + tail.size()) return 0;
    std::size_t n = 0;
    if (served < nul_bytes) {
      n = std::min(size, nul_bytes - served);
      std::fill_n(buffer, n, '\0');
    } else {
      n = std::min(size, nul_bytes + tail.size() - served);
      std::copy_n(tail.data() + (served - nul_bytes), n, buffer);
    }
    served += n;
    return static_cast<ssize_t>(n);
  });
  const long before = peak_memory_kib();
  bool cut = false;
  EXPECT_EQ(term::read_line(80, &cut), std::string(80, '\0'));
  EXPECT_TRUE(cut);
  EXPECT_LT(peak_memory_kib() - before, 32 * 1024);
  EXPECT_EQ(term::read_line(80, &cut), "5");
  EXPECT_FALSE(cut);
  EXPECT_FALSE(term::read_line().has_value());
}

// --- raw mode through the terminal control --------------------------------

class RawMode : public support_testing::WorkingFolder {};

TEST_F(RawMode, SetAndRestored) {
  support_testing::FakeTty tty;
  ASSERT_TRUE(term::enter_raw_mode());
  EXPECT_TRUE(tty.raw());
  EXPECT_TRUE(term::raw_mode_on());
  EXPECT_TRUE(term::enter_raw_mode());  // again: the kept attributes stay the first
  term::leave_raw_mode();
  EXPECT_TRUE(tty.as_found());
  EXPECT_FALSE(term::raw_mode_on());
}

TEST_F(RawMode, EveryStopRestoresIt) {
  support_testing::FakeTty tty;
  ASSERT_TRUE(term::enter_raw_mode());
  term::use_memory("");
  EXPECT_FALSE(term::read_line().has_value());
  EXPECT_THROW(support::end_of_input(), support::StopRequested);
  EXPECT_TRUE(tty.as_found());
  EXPECT_FALSE(term::raw_mode_on());
  // Set again after a stop, it is restored by the next one too.
  ASSERT_TRUE(term::enter_raw_mode());
  EXPECT_THROW(support::stop_program(support::exit_normal), support::StopRequested);
  EXPECT_TRUE(tty.as_found());
}

TEST_F(RawMode, NotSetWhereItCannotBe) {
  support_testing::FakeTty tty;
  tty.fail_set = true;  // a set that fails: nothing applied, nothing to restore
  EXPECT_FALSE(term::enter_raw_mode());
  EXPECT_FALSE(term::raw_mode_on());
  EXPECT_EQ(tty.sets, 1);
  EXPECT_THROW(support::stop_program(support::exit_normal), support::StopRequested);
  EXPECT_EQ(tty.sets, 1);  // the stop applies no attributes
  EXPECT_TRUE(tty.as_found());

  tty.fail_set = false;
  tty.fail_get = true;  // attributes that could not be read are never applied
  EXPECT_FALSE(term::enter_raw_mode());
  EXPECT_EQ(tty.sets, 1);
  tty.fail_get = false;
  tty.tty = false;
  EXPECT_FALSE(term::enter_raw_mode());
  EXPECT_EQ(tty.gets, 2);  // not asked once input is no terminal
}

TEST_F(RawMode, SignalRestoreLeavesNothingForTheStop) {
  support_testing::FakeTty tty;
  ASSERT_TRUE(term::enter_raw_mode());
  term::leave_raw_mode_in_signal();
  EXPECT_TRUE(tty.as_found());
  const int sets = tty.sets;
  EXPECT_THROW(support::stop_program(support::exit_normal), support::StopRequested);
  EXPECT_EQ(tty.sets, sets);
}

// --- reads that a noted signal ends ---------------------------------------

class Interruptions : public support_testing::WorkingFolder {
 protected:
  void SetUp() override {
    support_testing::WorkingFolder::SetUp();
    support::register_cleanup([this] { ++cleanups_run_; });
  }
  int cleanups_run_ = 0;
};

// A signal noted while the reader waits (its source interrupted): the read
// ends the program, saying which signal, and the clean-ups run.
TEST_F(Interruptions, ANotedSignalEndsTheNextWait) {
  int calls = 0;
  term::use_byte_source([&](char* buffer, std::size_t) -> ssize_t {
    if (++calls == 1) {
      buffer[0] = 'a';
      buffer[1] = '\n';
      return 2;
    }
    term::note_interruption(SIGTERM);
    term::note_interruption(SIGINT);  // the first one noted is told
    errno = EINTR;
    return -1;
  });
  EXPECT_EQ(term::read_line(), "a");
  EXPECT_EQ(term::interruption(), 0);
  try {
    (void)term::read_byte();
    ADD_FAILURE() << "the read went on";
  } catch (const support::StopRequested& stop) {
    EXPECT_EQ(stop.status, support::exit_fatal);
  }
  EXPECT_EQ(term::interruption(), SIGTERM);
  EXPECT_EQ(term::take_output(), " FATAL ERROR:  Interrupted by SIGTERM\n");
  EXPECT_EQ(cleanups_run_, 1);
  EXPECT_EQ(calls, 2);
}

// Noted before a read: the read ends the program before it takes a byte,
// and the waits of the stop's clean-ups wait for nothing.
TEST_F(Interruptions, ANotedSignalEndsBeforeAnyByteIsTaken) {
  int calls = 0;
  term::use_byte_source([&](char* buffer, std::size_t) -> ssize_t {
    ++calls;
    buffer[0] = 'x';
    buffer[1] = '\n';
    return 2;
  });
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int waited = -2;
  std::chrono::steady_clock::duration took{};
  support::register_cleanup([&] {
    pollfd p{fds[0], POLLIN, 0};
    const auto start = std::chrono::steady_clock::now();
    waited = term::wait_ready(&p, 1, 5000);  // nothing will come
    took = std::chrono::steady_clock::now() - start;
  });
  term::note_interruption(SIGHUP);
  EXPECT_THROW((void)term::read_line(), support::StopRequested);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(waited, 0);
  EXPECT_LT(took, std::chrono::seconds(1)) << "a wait after the signal was begun";
  EXPECT_EQ(cleanups_run_, 1);
  EXPECT_EQ(term::take_output(), " FATAL ERROR:  Interrupted by SIGHUP\n");
  ::close(fds[0]);
  ::close(fds[1]);
}

// The real standard input (a pipe that stays empty): a signal whose handler
// notes it interrupts the wait under way.  (Were it missed, a line written
// after two seconds ends the wait and the test fails instead of hanging.)
TEST_F(Interruptions, ASignalEndsAWaitOnTheRealInput) {
  const int saved_in = ::dup(0), saved_out = ::dup(1);
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::dup2(in[0], 0);
  ::dup2(out[1], 1);
  term::use_real();
  struct sigaction note {}, before {};
  note.sa_handler = [](int) { term::note_interruption(SIGINT); };
  sigemptyset(&note.sa_mask);
  ::sigaction(SIGUSR1, &note, &before);
  const pthread_t reader = ::pthread_self();
  std::atomic<bool> done{false};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::pthread_kill(reader, SIGUSR1);
    for (int i = 0; i < 200 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) (void)!::write(in[1], "late\n", 5);
  });
  bool stopped = false;
  try {
    (void)term::read_line();
  } catch (const support::StopRequested& stop) {
    stopped = stop.status == support::exit_fatal;
  }
  done = true;
  other.join();
  ::sigaction(SIGUSR1, &before, nullptr);
  term::flush();
  std::string shown(256, '\0');
  const ssize_t k = ::read(out[0], shown.data(), shown.size());
  shown.resize(k > 0 ? static_cast<std::size_t>(k) : 0);
  ::dup2(saved_in, 0);
  ::dup2(saved_out, 1);
  for (const int fd : {saved_in, saved_out, in[0], in[1], out[0], out[1]}) ::close(fd);
  term::use_memory("");
  EXPECT_TRUE(stopped);
  EXPECT_EQ(shown, " FATAL ERROR:  Interrupted by SIGINT\n");
  EXPECT_EQ(cleanups_run_, 1);
}

}  // namespace
