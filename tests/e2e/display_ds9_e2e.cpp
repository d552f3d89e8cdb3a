// fitstool tests 4 and 2 (command S) against the real image display:
// SAOImage DS9 under its own Xvfb, reading the pipe pair in a folder that is
// the run's HOME; what it shows is read back through XPA, and keys are
// pressed on its window with xdotool.  DS9 ignores colour-table selects,
// lookup tables and graphics, so those are checked on the stand-in display
// only.
//
// Skipped (with the reason) when ds9, Xvfb, the XPA tools or xdotool are
// missing or cannot be started.  Every process started here is ended on every path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Env = std::vector<std::pair<std::string, std::string>>;

// The frame-buffer sizes fitstool offers at "FRAME_BUFFER=", in its order;
// DS9's own table differs, so it is given them through IMTOOLRC.
constexpr std::array<std::pair<int, int>, 13> frame_sizes = {{
    {512, 512}, {800, 800}, {1024, 1024}, {1600, 1600}, {2048, 2048}, {4096, 4096}, {4096, 1024},
    {1024, 4096}, {1144, 880}, {1144, 764}, {128, 128}, {256, 256}, {90, 90}}};

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Starts argv in a process group of its own, with `env` added to the
// environment, standard input from /dev/null and standard output into
// `out_fd` (standard error too, or into the log file `log` when given).
// `keep_fd` stays open in the child, which is killed if this process dies.
// Returns the pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const Env& env, int out_fd,
            const fs::path& log = {}, int keep_fd = -1) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (std::none_of(env.begin(), env.end(), [&](const auto& kv) { return kv.first == key; })) {
      entries.push_back(entry);
    }
  }
  for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  int err_fd = out_fd;
  if (!log.empty()) err_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ::dup2(out_fd >= 0 ? out_fd : null, 1);
  ::dup2(err_fd >= 0 ? err_fd : null, 2);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keep_fd) ::close(fd);
  }
  ::execvpe(args[0], args.data(), envp.data());
  ::_exit(127);
}

// Ends a process group started by spawn: SIGTERM, SIGKILL after a second.
void end_group(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);  // whatever it left in its group
  pid = -1;
}

// Reads from fd until end of file or the deadline.
std::string read_until(int fd, Clock::time_point deadline, bool stop_at_newline = false) {
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buf[4096];
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buf, static_cast<std::size_t>(got));
    if (stop_at_newline && text.find('\n') != std::string::npos) break;
  }
  return text;
}

// What a short command printed (standard output and error) and whether it
// ended by itself with status 0.
struct Captured {
  bool ok = false;
  int status = -1;
  std::string out;
};

// Runs a short command to its end, killed after `limit`.
Captured capture(const std::vector<std::string>& argv, const Env& env,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  Captured c;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return c;
  pid_t pid = spawn(argv, env, fds[1]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return c;
  }
  const auto deadline = Clock::now() + limit;
  c.out = read_until(fds[0], deadline);
  ::close(fds[0]);
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (ended != pid) {
    end_group(pid);
    c.out += "<killed after " + std::to_string(limit.count()) + " ms>";
    return c;
  }
  if (WIFEXITED(status)) c.status = WEXITSTATUS(status);
  c.ok = c.status == 0;
  return c;
}

// DS9 on a private Xvfb, reading $HOME/.imt1i and $HOME/.imt1o of its own
// folder, reachable through XPA under `name`.
class Ds9 {
 public:
  Ds9() {
    char tmpl[] = "/tmp/ds9_e2e_XXXXXX";  // short: XPA's sockets live under it
    if (::mkdtemp(tmpl) == nullptr) {
      problem_ = "no temporary folder";
      return;
    }
    home_ = tmpl;
    name_ = "fitstool_e2e_" + std::to_string(::getpid());
    start();
  }
  ~Ds9() {
    const std::vector<pid_t> helpers = children(ds9_);
    end_group(ds9_);
    for (const pid_t pid : helpers) ::kill(pid, SIGTERM);
    end_group(xvfb_);
    std::error_code ec;
    if (!home_.empty() && !std::getenv("E2E_KEEP")) fs::remove_all(home_, ec);
  }
  Ds9(const Ds9&) = delete;
  Ds9& operator=(const Ds9&) = delete;

  // Why DS9 is not there ("" when it is).
  const std::string& problem() const { return problem_; }
  const fs::path& home() const { return home_; }

