// The cursor command loop on a real terminal: xyplot_page (called as colplot
// calls xyplot) runs in the Tektronix window of an xterm under a private
// Xvfb, answers and keys are typed with xdotool, and crosshair reports come
// from the pointer.  The page must show in the window, and command C at a
// pointer position must log the pair for that position.
//
// The test skips only when Xvfb or xterm cannot start.  Every wait is a
// poll with a deadline; Xvfb, xterm and the shell under xterm are ended on
// every way out of the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Two curves; the automatic scales put X 1..4 and Y 0..40 on the frame.
const std::string two_curves =
    "inter 1\nxlabel X\nylabel Y\ntitle T\n"
    "curve 0 0 0xFF0000 0 1\n1 10\n2 20\n3 30\n4 40\n"
    "curve 0 0 0xFF0000 0 1\n1 5\n2 5\n3 5\n";
constexpr double frame_x0 = 1, frame_x1 = 4, frame_y0 = 0, frame_y1 = 40;

// Requests of the graphics cursor (ESC SUB) in a terminal stream.
int cursor_requests(const std::string& stream) {
  int n = 0;
  for (std::size_t at = stream.find("\x1b\x1a"); at != std::string::npos;
       at = stream.find("\x1b\x1a", at + 2)) {
    ++n;
  }
  return n;
}

// Polls `ready` every 20 ms until it holds or `limit` has passed.
bool wait_until(const std::function<bool()>& ready, milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The (X, Y) pairs of the number lines " X=   1.601540    Y=   6.959531"
// in a log, in order.
std::vector<std::array<double, 2>> logged_pairs(const std::string& log) {
  std::vector<std::array<double, 2>> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    double x = 0, y = 0;
    if (line.rfind(" X=", 0) == 0 && std::sscanf(line.c_str(), " X= %lf Y= %lf", &x, &y) == 2) {
      out.push_back({x, y});
    }
  }
  return out;
}

// One axis of a linear map: to = offset + slope * from.
struct Line {
  double offset = 0, slope = 0;
  static Line through(double from0, double to0, double from1, double to1) {
    const double slope = (to1 - to0) / (from1 - from0);
    return {to0 - slope * from0, slope};
  }
  double operator()(double from) const { return offset + slope * from; }
  Line inverse() const { return {-offset / slope, 1 / slope}; }
};

