// The named pipes: which pair is taken, opening without a display, whole
// writes, one read, and failures on the standard error stream.
#include "display/pipes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/display/display_fixture.hpp"

namespace {

using display_testing::EnvironmentVariable;

std::uint8_t const* bytes_of(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The path of the FIFO behind an open descriptor.
std::string target_of(int fd) {
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
}

class Pipes : public display_testing::DisplayLink {
 protected:
  // Runs si_open_namedpipe with the standard error stream captured.
  std::int32_t open_capturing(std::string& err) {
    ::testing::internal::CaptureStderr();
    const std::int32_t status = display::si_open_namedpipe();
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }
  void make_fifo(const std::string& name) { ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0); }

  EnvironmentVariable indev_{"INDEV"}, outdev_{"OUTDEV"}, home_{"HOME"};
};

TEST_F(Pipes, TheEnvironmentPairIsTakenOnlyWhenBothNameFifos) {
  make_fifo("in.fifo");
  make_fifo("out.fifo");
  std::string err;

  indev_.set(path("in.fifo"));
  outdev_.set(path("out.fifo"));
  ASSERT_EQ(open_capturing(err), 0) << err;
  EXPECT_EQ(target_of(display::pipe_descriptors().reply), path("in.fifo"));
  EXPECT_EQ(target_of(display::pipe_descriptors().command), path("out.fifo"));

  outdev_.unset();  // only one of the two set: the home pair
  ASSERT_EQ(open_capturing(err), 0) << err;
  EXPECT_EQ(target_of(display::pipe_descriptors().reply), path(".imt1i"));

  make("regular", "");
  outdev_.set(path("regular"));  // a regular file is no pipe: the home pair
  ASSERT_EQ(open_capturing(err), 0) << err;
  EXPECT_EQ(target_of(display::pipe_descriptors().command), path(".imt1o"));
}

// HOME unset, or set to nothing, is no HOME.
TEST_F(Pipes, NoHomeFailsEvenWithTheEnvironmentPair) {
  make_fifo("in.fifo");
  make_fifo("out.fifo");
  indev_.set(path("in.fifo"));
  outdev_.set(path("out.fifo"));
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "HOME empty" : "HOME unset");
    if (empty) {
      home_.set("");
    } else {
      home_.unset();
    }
    std::string err;
    EXPECT_EQ(open_capturing(err), -1);
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), "(si_open_namedpipe_) can't find HOME\n");
    EXPECT_EQ(display::pipe_descriptors().reply, -1);
    EXPECT_EQ(display::pipe_descriptors().command, -1);
  }
}

TEST_F(Pipes, HalfAPairIsNoPair) {
  ASSERT_TRUE(std::filesystem::remove(path(".imt1o")));
  make("not-a-fifo", "");
  std::string err;
  // Only the reply FIFO in HOME: the pair in /usr/dev is tried (and is not
  // there on a test machine), never the home reply pipe with another.
  ASSERT_FALSE(std::filesystem::exists("/usr/dev/imt1o"));
  EXPECT_EQ(open_capturing(err), -1);
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "(si_open_namedpipe_) can't open named pipes\n");
  EXPECT_EQ(display::pipe_descriptors().reply, -1);
}

TEST_F(Pipes, OpeningNeverWaitsForADisplay) {
  // Nobody has either pipe open: both openings return at once.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(display::si_open_namedpipe(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The descriptors stay non-blocking: every wait is a poll with a limit.
  EXPECT_NE(::fcntl(display::pipe_descriptors().command, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(display::pipe_descriptors().reply, F_GETFL) & O_NONBLOCK, 0);

  // Writes nobody reads fail at once, and the read sees no writer.
  ::testing::internal::CaptureStderr();
  const std::string packet(16, 'x');
  EXPECT_EQ(display::si_write(std::span(bytes_of(packet), packet.size())), -1);
  // The link has failed: later writes fail at once, and say nothing.
  EXPECT_EQ(display::si_write(std::span(bytes_of(packet), packet.size())), -1);
  std::array<char, 64> reply{};
  reply[0] = 'z';
  std::int32_t count = 7;
  EXPECT_EQ(display::si_read(reply, count), -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("(si_write_) can't write\n"), 0u) << err;
  EXPECT_EQ(err.find("(si_write_) can't write\n", 1), std::string::npos) << err;
  EXPECT_NE(err.find("(si_read) can't read\nThe display closed the link\n"), std::string::npos) << err;
  EXPECT_EQ(count, 0);
  EXPECT_EQ(reply[0], '\0');
}

// A display that holds the pipes open and reads nothing: the write gives up
// after the wait limit with one report, every later write of the link fails
// at once and silently, and a new opening starts afresh.  A watchdog lets
// the display read should the write not give up, so the test cannot hang.
TEST_F(Pipes, AWriteTheDisplayNeverReadsGivesUpAfterTheWaitLimit) {
  listen();
  ASSERT_EQ(display::si_open_namedpipe(), 0);
  display::testing::set_wait_limit(std::chrono::milliseconds(1000));
  const std::string big(1 << 20, 'x');  // far more than a pipe holds
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) start_reading();
  });
  const std::int32_t status = display::si_write(std::span(bytes_of(big), big.size()));
  const auto took = std::chrono::steady_clock::now() - start;
  const std::int32_t again = display::si_write(std::span(bytes_of(big), 16));
  done = true;
  watchdog.join();
  const std::string err = ::testing::internal::GetCapturedStderr();
  display::testing::set_wait_limit(std::chrono::milliseconds(0));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(again, -1);
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_EQ(err, "(si_write_) can't write\nThe display read nothing for 1 s\n");

  // Opened again, the link writes afresh.
  ASSERT_EQ(display::si_open_namedpipe(), 0);
  if (took < std::chrono::seconds(5)) start_reading();  // else the watchdog did
  EXPECT_EQ(display::si_write(std::span(bytes_of(big), 16)), 0);
}