  // `xpaget NAME words...`, its output without the final line feed.
  std::string get(const std::string& words) const {
    const Captured c = xpa("xpaget", words);
    return c.ok ? trimmed(c.out) : "<xpaget " + words + " failed: " + c.out + ">";
  }
  std::string set(const std::string& words) const {
    const Captured c = xpa("xpaset", words);
    return c.ok ? "" : "<xpaset " + words + " failed: " + c.out + ">";
  }

  // Waits (at most `limit`) until DS9 has read every byte written to its
  // command pipe; false if it has not.  The pipe is opened for reading only
  // to ask how much it holds, nothing is taken from it.
  bool drained(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const int fd = ::open((home_ / ".imt1o").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const auto deadline = Clock::now() + limit;
    int pending = 0;
    while (::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    return pending == 0;
  }

  // Presses keys on DS9's window (xdotool names), as a user would; "" or
  // what went wrong.
  std::string press(const std::vector<std::string>& keys) const {
    const Env env = x_env();
    const Captured found = capture({"xdotool", "search", "--name", name_}, env);
    std::istringstream ids(found.out);
    std::string window;
    if (!(ids >> window)) return "no DS9 window: " + found.out;
    for (const std::string& key : keys) {
      const Captured c = capture({"xdotool", "key", "--window", window, key}, env);
      if (!c.ok) return "xdotool key " + key + " failed: " + c.out;
    }
    return "";
  }

  // Where the pointer is on DS9's screen, or nullopt when xdotool cannot say.
  std::optional<std::pair<int, int>> pointer() const {
    const Captured c = capture({"xdotool", "getmouselocation", "--shell"}, x_env());
    std::istringstream lines(c.out);
    std::optional<int> x, y;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
      if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
    }
    if (!c.ok || !x || !y) return std::nullopt;
    return std::pair{*x, *y};
  }

  // Puts the pointer at (x, y) of DS9's screen; "" or what went wrong.
  std::string move_pointer(int x, int y) const {
    const Captured c =
        capture({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, x_env());
    if (!c.ok) return "xdotool mousemove failed: " + c.out;
    return pointer() == std::pair{x, y} ? "" : "the pointer did not move";
  }

  std::string log() const {
    std::ifstream in(home_ / "ds9.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  Env x_env() const { return {{"DISPLAY", display_}}; }

  Env xpa_env() const {
    return {{"XPA_METHOD", "local"}, {"XPA_TMPDIR", (home_ / "xpa").string()}};
  }

  Captured xpa(const std::string& tool, const std::string& words) const {
    std::vector<std::string> argv = {tool};
    if (tool == "xpaset") argv.push_back("-p");
    argv.push_back(name_);
    std::stringstream s(words);
    for (std::string w; s >> w;) argv.push_back(w);
    return capture(argv, xpa_env());
  }

  // True when process `pid` has `file` open.
  static bool holds(pid_t pid, const fs::path& file) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(entry.path(), link_ec) == file) return true;
    }
    return false;
  }

  // The processes whose parent is `parent` (DS9 starts the XPA name server
  // in a session of its own, out of reach of a signal to DS9's group).
  static std::vector<pid_t> children(pid_t parent) {
    std::vector<pid_t> found;
    if (parent <= 0) return found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t ppid = 0;
      if (rest >> state >> ppid && ppid == parent) found.push_back(std::stoi(name));
    }
    return found;
  }

