// A stand-in for the image display, for the end-to-end tests.
//
//   display_standin [--never-read | --close-after BYTES] [SCRIPT]
//
// Run in the folder that is the program's HOME: it makes the pipe pair
// .imt1i (replies) and .imt1o (commands) there, holds both open from its
// start as a display does, prints "ready" and then reads packets until
// SIGTERM or SIGINT.  Every packet is checked: the checksum, a kind the
// link sends, the body length of that kind, the WCS, lookup-table and
// graphics texts in their columns, pixel rows inside the frame of the
// configuration sent and levels 0-200.  It keeps the frame buffer, the
// texts, the colour tables and the graphics commands.
//
// Each cursor request is answered by the next line of SCRIPT:
//   key K FX FY   the key K (one character, or an octal escape such as
//                 \015) at frame column FX and row FY, in the reply's columns
//   raw TEXT      TEXT and a line feed, as they stand
//   close         close the reply pipe (the display has gone)
//   after FILE LINE   once the file FILE exists (a test makes it when the
//                 program has told the user what to do), LINE
// When the script is used up the reply pipe is closed.
//
// A display that misbehaves: --never-read holds both pipes open and reads
// nothing (a display stopped or busy); --close-after BYTES closes both its
// pipes once it has read that many bytes (a display closed during a load).
//
// When stopped it writes "display.record" (one line per packet, a lookup
// table with a further line per component, then one
// line per fault found, "FAULT: ...", then "faults: N") and
// "display.frame.pgm" (the frame buffer, row 0 first), and exits 0.
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/display/packet_stream.hpp"