// A display busy for seconds (loading a large image) is waited for: with
// the default limit, a write it leaves unread for 7 s still goes through.
TEST_F(Pipes, ADisplayBusyForSecondsIsWaitedFor) {
  listen();
  ASSERT_EQ(display::si_open_namedpipe(), 0);
  const std::string big(1 << 20, 'x');
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::seconds(7));
    start_reading();
  });
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t status = display::si_write(std::span(bytes_of(big), big.size()));
  const auto took = std::chrono::steady_clock::now() - start;
  late.join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status, 0);
  EXPECT_GE(took, std::chrono::seconds(7));
}

TEST_F(Pipes, ARepeatedOpeningClosesThePreviousPair) {
  listen();
  ASSERT_EQ(display::si_open_namedpipe(), 0);
  const int before = open_descriptors();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(display::si_open_namedpipe(), 0);
  EXPECT_EQ(open_descriptors(), before);
  display::si_close_namedpipe();
  EXPECT_EQ(display::pipe_descriptors().reply, -1);
  EXPECT_EQ(display::pipe_descriptors().command, -1);
}

TEST_F(Pipes, PathsLongerThan128BytesWork) {
  const std::string deep = path(std::string(60, 'a') + "/" + std::string(60, 'b') + "/" +
                                std::string(60, 'c'));
  std::filesystem::create_directories(deep);
  ASSERT_GT(deep.size() + 7, 128u);
  ASSERT_EQ(::mkfifo((deep + "/.imt1i").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((deep + "/.imt1o").c_str(), 0600), 0);
  home_.set(deep);
  std::string err;
  ASSERT_EQ(open_capturing(err), 0) << err;
  EXPECT_EQ(target_of(display::pipe_descriptors().command), deep + "/.imt1o");
}

TEST_F(Pipes, WritesGoOnAfterPartialWrites) {
  open_display();
  std::string message(1000, ' ');
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('a' + i % 26);
  display::testing::set_write_cap(7);  // every write system call takes at most 7 bytes
  EXPECT_EQ(display::si_write(std::span(bytes_of(message), message.size())), 0);
  EXPECT_EQ(display::si_write({}), 0);  // nothing to write
  EXPECT_EQ(received(), message);
}

TEST_F(Pipes, OneReadTakesWhatHasArrived) {
  open_display();
  reply("first part");
  std::array<char, display::reply_capacity> buffer{};
  std::int32_t count = 0;
  ASSERT_EQ(display::si_read(buffer, count), 0);
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(count)), "first part");
  reply("second");
  ASSERT_EQ(display::si_read(buffer, count), 0);
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(count)), "second");

  hang_up();  // the display closes the reply pipe: end of file
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(display::si_read(buffer, count), -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "(si_read) can't read\nThe display closed the link\n");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(buffer[0], '\0');
}

void on_alarm(int) {}

TEST_F(Pipes, AReadInterruptedByASignalIsRetried) {
  open_display();
  struct sigaction action{};
  action.sa_handler = on_alarm;  // no SA_RESTART: the blocked read returns EINTR
  struct sigaction previous{};
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
  itimerval timer{};
  timer.it_value.tv_usec = 20000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  std::thread late_reply([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    reply("late");
  });
  std::array<char, 64> buffer{};
  std::int32_t count = 0;
  const std::int32_t status = display::si_read(buffer, count);
  late_reply.join();
  ::sigaction(SIGALRM, &previous, nullptr);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(count)), "late");
}

}  // namespace
