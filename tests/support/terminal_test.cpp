#include "support/terminal.hpp"

#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace term = support::terminal;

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