namespace {

using display_testing::Packet;

volatile std::sig_atomic_t stop_requested = 0;
void on_stop(int) { stop_requested = 1; }

struct FrameSize {
  int width, height;
};
constexpr FrameSize frame_sizes[13] = {{512, 512},   {800, 800},   {1024, 1024}, {1600, 1600},
                                       {2048, 2048}, {4096, 4096}, {4096, 1024}, {1024, 4096},
                                       {1144, 880},  {1144, 764},  {128, 128},   {256, 256},
                                       {90, 90}};

std::string visible(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\0') {
      out += "\\0";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// A number in a fixed field: blanks around, nothing else.
bool numeric(std::string_view field, double* value = nullptr) {
  const std::string s(field);
  const char* begin = s.c_str();
  while (*begin == ' ') ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  if (value) *value = v;
  return true;
}

class Display {
 public:
  Display(std::vector<std::string> script, bool never_read, long close_after)
      : script_(std::move(script)), never_read_(never_read), close_after_(close_after) {}

  bool open_pipes() {
    for (const char* name : {".imt1i", ".imt1o"}) {
      if (::mkfifo(name, 0600) != 0 && errno != EEXIST) {
        std::perror(name);
        return false;
      }
    }
    commands_ = ::open(".imt1o", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A writer of our own keeps the command pipe from reporting end of
    // file while the program is between openings.
    keep_open_ = ::open(".imt1o", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    replies_ = ::open(".imt1i", O_RDWR | O_CLOEXEC);
    if (commands_ < 0 || keep_open_ < 0 || replies_ < 0) {
      std::perror("display_standin: opening the pipes");
      return false;
    }
    return true;
  }

  void run() {
    while (!stop_requested && never_read_) ::poll(nullptr, 0, 50);
    while (!stop_requested) {
      if (commands_ < 0) {
        ::poll(nullptr, 0, 50);
        continue;
      }
      pollfd p{commands_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 50);
      if (ready > 0) drain();
    }
    drain();
  }

  void finish() {
    std::ofstream record("display.record", std::ios::binary);
    for (const std::string& line : lines_) record << line << '\n';
    if (!pending_.empty()) fault("an unfinished packet of " + std::to_string(pending_.size()) + " bytes at the end");
    for (const std::string& f : faults_) record << "FAULT: " << f << '\n';
    record << "faults: " << faults_.size() << '\n';
    std::ofstream frame("display.frame.pgm", std::ios::binary);
    frame << "P5\n" << size_.width << ' ' << size_.height << "\n255\n";
    frame.write(reinterpret_cast<const char*>(frame_.data()), static_cast<std::streamsize>(frame_.size()));
  }

 private:
  void drain() {
    char buf[65536];
    while (commands_ >= 0) {
      const ssize_t k = ::read(commands_, buf, sizeof buf);
      if (k > 0) {
        pending_.append(buf, static_cast<std::size_t>(k));
        read_bytes_ += k;
        if (close_after_ > 0 && read_bytes_ >= close_after_) {
          // The display goes: no reader is left on the command pipe.
          ::close(commands_);
          ::close(replies_);
          commands_ = replies_ = -1;
          line("closed after " + std::to_string(read_bytes_) + " bytes");
          pending_.clear();
          return;
        }
        continue;
      }
      if (k < 0 && errno == EINTR) continue;
      break;
    }
    for (const Packet& p : display_testing::split_packets(pending_)) take(p);
    std::int16_t thingct = 0;
    if (pending_.size() >= 16) std::memcpy(&thingct, pending_.data() + 2, 2);
    if (thingct > 0) {
      fault("a header with a positive thingct: the rest of the stream is not read");
      pending_.clear();
    }
  }

  void fault(const std::string& what) { faults_.push_back("packet " + std::to_string(count_) + ": " + what); }
  void line(const std::string& text) { lines_.push_back(text); }

  void expect_length(const Packet& p, int thingct) {
    if (p.thingct() != thingct) {
      fault("thingct " + std::to_string(p.thingct()) + ", expected " + std::to_string(thingct));
    }
  }

  void take(const Packet& p) {
    ++count_;
    if (display_testing::word_sum(p.header) != 0xFFFF) fault("checksum does not hold");
    const std::uint16_t tid = p.tid();
    const std::uint16_t sub = p.subunit();
    if (tid == 0x0100 && sub == 12) {
      expect_length(p, -3);
      if (p.x() != 0x8000 || p.y() != 0 || p.z() != 0 || p.t() != 3) fault("frame select words");
      line("frame select");
    } else if (tid == 0x0100 && sub == 2) {
      expect_length(p, -3);
      line("colour table " + std::to_string(p.z()));
    } else if (tid == 0x4000 && sub == 17) {
      wcs(p);
    } else if (tid == 0x4000 && sub == 2) {
      lookup_table(p);
    } else if (tid >= 0x2200 && tid <= 0x220C && sub == 5) {
      expect_length(p, -1);
      set_configuration(tid - 0x21FF);
      std::fill(frame_.begin(), frame_.end(), std::uint8_t{0});
      line("erase frame, configuration " + std::to_string(tid - 0x21FF));
    } else if (tid == 0x7200 && sub == 1) {
      pixels(p);
    } else if (tid == 0x8000 && sub == 0x8010) {
      expect_length(p, -160);
      cursor();
    } else if (tid == 0x4000 && sub == 13) {
      graphics(p);
    } else {
      fault("unknown kind: tid " + std::to_string(tid) + ", subunit " + std::to_string(sub));
    }
  }

  void set_configuration(int c) {
    if (c < 1 || c > 13) {
      fault("configuration " + std::to_string(c) + " outside 1-13");
      return;
    }
    if (c == configuration_) return;
    configuration_ = c;
    size_ = frame_sizes[c - 1];
    frame_.assign(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height), 0);
  }

  void wcs(const Packet& p) {
    set_configuration(p.t() + 1);
    const std::string& b = p.body;
    const std::size_t lf = b.find('\n');
    if (b.size() < 3 || lf == std::string::npos || b.compare(b.size() - 2, 2, std::string("\n\0", 2)) != 0) {
      fault("WCS text not a name line and a value line: " + visible(b));
      line("wcs " + visible(b));
      return;
    }
    const std::string values = b.substr(lf + 1, b.size() - lf - 3);
    if (lf == 9 && b.compare(0, 9, std::string(9, ' ')) == 0) {
      // The empty frame: free-form values.
      std::istringstream in(values);
      std::string token;
      int n = 0;
      while (in >> token) n += numeric(token) ? 1 : 100;
      if (n != 9 || b.size() != 51) fault("frame WCS text: " + visible(b));
    } else {
      // A named image: fixed columns.
      const bool ok = values.size() == 56 && values.compare(0, 13, "1. 0. 0. -1. ") == 0 &&
                      numeric(values.substr(13, 7)) && values[20] == ' ' &&
                      numeric(values.substr(21, 7)) && values[28] == ' ' &&
                      numeric(values.substr(29, 12)) && values[41] == ' ' &&
                      numeric(values.substr(42, 12)) && values.compare(54, 2, " 1") == 0;
      if (!ok) fault("image WCS text: " + visible(b));
      if (lf == 0) fault("WCS text without a name");
    }
    line("wcs " + visible(b));
  }

  // Recorded as one line per component: the 200 intensities times 255.
  void lookup_table(const Packet& p) {
    expect_length(p, -7239);
    const std::string& b = p.body;
    if (b.size() != 7239) {
      fault("lookup table of " + std::to_string(b.size()) + " bytes");
      line("lookup table");
      return;
    }
    line("lookup table");
    for (int s = 0; s < 3; ++s) {
      const std::string section = b.substr(static_cast<std::size_t>(s) * 2413, 2413);
      if (section.compare(0, 13, " 200 0 1.0000") != 0) fault("lookup table section head");
      std::string values = s == 0 ? "  red" : s == 1 ? "  green" : "  blue";
      for (int i = 0; i < 200; ++i) {
        const std::string entry = section.substr(13 + 12 * static_cast<std::size_t>(i), 12);
        double intensity = 0;
        char expected[8];
        std::snprintf(expected, sizeof expected, "%5.3f",
                      static_cast<double>(static_cast<float>(i) / 199.0f));
        if (entry[0] != ' ' || entry[6] != ' ' || entry.compare(1, 5, expected) != 0 ||
            !numeric(entry.substr(7, 5), &intensity) || intensity < 0 || intensity > 1) {
          fault("lookup table entry " + std::to_string(i) + ": " + visible(entry));
        }
        values += " " + std::to_string(static_cast<int>(intensity * 255.0 + 0.5));
      }
      line(values);
    }
  }

  void pixels(const Packet& p) {
    if (p.z() != 1 || p.t() != 0x00FF || !(p.y() & 0x8000) || !(p.x() & 0x8000)) fault("pixel header words");
    const int column = p.x() & 0x7FFF;
    const int row = p.y() & 0x7FFF;
    const auto length = static_cast<int>(p.body.size());
    for (const char c : p.body) {
      if (static_cast<unsigned char>(c) > 200) {
        fault("a level above 200");
        break;
      }
    }
    if (configuration_ == 0) {
      fault("pixels before the frame size is known");
      return;
    }
    const int w = size_.width, h = size_.height;
    if (p.x() == 0x8000 && length % w == 0 && length >= w) {
      const int rows = length / w;
      if (row + rows > h) {
        fault("pixel block rows " + std::to_string(row) + "+" + std::to_string(rows) + " outside the frame");
        return;
      }
      std::memcpy(frame_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w), p.body.data(), p.body.size());
      line("pixels rows " + std::to_string(row) + "-" + std::to_string(row + rows - 1));
      return;
    }
    if (column + length > w || row >= h || length == 0) {
      fault("pixel row at " + std::to_string(column) + ", " + std::to_string(row) + " of " +
            std::to_string(length) + " outside the frame");
      return;
    }
    std::memcpy(frame_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column),
                p.body.data(), p.body.size());
    line("pixels row " + std::to_string(row) + " columns " + std::to_string(column) + "-" +
         std::to_string(column + length - 1));
  }

  void graphics(const Packet& p) {
    const std::string& b = p.body;
    bool ok = b.size() >= 67 && (b.size() - 67) % 10 == 0;
    if (ok) {
      ok = numeric(b.substr(0, 2)) && b[2] == ' ' && numeric(b.substr(3, 4)) && b[7] == ' ' &&
           numeric(b.substr(8, 8)) && b[16] == ' ';
      for (std::size_t at = 17; ok && at + 10 <= b.size(); at += 10) {
        ok = numeric(b.substr(at, 9)) && b[at + 9] == ' ';
      }
    }
    if (!ok) fault("graphics text: " + visible(b));
    line("graphics " + visible(b));
  }

  void cursor() {
    std::string answer;
    if (next_ < script_.size()) answer = script_[next_++];
    std::istringstream in(answer);
    std::string verb;
    in >> verb;
    if (verb == "after") {
      std::string file;
      in >> file;
      while (!stop_requested && ::access(file.c_str(), F_OK) != 0) ::poll(nullptr, 0, 5);
      std::getline(in, answer);
      in = std::istringstream(answer);
      in >> verb;
    }
    if (replies_ < 0) {
      line("cursor: no reply pipe");
      return;
    }
    std::string reply;
    if (verb == "key") {
      std::string key;
      double fx = 0, fy = 0;
      in >> key >> fx >> fy;
      char head[32], tail[64];
      std::snprintf(head, sizeof head, "%10.3f %10.3f     ", fx, fy);
      std::snprintf(tail, sizeof tail, "%10.3f %10.3f %10.3f %10.3f", fx, fy, fx, fy);
      reply = std::string(head) + key + " " + tail + "\n";
    } else if (verb == "raw") {
      std::string text;
      std::getline(in, text);
      reply = (text.empty() ? text : text.substr(1)) + "\n";
    } else {
      ::close(replies_);
      replies_ = -1;
      line("cursor: reply pipe closed");
      return;
    }
    const ssize_t k = ::write(replies_, reply.data(), reply.size());
    if (k != static_cast<ssize_t>(reply.size())) fault("the cursor reply could not be written");
    line("cursor: " + visible(reply));
  }

  std::vector<std::string> script_;
  bool never_read_ = false;
  long close_after_ = 0;
  long read_bytes_ = 0;
  std::size_t next_ = 0;
  int commands_ = -1, keep_open_ = -1, replies_ = -1;
  std::string pending_;
  int count_ = 0;
  int configuration_ = 0;
  FrameSize size_{0, 0};
  std::vector<std::uint8_t> frame_;
  std::vector<std::string> lines_;
  std::vector<std::string> faults_;
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action{};
  action.sa_handler = on_stop;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);

  bool never_read = false;
  long close_after = 0;
  int a = 1;
  for (; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--never-read") {
      never_read = true;
    } else if (arg == "--close-after" && a + 1 < argc) {
      close_after = std::atol(argv[++a]);
    } else {
      break;
    }
  }
  std::vector<std::string> script;
  if (a < argc) {
    std::ifstream in(argv[a]);
    if (!in) {
      std::fprintf(stderr, "display_standin: cannot read %s\n", argv[a]);
      return 2;
    }
    for (std::string l; std::getline(in, l);) script.push_back(l);
  }
  Display display(std::move(script), never_read, close_after);
  if (!display.open_pipes()) return 2;
  std::puts("ready");
  std::fflush(stdout);
  display.run();
  display.finish();
  return 0;
}