// A process of the test in its own process group, ended (SIGTERM, then
// SIGKILL after a bounded wait) and reaped when the object goes.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  // Starts argv[0] (a full path) in `dir` with DISPLAY `display` (when not
  // empty); standard output and error go to `log`; `keep_fd`, when not -1,
  // becomes descriptor 3 of the child.
  bool start(const std::vector<std::string>& argv, const fs::path& dir, const std::string& display,
             const fs::path& log, int keep_fd = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string_view(*e).rfind("DISPLAY=", 0) != 0) env_text.emplace_back(*e);
    }
    if (!display.empty()) env_text.push_back("DISPLAY=" + display);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      ::setpgid(0, 0);
      // Ends with the test, should the test itself die.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (out < 0 || in < 0) ::_exit(127);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (keep_fd >= 0) ::dup2(keep_fd, 3);
      ::execve(args[0], args.data(), env.data());
      ::_exit(127);
    }
    ::setpgid(pid, pid);
    pid_ = pid;
    return true;
  }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) status_ = status;
    pid_ = -1;
    return false;
  }

  // The wait status once the process has ended by itself.
  std::optional<int> status() const { return status_; }

  void stop() {
    if (!running()) return;
    ::kill(-pid_, SIGTERM);
    if (!wait_until([this] { return !running(); }, milliseconds(3000))) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A temporary folder, removed at the end (kept under E2E_KEEP).
struct Folder {
  fs::path path;
  Folder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/xterm-e2e-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) path = tmpl;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (path.empty()) return;
    if (std::getenv("E2E_KEEP") != nullptr) {
      std::fprintf(stderr, "kept %s\n", path.c_str());
      return;
    }
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Ends the shell xterm runs (and the program under it, in its process
// group) if the run is abandoned; the shell writes its process id first.
// Once the shell has written the exit status the guard is released.
struct ShellGuard {
  fs::path pid_file;
  ~ShellGuard() {
    if (pid_file.empty()) return;
    std::ifstream f(pid_file);
    long pid = 0;
    if (f >> pid && pid > 1) ::kill(-static_cast<pid_t>(pid), SIGKILL);
  }
};

// Starts Xvfb on a free display (it picks the number and writes it on
// descriptor 3); returns ":N", or nothing when it cannot start.
std::optional<std::string> start_xvfb(Child& xvfb, const fs::path& dir, std::string& why) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  const bool started = xvfb.start(
      {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, dir,
      "", dir / "xvfb.log", p[1]);
  ::close(p[1]);
  std::string number;
  const Clock::time_point end = Clock::now() + milliseconds(10000);
  while (started && Clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd pf{p[0], POLLIN, 0};
    if (::poll(&pf, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(p[0], buf, sizeof buf);
    if (n <= 0) break;  // Xvfb ended without naming a display
    number.append(buf, static_cast<std::size_t>(n));
  }
  ::close(p[0]);
  if (number.find('\n') == std::string::npos) {
    why = "Xvfb cannot start: " + read_file(dir / "xvfb.log");
    return std::nullopt;
  }
  // The number comes before the server takes clients: wait until one can
  // talk to it.
  const std::string display = ":" + number.substr(0, number.find('\n'));
  const bool answers = wait_until(
      [&] {
        if (!xvfb.running()) return true;
        e2e::RunOptions o;
        o.program = "/usr/bin/xdotool";
        o.args = {"getdisplaygeometry"};
        o.env = {{"DISPLAY", display}};
        o.timeout = milliseconds(5000);
        return e2e::run(o).exited_with(0);
      },
      milliseconds(10000));
  if (!answers || !xvfb.running()) {
    why = "Xvfb does not answer on " + display + ": " + read_file(dir / "xvfb.log");
    return std::nullopt;
  }
  return display;
}

// Runs an X client (xdotool, import, convert) on `display` and returns its
// standard output; a failure fails the test.
std::string x_tool(const std::string& display, const std::vector<std::string>& argv) {
  e2e::RunOptions o;
  o.program = argv.at(0);
  o.args.assign(argv.begin() + 1, argv.end());
  o.env = {{"DISPLAY", display}};
  o.timeout = milliseconds(10000);
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << argv.at(0) << ": " << r.describe();
  return r.out;
}

// The share of drawn (dark) pixels in a rectangle of a screenshot, and
// whether any is drawn at all: ImageMagick's statistics of the thresholded,
// negated crop.
struct Ink {
  double mean = 0, max = 0;
};
Ink ink(const std::string& display, const fs::path& png, int x, int y, int w, int h) {
  const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                           "+" + std::to_string(y);
  const std::string out = x_tool(
      display, {"/usr/bin/convert", png.string(), "-crop", crop, "+repage", "-colorspace", "Gray",
                "-threshold", "50%", "-negate", "-format", "%[fx:mean] %[fx:maxima]", "info:"});
  Ink k;
  std::istringstream(out) >> k.mean >> k.max;
  return k;
}

// The page in crosshair units, from the same program on a pseudo-terminal:
// two reports at known terminal points give the map from data to units.
std::optional<std::array<Line, 2>> data_to_units() {
  const auto report = [](char key, int ix, int iy) {
    return std::string{key, static_cast<char>(0x20 | (ix >> 5)),
                       static_cast<char>(0x20 | (ix & 31)), static_cast<char>(0x20 | (iy >> 5)),
                       static_cast<char>(0x20 | (iy & 31))};
  };
  e2e::RunOptions o;
  o.program = "xyplot_page";
  o.args = {"page.txt"};
  o.files = {{"page.txt", two_curves}};
  o.use_terminal = true;
  o.timeout = milliseconds(20000);
  o.script = {{"DEVICES=", "X\n"},
              {"", "C"},
              {"\x1b\x1a", report(' ', 200, 150)},
              {"\x1b\x1a", report(' ', 800, 600)},
              {"\x1b\x1a", report('q', 0, 0)},
              {"canceled", "q"}};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<std::array<double, 2>> p = logged_pairs(r.file("fort.7"));
  if (p.size() != 2) {
    ADD_FAILURE() << "two pairs expected in the log:\n" << r.file("fort.7");
    return std::nullopt;
  }
  return std::array<Line, 2>{Line::through(p[0][0], 200, p[1][0], 800),
                             Line::through(p[0][1], 150, p[1][1], 600)};
}

TEST(XtermCursorE2E, PageShowsAndCursorReportsLogThePointerPosition) {
  E2E_REQUIRE("xyplot_page");
  const std::optional<std::array<Line, 2>> units = data_to_units();
  ASSERT_TRUE(units.has_value());

  Folder dir;
  ASSERT_FALSE(dir.path.empty());
  std::ofstream(dir.path / "page.txt") << two_curves;

  // Declared in this order so that they end in reverse: the shell under
  // xterm, xterm, Xvfb.
  Child xvfb;
  std::string why;
  const std::optional<std::string> display = start_xvfb(xvfb, dir.path, why);
  if (!display) GTEST_SKIP() << why;

  Child xterm;
  ShellGuard shell{dir.path / "shell.pid"};
  const fs::path tty_log = dir.path / "tty.log";
  // The Tektronix window at the top left, the text window out of its way;
  // the shell keeps the program's exit status and its standard error.
  const bool started =
      xterm.start({"/usr/bin/xterm", "-t", "-l", "-lf", tty_log.string(), "-geometry",
                   "80x24+780+0", "-xrm", "XTerm*tekGeometry: +0+0", "-e", "/bin/sh", "-c",
                   "echo $$ >shell.pid; \"$0\" page.txt 2>err.txt; echo $? >status.txt",
                   e2e::program_path("xyplot_page")},
                  dir.path, *display, dir.path / "xterm.log");
  std::string window;
  const bool tek_window = started && wait_until(
                                         [&] {
                                           if (!xterm.running()) return true;
                                           e2e::RunOptions o;
                                           o.program = "/usr/bin/xdotool";
                                           o.args = {"search", "--name", "\\(Tek\\)$"};
                                           o.env = {{"DISPLAY", *display}};
                                           o.timeout = milliseconds(5000);
                                           const e2e::RunResult r = e2e::run(o);
                                           std::istringstream(r.out) >> window;
                                           return !window.empty();
                                         },
                                         milliseconds(10000));
  if (!tek_window || window.empty()) {
    GTEST_SKIP() << "xterm cannot start: " << read_file(dir.path / "xterm.log");
  }

  // The size of the Tektronix window.
  const std::string size =
      x_tool(*display, {"/usr/bin/xdotool", "getwindowgeometry", "--shell", window});
  int width = 0;
  int height = 0;
  if (const std::size_t at = size.find("WIDTH="); at != std::string::npos) {
    std::sscanf(size.c_str() + at, "WIDTH=%d", &width);
  }
  if (const std::size_t at = size.find("HEIGHT="); at != std::string::npos) {
    std::sscanf(size.c_str() + at, "HEIGHT=%d", &height);
  }
  ASSERT_TRUE(width > 300 && height > 300) << size;

  // The terminal stream xterm has read (its log), and the graphics cursor
  // requests in it.
  const auto stream = [&] { return read_file(tty_log); };
  const auto requests = [&] { return cursor_requests(stream()); };
  const auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    x_tool(*display, args);
  };
  const milliseconds limit(10000);

  // Keys go to the window under the pointer.
  xdotool({"mousemove", "--window", window, "300", "300"});
  ASSERT_TRUE(wait_until([&] { return stream().find("DEVICES=") != std::string::npos; }, limit))
      << e2e::visible(stream());
  xdotool({"type", "X"});
  xdotool({"key", "Return"});
  // C (the terminal keeps it until the program reads its first key),
  // then a crosshair report (space) at each pointer position: two to
  // calibrate pixels to crosshair units, one to check.
  const int before = requests();
  xdotool({"type", "C"});
  const std::vector<std::array<int, 2>> at{{200, 400}, {600, 100}, {430, 260}};
  for (std::size_t k = 0; k < at.size(); ++k) {
    ASSERT_TRUE(wait_until([&] { return requests() == before + static_cast<int>(k) + 1; }, limit))
        << "cursor request " << k + 1 << ":\n"
        << e2e::visible(stream());
    xdotool({"mousemove", "--window", window, std::to_string(at[k][0]), std::to_string(at[k][1])});
    xdotool({"key", "space"});
  }
  ASSERT_TRUE(
      wait_until([&] { return requests() == before + static_cast<int>(at.size()) + 1; }, limit))
      << e2e::visible(stream());

  // The page as the window shows it.
  const fs::path shot = dir.path / "page.png";
  x_tool(*display, {"/usr/bin/import", "-window", window, shot.string()});

  // q cancels C; q again ends the loop, and the program exits.
  xdotool({"key", "q"});
  ASSERT_TRUE(wait_until(
      [&] { return stream().find("Coordinates request canceled") != std::string::npos; }, limit))
      << e2e::visible(stream());
  xdotool({"key", "q"});
  ASSERT_TRUE(wait_until(
      [&] { return read_file(dir.path / "status.txt").find('\n') != std::string::npos; }, limit))
      << "the program did not end:\n"
      << e2e::visible(stream());
  shell.pid_file.clear();
  EXPECT_EQ(read_file(dir.path / "status.txt"), "0\n") << read_file(dir.path / "err.txt");
  EXPECT_TRUE(wait_until([&] { return !xterm.running(); }, limit))
      << "xterm stays after the program";

  // The pairs C logged, in crosshair units.
  const std::string log = read_file(dir.path / "fort.7");
  const std::vector<std::array<double, 2>> pairs = logged_pairs(log);
  ASSERT_EQ(pairs.size(), at.size()) << log;
  EXPECT_NE(read_file(dir.path / "err.txt").find("pairs 3\n"), std::string::npos)
      << read_file(dir.path / "err.txt");
  std::vector<std::array<double, 2>> u;
  for (const auto& p : pairs) u.push_back({(*units)[0](p[0]), (*units)[1](p[1])});

  // Calibration from the first two: pixels to units on each axis.  One
  // scale for both axes (square pixels), Y upwards, about 1024 units
  // across the window.
  const Line px_x = Line::through(at[0][0], u[0][0], at[1][0], u[1][0]);
  const Line px_y = Line::through(at[0][1], u[0][1], at[1][1], u[1][1]);
  EXPECT_NEAR(px_x.slope, -px_y.slope, 0.03 * px_x.slope);
  EXPECT_NEAR(px_x.slope, 1024.0 / width, 0.1 * 1024.0 / width);

  // The third report gives the pair of its pointer position within a few
  // terminal units.
  EXPECT_NEAR(u[2][0], px_x(at[2][0]), 3.0) << log;
  EXPECT_NEAR(u[2][1], px_y(at[2][1]), 3.0) << log;

  // The screenshot: ink along each side of the frame (where the page's
  // scale and the calibration put it), none outside it on the right nor in
  // the empty parts of the plot.
  const auto pixel_x = [&](double x) {
    return static_cast<int>(std::lround(px_x.inverse()((*units)[0](x))));
  };
  const auto pixel_y = [&](double y) {
    return static_cast<int>(std::lround(px_y.inverse()((*units)[1](y))));
  };
  const int left = pixel_x(frame_x0), right = pixel_x(frame_x1);
  const int top = pixel_y(frame_y1), bottom = pixel_y(frame_y0);
  ASSERT_TRUE(left > 10 && right < width - 10 && top >= 0 && bottom < height - 10 &&
              right - left > 200 && bottom - top > 200)
      << "frame " << left << ".." << right << " x " << top << ".." << bottom;
  const int band = 7;  // a side is one pixel wide; its place is known to a pixel or two
  const int h = bottom - top, w = right - left;
  struct Side {
    const char* name;
    int x, y, w, h, length;
  };
  for (const Side& s :
       {Side{"left", left - band / 2, top + h / 10, band, h * 8 / 10, h * 8 / 10},
        Side{"right", right - band / 2, top + h / 10, band, h * 8 / 10, h * 8 / 10},
        Side{"top", left + w / 10, top - band / 2, w * 8 / 10, band, w * 8 / 10},
        Side{"bottom", left + w / 10, bottom - band / 2, w * 8 / 10, band, w * 8 / 10}}) {
    // At least one drawn pixel for each pixel of the side's length.
    const Ink k = ink(*display, shot, s.x, s.y, s.w, s.h);
    EXPECT_GE(k.mean * s.w * s.h, 0.95 * s.length) << s.name << " side of the frame";
  }
  struct Empty {
    const char* name;
    int x0, y0, x1, y1;
  };
  for (const Empty& e :
       {Empty{"right of the frame", right + 10, 0, width, bottom},
        Empty{"below both curves", pixel_x(3.1), pixel_y(25), pixel_x(3.9), pixel_y(1)},
        Empty{"above both curves", pixel_x(1.1), pixel_y(38), pixel_x(2.5), pixel_y(30)}}) {
    const Ink k = ink(*display, shot, e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0);
    EXPECT_EQ(k.max, 0.0) << e.name << " is not blank";
  }
  const Ink all = ink(*display, shot, 0, 0, width, height);
  EXPECT_GT(all.mean, 0.0);
  EXPECT_LT(all.mean, 0.05) << "the window is not a white page with lines";
}

}  // namespace
