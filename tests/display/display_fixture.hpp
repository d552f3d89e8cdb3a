// The display tests' fixture: a dialogue session in a folder that is also
// HOME, holding the pipe pair $HOME/.imt1i and $HOME/.imt1o, with a reader
// that collects every byte the link writes and a writer for cursor replies.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display/cursor_and_graphics.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "tests/display/packet_stream.hpp"
#include "tests/support/test_session.hpp"

namespace display_testing {

// Sets an environment variable for the test and puts it back afterwards.
class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  ~EnvironmentVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
  void unset() { ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class DisplayLink : public support_testing::DialogueSession {
 protected:
  void SetUp() override {
    DialogueSession::SetUp();
    std::signal(SIGPIPE, SIG_IGN);  // as every program starts
    home_.set(dir_.string());
    indev_.unset();
    outdev_.unset();
    display::testing::reset_state();
    display::testing::reset_cursor_state();
    ASSERT_EQ(::mkfifo(path(".imt1i").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path(".imt1o").c_str(), 0600), 0);
  }

  void TearDown() override {
    display::si_close_namedpipe();
    finish_reading();
    if (reply_writer_ >= 0) ::close(reply_writer_);
    display::testing::set_write_cap(0);
    DialogueSession::TearDown();
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The display's side, step 1: its reader of the command pipe.
  void listen() {
    command_reader_ = ::open(path(".imt1o").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(command_reader_, 0);
  }

  // Step 2, once the link has opened the pipes: read everything it writes
  // from now on, and hold the reply pipe for cursor replies.
  void start_reading() {
    ::fcntl(command_reader_, F_SETFL, 0);
    reader_ = std::thread([this] {
      char buf[65536];
      for (;;) {
        const ssize_t k = ::read(command_reader_, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        const std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(k));
      }
      ::close(command_reader_);
    });
    reply_writer_ = ::open(path(".imt1i").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reply_writer_, 0);
  }

  // A display that has the pipes open and reads them.
  void open_display() {
    listen();
    ASSERT_EQ(display::si_open_namedpipe(), 0);
    start_reading();
  }

  // A cursor reply waiting in the reply pipe.
  void reply(const std::string& text) {
    ASSERT_EQ(::write(reply_writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The display closes its end of the reply pipe.
  void hang_up() {
    ::close(reply_writer_);
    reply_writer_ = -1;
  }

  // Every packet written so far; closes the link's pipes to collect them.
  std::vector<Packet> packets() {
    display::si_close_namedpipe();
    finish_reading();
    std::string bytes = received_;
    std::vector<Packet> out = split_packets(bytes);
    EXPECT_TRUE(bytes.empty()) << bytes.size() << " bytes after the last whole packet";
    return out;
  }

  std::string received() {
    display::si_close_namedpipe();
    finish_reading();
    return received_;
  }

 private:
  void finish_reading() {
    if (reader_.joinable()) reader_.join();
  }

  EnvironmentVariable home_{"HOME"}, indev_{"INDEV"}, outdev_{"OUTDEV"};
  int command_reader_ = -1;
  int reply_writer_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string received_;
};

// A cursor reply in the display's columns: x, y (F10.3 in columns 1-10
// and 12-21), the key field from column 27 (a character and a blank, or an
// octal escape) and a blank, then values 3 and 4 and the frame column and
// row in fields of 10 columns each with one blank between.
std::string cursor_reply(float x, float y, const std::string& key, float v3, float v4, float fx,
                         float fy);

}  // namespace display_testing
