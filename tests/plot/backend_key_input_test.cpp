// Keys and crosshair reports from the shared reader of standard input (in
// memory here; the raw terminal itself is tested through a pseudo-terminal
// in the end-to-end suite).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/tek_driver.hpp"
#include "plot_fixture.hpp"
#include "support/signal_hold.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "tests/support/fake_tty.hpp"

namespace plot {
namespace {

class KeyInputTest : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    set_tek_byte_sink([this](unsigned char b) { sent.push_back(static_cast<char>(b)); });
  }
  void input(const std::string& s) { type(s); }
  void select_first(std::string_view letter, std::int32_t code) {
    plot_char_devices = {};
    plot_char_devices[0] = make_letter(letter);
    plot_chan.code = code;
  }
  std::string sent;
};

TEST_F(KeyInputTest, KeyboardGivesOneByteThenTheEndKey) {
  input("q\x1b");
  std::int32_t key = 0;
  keyboard(key);
  EXPECT_EQ(key, 'q');
  keyboard(key);
  EXPECT_EQ(key, 27);
  keyboard(key);
  EXPECT_EQ(key, end_key);
  keyboard(key);  // and again: never a spin on a live value
  EXPECT_EQ(key, end_key);
  EXPECT_FALSE(raw_mode_active());
}

TEST_F(KeyInputTest, KeysAndLinesShareOneReader) {
  input("kANSWER\nx");
  std::int32_t key = 0;
  keyboard(key);
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(support::terminal::read_line(), "ANSWER");
  keyboard(key);
  EXPECT_EQ(key, 'x');
}

TEST_F(KeyInputTest, RawModeIsNotSetWithoutATerminal) {
  input("");
  sys_keyset(1);
  EXPECT_FALSE(raw_mode_active());
  sys_keyset(0);
  EXPECT_FALSE(raw_mode_active());
  std::int32_t key = 0;
  sys_keyin(key);
  EXPECT_EQ(key, -1);
}

// On a terminal (in memory), raw mode is on exactly while keys are read and
// the terminal is as it was after every read: a key, the end of input, an
// incomplete crosshair report, a stop; a set that fails still reads.
TEST_F(KeyInputTest, RawModeOnlyWhileKeysAreReadAndAlwaysRestored) {
  support_testing::FakeTty tty;
  std::string raw_at_reads;
  std::string bytes = "q\x1b" "AB";
  support::terminal::use_byte_source([&](char* buffer, std::size_t) -> ssize_t {
    raw_at_reads += tty.raw() ? 'r' : '-';
    if (bytes.empty()) return 0;
    buffer[0] = bytes[0];
    bytes.erase(0, 1);
    return 1;
  });
  std::int32_t key = 0;
  keyboard(key);
  EXPECT_EQ(key, 'q');
  EXPECT_TRUE(tty.as_found());
  select_first("X", 10001);
  std::int32_t ix = 0, iy = 0;
  crosshair(ix, iy, key);  // ESC, A, B and then the end: incomplete
  EXPECT_EQ(key, end_key);
  EXPECT_TRUE(tty.as_found());
  keyboard(key);
  EXPECT_EQ(key, end_key);
  EXPECT_TRUE(tty.as_found());
  EXPECT_EQ(raw_at_reads, "rrrrr");
  EXPECT_FALSE(raw_mode_active());

  sys_keyset(1);  // left on by a caller: the stop restores it
  EXPECT_TRUE(tty.raw());
  EXPECT_THROW(support::stop_program(support::exit_normal), support::StopRequested);
  EXPECT_TRUE(tty.as_found());

  tty.fail_set = true;
  input("k");
  keyboard(key);
  EXPECT_EQ(key, 'k');
  EXPECT_FALSE(raw_mode_active());
  EXPECT_TRUE(tty.as_found());
}

// Each signal that asks the program to end, arriving while a key is read
// in raw mode: the terminal is given back before the signal takes its
// course (here the test's own handler, the disposition found before).
namespace ending {
support_testing::FakeTty* tty = nullptr;
volatile std::sig_atomic_t seen = 0;
volatile std::sig_atomic_t terminal_back = 0;
void record(int sig) {
  seen = sig;
  terminal_back = tty != nullptr && tty->as_found();
}
}  // namespace ending

