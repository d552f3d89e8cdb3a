// The display's side of the pipe pair for unit tests: makes $DIR/.imt1i and
// $DIR/.imt1o, reads everything the link writes on the command pipe (on a
// thread, so that large images never fill the pipe) and writes cursor
// replies.  Usable from any fixture; the link's own pipes are closed to
// collect what was written.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display/pipes.hpp"
#include "tests/display/packet_stream.hpp"

namespace display_testing {

class FakeDisplay {
 public:
  // Makes the pipe pair in `dir` (the HOME of the link).
  explicit FakeDisplay(const std::filesystem::path& dir) : dir_(dir) {
    EXPECT_EQ(::mkfifo(path(".imt1i").c_str(), 0600), 0);
    EXPECT_EQ(::mkfifo(path(".imt1o").c_str(), 0600), 0);
  }
  FakeDisplay(const FakeDisplay&) = delete;
  FakeDisplay& operator=(const FakeDisplay&) = delete;
  ~FakeDisplay() {
    display::si_close_namedpipe();
    finish_reading();
    if (reply_writer_ >= 0) ::close(reply_writer_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Step 1: the display's reader of the command pipe.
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

  // A cursor reply waiting in the reply pipe.
  void reply(const std::string& text) {
    ASSERT_EQ(::write(reply_writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The display closes its end of the reply pipe.
  void hang_up() {
    ::close(reply_writer_);
    reply_writer_ = -1;
  }

  // Every byte written so far; closes the link's pipes to collect them.
  std::string received() {
    display::si_close_namedpipe();
    finish_reading();
    return received_;
  }

  // The same as whole packets.
  std::vector<Packet> packets() {
    std::string bytes = received();
    std::vector<Packet> out = split_packets(bytes);
    EXPECT_TRUE(bytes.empty()) << bytes.size() << " bytes after the last whole packet";
    return out;
  }

 private:
  void finish_reading() {
    if (reader_.joinable()) reader_.join();
  }

  std::filesystem::path dir_;
  int command_reader_ = -1;
  int reply_writer_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string received_;
};

// A cursor reply in the display's columns: x, y (F10.3 in columns 1-10
// and 12-21), the key field from column 27 (a character, or an octal
// escape) and a blank, then values 3 and 4 and the frame column and row in
// fields of 10 columns each with one blank between.
inline std::string cursor_reply(float x, float y, const std::string& key, float v3, float v4,
                                float fx, float fy) {
  char head[32];
  std::snprintf(head, sizeof head, "%10.3f %10.3f     ", static_cast<double>(x),
                static_cast<double>(y));
  char tail[64];
  std::snprintf(tail, sizeof tail, "%10.3f %10.3f %10.3f %10.3f", static_cast<double>(v3),
                static_cast<double>(v4), static_cast<double>(fx), static_cast<double>(fy));
  return std::string(head) + key + " " + tail + "\n";
}

}  // namespace display_testing