  static std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  void start() {
    for (const char* tool : {"ds9", "Xvfb", "xpaget", "xpaset", "xpaaccess", "xdotool"}) {
      if (!on_path(tool)) {
        problem_ = std::string(tool) + " is not installed";
        return;
      }
    }
    if (::mkfifo((home_ / ".imt1i").c_str(), 0600) != 0 ||
        ::mkfifo((home_ / ".imt1o").c_str(), 0600) != 0) {
      problem_ = "cannot make the pipes";
      return;
    }
    fs::create_directory(home_ / "xpa");
    {
      std::ofstream rc(home_ / "imtoolrc");
      for (std::size_t i = 0; i < frame_sizes.size(); ++i) {
        rc << i + 1 << " 1 " << frame_sizes[i].first << ' ' << frame_sizes[i].second << '\n';
      }
    }

    // Xvfb picks a free display and writes its number on the pipe.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      problem_ = "no pipe";
      return;
    }
    const int keep = ::fcntl(fds[1], F_DUPFD, 3);  // without close-on-exec, for Xvfb
    ::close(fds[1]);
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(keep), "-nolisten", "tcp", "-screen", "0",
                   "1024x768x24"},
                  {}, -1, home_ / "xvfb.log", keep);
    ::close(keep);
    const std::string display = read_until(fds[0], Clock::now() + std::chrono::seconds(15), true);
    ::close(fds[0]);
    if (xvfb_ < 0 || display.find('\n') == std::string::npos) {
      problem_ = "Xvfb could not be started";
      return;
    }

    display_ = ":" + display.substr(0, display.find('\n'));
    Env env = xpa_env();
    env.insert(env.end(), {{"HOME", home_.string()},
                           {"DISPLAY", display_},
                           {"IMTOOLRC", (home_ / "imtoolrc").string()}});
    ds9_ = spawn({"ds9", "-title", name_, "-fifo", (home_ / ".imt1").string(), "-fifo_only"}, env,
                 -1, home_ / "ds9.log");
    // Ready once XPA reaches it and it holds the command pipe open (until
    // then a program finds no display there).
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      int status = 0;
      if (ds9_ < 0 || ::waitpid(ds9_, &status, WNOHANG) != 0) {
        ds9_ = -1;
        problem_ = "ds9 could not be started: " + log();
        return;
      }
      // xpaaccess exits with the number of servers found.
      const Captured c = capture({"xpaaccess", "-n", name_}, xpa_env(), std::chrono::seconds(5));
      if (c.status >= 0 && std::atoi(c.out.c_str()) >= 1 && holds(ds9_, home_ / ".imt1o")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    problem_ = "ds9 did not answer through XPA within 30 s: " + log();
  }

  fs::path home_;
  std::string name_;
  std::string display_;  // the X display of its Xvfb
  std::string problem_;
  pid_t xvfb_ = -1;
  pid_t ds9_ = -1;
};

// `data image x y w h no`: "x,y = value" lines, by position.
std::map<std::pair<int, int>, std::string> data_values(const std::string& text) {
  std::map<std::pair<int, int>, std::string> values;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    int x = 0, y = 0, end = 0;
    if (std::sscanf(line.c_str(), "%d,%d =%n", &x, &y, &end) < 2 || end == 0) continue;
    std::string value = line.substr(static_cast<std::size_t>(end));
    value.erase(0, value.find_first_not_of(' '));
    values[{x, y}] = value;
  }
  return values;
}

constexpr int columns = 6, rows = 4;
constexpr double low = 100.0, high = 498.0;  // step 2: levels show as whole numbers

// The values DS9 shows over the map whose first pixel is at DS9 (x1, y1),
// with a border of one pixel round it.
std::map<std::pair<int, int>, std::string> values_round_the_map(const Ds9& ds9, int x1, int y1) {
  const std::string data = ds9.get("data image " + std::to_string(x1 - 1) + " " +
                                   std::to_string(y1 - 1) + " " + std::to_string(columns + 2) +
                                   " " + std::to_string(rows + 2) + " no");
  auto values = data_values(data);
  EXPECT_EQ(values.size(), static_cast<std::size_t>((columns + 2) * (rows + 2))) << data;
  return values;
}

// Pixel (c, r): 100 + 2 (c - 1 + 6 (r - 1)), with a half step, values far
// below and far above the range.
double pixel(int c, int r) {
  if (c == 2 && r == 1) return 101.0;   // half a step: rounds up to level 1
  if (c == 3 && r == 1) return -50.0;   // below: level 0
  if (c == 6 && r == 4) return 5000.0;  // above: the top level
  return low + 2.0 * ((c - 1) + columns * (r - 1));
}

// What DS9 shows for a value: level L = nint((v - low) / step) within
// 0..200; level 0 blank, level L as wlow + (L - 1) step with the WCS text's
// wlow = low + step, the first level marked "<" and the last ">".
std::string shown(double v) {
  const double step = (high - low) / 199.0;
  const double level = std::clamp(std::round((v - low) / step), 0.0, 200.0);
  if (level == 0.0) return "";
  const std::string value = std::to_string(std::lround(low + step + (level - 1.0) * step));
  return level == 1.0 ? "<" + value : level == 200.0 ? ">" + value : value;
}