TEST_F(KeyInputTest, EndingSignalsGiveTheTerminalBackFirst) {
  for (const int sig : support::ending_signals) {
    SCOPED_TRACE(sig);
    support_testing::FakeTty tty;
    ending::tty = &tty;
    ending::seen = 0;
    ending::terminal_back = 0;
    struct sigaction mine {}, before {};
    mine.sa_handler = ending::record;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(sig, &mine, &before), 0);
    bool raised = false;
    support::terminal::use_byte_source([&](char* buffer, std::size_t) -> ssize_t {
      if (raised) return 0;
      raised = true;
      EXPECT_TRUE(tty.raw());
      std::raise(sig);
      buffer[0] = 'k';
      return 1;
    });
    std::int32_t key = 0;
    keyboard(key);
    EXPECT_EQ(ending::seen, sig);
    EXPECT_EQ(ending::terminal_back, 1);
    EXPECT_EQ(key, 'k');
    EXPECT_TRUE(tty.as_found());
    struct sigaction now {};
    ::sigaction(sig, &before, &now);
    EXPECT_EQ(now.sa_handler, ending::record);  // the disposition found is back
    ending::tty = nullptr;
  }
}

// The handler's first bytes: a terminal that was started in graphics is
// taken out of them (an Xterm to its text window), straight to standard
// output; a terminal never started gets nothing.
TEST_F(KeyInputTest, EndingSignalsLeaveTheTerminalsGraphicsFirst) {
  struct Case {
    std::int32_t code;
    std::int32_t tekused;
    std::string leave;
  };
  const Case cases[] = {
      {10001, 1, "\x18\x1b\x03"}, {401, 1, "\x1f\x18"}, {20001, 1, "\x18"}, {10001, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    support_testing::FakeTty tty;
    ending::tty = &tty;
    struct sigaction mine {}, before {};
    mine.sa_handler = ending::record;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &before), 0);
    plot_chan.code = c.code;
    plot_tekused = c.tekused;
    bool raised = false;
    support::terminal::use_byte_source([&](char* buffer, std::size_t) -> ssize_t {
      if (raised) return 0;
      raised = true;
      std::raise(SIGTERM);
      buffer[0] = 'k';
      return 1;
    });
    ::testing::internal::CaptureStdout();
    std::int32_t key = 0;
    keyboard(key);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.leave);
    ::sigaction(SIGTERM, &before, nullptr);
    ending::tty = nullptr;
  }
}

TEST_F(KeyInputTest, CrosshairReportInItsOrder) {
  select_first("X", 10001);
  input(std::string("A\x21\x34\x2E\x31", 5));
  std::int32_t ix = -1, iy = -1, key = -2;
  crosshair(ix, iy, key);
  EXPECT_EQ(sent, "\x1b\x1a");
  EXPECT_EQ(key, 65);
  EXPECT_EQ(ix, 52);
  EXPECT_EQ(iy, 465);
}

TEST_F(KeyInputTest, CrosshairKeepsSevenBitsAndFiveBitAddresses) {
  select_first("X", 10001);
  input(std::string("\xe1\x7f\xff\x20\x40", 5));
  std::int32_t ix = 0, iy = 0, key = 0;
  crosshair(ix, iy, key);
  EXPECT_EQ(key, 0x61);
  EXPECT_EQ(ix, 32 * 31 + 31);
  EXPECT_EQ(iy, 0);
}

TEST_F(KeyInputTest, EndOfInputInsideAReportGivesTheEndKey) {
  for (const std::string& in : {std::string(), std::string("A"), std::string("A\x21\x34\x2e", 4)}) {
    select_first("X", 10001);
    input(in);
    std::int32_t ix = 7, iy = 7, key = 0;
    crosshair(ix, iy, key);
    EXPECT_EQ(key, end_key) << in.size();
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(iy, 0);
  }
}