TEST(Ds9Display, Test4LoadReadsBackThroughXpa) {
  E2E_REQUIRE("fitstool");
  Ds9 ds9;
  if (!ds9.problem().empty()) GTEST_SKIP() << ds9.problem();

  fixture::Hdu h = fixture::image(16, {columns, rows});
  std::vector<double> v;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) v.push_back(pixel(c, r));
  }
  h.data = fixture::encode(16, v);

  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = {{"ramp.fits", fixture::as_string(fixture::file_bytes({h}))}};
  // Frame buffer 13 (90 x 90, where DS9's own table differs), range 100 498.
  o.input = "4\nramp.fits\n13\n100 498\nQ\n";
  o.env = {{"HOME", ds9.home().string()}};
  o.timeout = std::chrono::seconds(20);
  e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  ASSERT_NE(r.out.find("FRAME_BUFFER="), std::string::npos) << r.describe();
  ASSERT_TRUE(ds9.drained()) << "DS9 left the image unread in its pipe";

  EXPECT_EQ(ds9.get("fits size"), "90 90") << ds9.log();
  EXPECT_EQ(ds9.get("iis filename"), "ramp.fits");

  // The image's first pixel at frame column 42, row 46 (from the top): DS9
  // x = column + 1, y = 90 - row.  Read a border of one pixel round it.
  const int x1 = 43, y1 = 44;
  const auto values = values_round_the_map(ds9, x1, y1);
  ASSERT_EQ(values.size(), static_cast<std::size_t>((columns + 2) * (rows + 2)));
  for (int c = 0; c <= columns + 1; ++c) {
    for (int rr = 0; rr <= rows + 1; ++rr) {
      const bool inside = c >= 1 && c <= columns && rr >= 1 && rr <= rows;
      EXPECT_EQ(values.at({x1 + c - 1, y1 + rr - 1}), inside ? shown(pixel(c, rr)) : "")
          << "pixel " << c << ", " << rr;
    }
  }

  // Physical coordinates from the WCS text: the centre of pixel (c, r) reads
  // c + 0.5, r + 0.5.
  for (const auto& [c, rr] : {std::pair{1, 1}, std::pair{columns, rows}, std::pair{4, 2}}) {
    ASSERT_EQ(ds9.set("crosshair " + std::to_string(x1 + c - 1) + " " +
                        std::to_string(y1 + rr - 1) + " image"), "");
    std::ostringstream want;
    want << c << ".5 " << rr << ".5";
    EXPECT_EQ(ds9.get("crosshair physical"), want.str());
  }
}

// Loads a map into DS9 through fitstool's test 4 on frame buffer 13 (90 x
// 90), and waits until DS9 has read it and made its frame of that size:
// "" or what went wrong.  DS9 makes its frame anew when the size changes;
// when that and a cursor request reach it together, it may put the
// pointer on the middle of the frame before laying the frame out, and so
// off the middle it then has.  A frame made beforehand is only updated.
std::string load_frame_13(const Ds9& ds9) {
  fixture::Hdu h = fixture::image(16, {2, 2});
  const std::vector<double> values = {1.0, 2.0, 3.0, 4.0};
  h.data = fixture::encode(16, values);
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = {{"first.fits", fixture::as_string(fixture::file_bytes({h}))}};
  o.input = "4\nfirst.fits\n13\n1 4\nQ\n";
  o.env = {{"HOME", ds9.home().string()}};
  o.timeout = std::chrono::seconds(20);
  const e2e::RunResult r = e2e::run(o);
  if (!r.exited_with(0)) return "the first load failed: " + r.describe();
  if (!ds9.drained()) return "DS9 left the first load unread in its pipe";
  const std::string size = ds9.get("fits size");
  return size == "90 90" ? "" : "DS9's frame after the first load: " + size;
}

// Test 2, command S on DS9: the section loader's map read back within half
// a grey step everywhere (values on and between the steps, the minimum and
// the maximum), then a centre picked with DS9's cursor on a known pixel.
TEST(Ds9Display, Test2SReadsBackWithinHalfAStepAndPicksTheCentre) {
  E2E_REQUIRE("fitstool");

  // Pixel (c, r) of a 6 x 4 map: a ramp from 100 to 146 with fractions
  // that fall between the steps of (146 - 100) / 199.
  const auto value = [](int c, int r) {
    const int i = (c - 1) + columns * (r - 1);
    return i == 0 ? 100.0 : i == columns * rows - 1 ? 146.0 : 100.0 + 2.0 * i + 0.037 * (i % 7);
  };
  fixture::Hdu h = fixture::image(-32, {columns, rows});
  std::vector<double> v;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) v.push_back(value(c, r));
  }
  h.data = fixture::encode(-32, v);

  // The map's pixel (1, 1) shows at DS9 x 43, y 44.
  const int x1 = 43, y1 = 44;
  // The pointer waits in the screen's corner, off DS9's frame, until DS9
  // takes the cursor request: it then puts the pointer on the middle of
  // the frame (the pan position), and the arrow keys move it a pixel a
  // press, to pixel (6, 2).  Nothing is pressed before DS9 has read the
  // request and moved the pointer (cursor mode entered, the pointer placed).
  const std::pair<int, int> parked{0, 0};
  std::unique_ptr<Ds9> ds9;
  std::string pressed;
  const auto pick = [&](const fs::path&) {
    if (!ds9->drained()) return false;  // the cursor request not read yet
    const auto at = ds9->pointer();
    if (!at || *at == parked) return false;  // not placed yet
    if (ds9->pointer() != at) return false;  // still moving
    int px = 0, py = 0;
    std::istringstream pan(ds9->get("pan image"));
    if (!(pan >> px >> py)) {
      pressed = "no pan position";
      return true;
    }
    std::vector<std::string> keys;
    for (int x = px; x < x1 + 5; ++x) keys.push_back("Right");
    for (int x = px; x > x1 + 5; --x) keys.push_back("Left");
    for (int y = py; y < y1 + 1; ++y) keys.push_back("Up");
    for (int y = py; y > y1 + 1; --y) keys.push_back("Down");
    keys.push_back("Return");
    pressed = ds9->press(keys);
    return true;
  };

  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = {{"a.fits", fixture::as_string(fixture::file_bytes({h}))},
             {"display-plotting_availability.dat", "SAOimage\n"}};
  // Frame buffer 13 (90 x 90); the whole map centred, its own range.
  o.input = "2\nS\na.fits\n13\n\n\n\n";
  o.script = {{"Be sure SAOimage has focus, position the cursor, and then press <CR>\n", "",
               std::chrono::seconds(20), pick},
              {"The coordinates in the map are:", "0 4\nF\n\nN\n"}};
  o.timeout = std::chrono::seconds(60);
  // DS9 answers "EOF" to a cursor request when it still waited for a key
  // for an earlier one (its own timing, not the program's): such a run is
  // tried again on a DS9 of its own, three runs at most.  Every other
  // outcome, a wrong position above all, is judged as it stands.
  const std::string eof = "SAOimage ended the cursor input (EOF)";
  e2e::RunResult r;
  for (int run = 1;; ++run) {
    ds9 = std::make_unique<Ds9>();
    if (!ds9->problem().empty()) GTEST_SKIP() << ds9->problem();
    ASSERT_EQ(load_frame_13(*ds9), "");
    ASSERT_EQ(ds9->move_pointer(parked.first, parked.second), "");
    pressed = "<not pressed>";
    o.env = {{"HOME", ds9->home().string()}};
    r = e2e::run(o);
    if (run == 3 || r.out.find(eof) == std::string::npos) break;
  }
  EXPECT_EQ(pressed, "");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out.find(eof), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" The coordinates in the map are:  X =     6.5, Y =     2.5\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Cursor not in a map"), std::string::npos) << r.out;
  ASSERT_TRUE(ds9->drained());

  // Every pixel within half a step (and the half unit of the fifth digit
  // the WCS text gives its values in, 0.005 here); the frame beside the
  // map blank.
  const double step = (146.0 - 100.0) / 199.0;
  const auto values = values_round_the_map(*ds9, x1, y1);
  ASSERT_EQ(values.size(), static_cast<std::size_t>((columns + 2) * (rows + 2)));
  for (int c = 0; c <= columns + 1; ++c) {
    for (int rr = 0; rr <= rows + 1; ++rr) {
      std::string text = values.at({x1 + c - 1, y1 + rr - 1});
      if (c < 1 || c > columns || rr < 1 || rr > rows) {
        EXPECT_EQ(text, "") << "beside the map at " << c << ", " << rr;
        continue;
      }
      if (!text.empty() && (text[0] == '<' || text[0] == '>')) text.erase(0, 1);
      ASSERT_FALSE(text.empty()) << "pixel " << c << ", " << rr;
      EXPECT_LE(std::abs(std::stod(text) - value(c, rr)), 0.5 * step + 0.005 + 1e-9)
          << "pixel " << c << ", " << rr << " shows " << text;
    }
  }
}

}  // namespace