TEST_F(KeyInputTest, MicrotermGetsItsTrailer) {
  select_first("G3", 301);
  input(std::string("A\x21\x34\x2E\x31", 5));
  std::int32_t ix = 0, iy = 0, key = 0;
  crosshair(ix, iy, key);
  EXPECT_EQ(sent, "\x1b\x1a\x1b*\x1d");
  EXPECT_EQ(terminal(), "  \n");
}

TEST_F(KeyInputTest, WhereOnATerminalInInches) {
  // With X first (class NOI) the terminal sends nothing after the report.
  select_first("X", 10001);
  input(std::string("A\x21\x34\x2E\x31", 5) + "next\n");
  float x = 0, y = 0;
  std::int32_t key = 0;
  where(x, y, key);
  EXPECT_EQ(key, 65);
  EXPECT_FLOAT_EQ(x, 52.5f / 136.4f);
  EXPECT_FLOAT_EQ(y, 465.5f / 136.4f);
  EXPECT_EQ(support::terminal::read_line(), "next");

  // With G first the line after the report is read and dropped.
  select_first("G", 1);
  input(std::string("B\x20\x20\x20\x20", 5) + "  12\nnext\n");
  where(x, y, key);
  EXPECT_EQ(key, 'B');
  EXPECT_FLOAT_EQ(x, 0.5f / 136.4f);
  EXPECT_EQ(support::terminal::read_line(), "next");

  // End of input: the end key, the position left alone.
  input("");
  x = 1.25f;
  y = 2.5f;
  where(x, y, key);
  EXPECT_EQ(key, end_key);
  EXPECT_EQ(x, 1.25f);
  EXPECT_EQ(y, 2.5f);
}

TEST_F(KeyInputTest, WhereOnDevicesWithoutACursor) {
  struct Case {
    std::int32_t code;
    std::int32_t key;
  };
  // 13 and -13 read the display's cursor (display_graphics_test.cpp); with
  // no display open they give the end key and leave the position alone.
  const Case cases[] = {{2, 0},         {8, end_key},   {-8, end_key},  {12, end_key},
                        {-12, end_key}, {13, end_key},  {-13, end_key}, {0, end_key},
                        {5, end_key}};
  for (const Case& c : cases) {
    input("zzz\n");
    plot_chan.code = c.code;
    float x = 3.0f, y = 4.0f;
    std::int32_t key = 99;
    where(x, y, key);
    EXPECT_EQ(key, c.key) << c.code;
    EXPECT_EQ(x, 3.0f) << c.code;
    EXPECT_EQ(y, 4.0f) << c.code;
    EXPECT_TRUE(sent.empty()) << c.code;
  }
}

TEST_F(KeyInputTest, DevicesEightReportTheLastDisplayCursor) {
  float x = 3.0f, y = 4.0f;
  display_cursor_inches(190, 95, 0.0f, x, y);  // no image: nothing read
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
  display_cursor_inches(190, 95, 2.0f, x, y);  // 95 display units an inch at scale 1
  EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FLOAT_EQ(y, 0.5f);
  for (const std::int32_t code : {8, -8}) {
    plot_chan.code = code;
    std::int32_t key = 0;
    x = y = 0.0f;
    where(x, y, key);
    EXPECT_EQ(key, end_key) << code;
    EXPECT_FLOAT_EQ(x, 190.0f / (47.90625f * 2.0f)) << code;
    EXPECT_FLOAT_EQ(y, 95.0f / (47.90625f * 2.0f)) << code;
  }
}

TEST_F(KeyInputTest, WhereOnDeviceThreeReadsALine) {
  plot_chan.code = 3;
  input("p\n\n");
  float x = 3.0f, y = 4.0f;
  std::int32_t key = 0;
  where(x, y, key);
  EXPECT_EQ(key, 'p');
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 7.5f);
  where(x, y, key);
  EXPECT_EQ(key, ' ');
  where(x, y, key);
  EXPECT_EQ(key, end_key);
}

}  // namespace
}  // namespace plot
