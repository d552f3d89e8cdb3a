// The cursor command loop in a real xterm: the Tektronix window of
// `xterm -t` under Xvfb, answers and keys typed with xdotool, crosshair
// reports made by moving the pointer.  The page must show in the Tektronix
// window, and command C at a pointer position must log the pair for that
// position (the pixel-to-terminal scale calibrated with two reports) within
// a few terminal units.  Skipped when Xvfb, xterm or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process of this test, ended (SIGTERM, then SIGKILL) and reaped
// when it goes out of scope.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const fs::path& dir, const std::string& display) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0 || done_) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && !finished(); ++i) std::this_thread::sleep_for(20ms);
    if (!done_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool finished() {
    if (done_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) done_ = true;
    return done_;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits until `ready` holds, at most `limit`.
template <class Ready>
bool wait_for(Ready ready, std::chrono::milliseconds limit = 10000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return ready();
}

struct Pair {
  double x = 0, y = 0;
};

// The n-th (from 0) " X=... Y=..." line of the log.
std::optional<Pair> logged_pair(const std::string& log, int n) {
  std::istringstream in(log);
  int seen = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(" X=", 0) != 0) continue;
    if (seen++ != n) continue;
    Pair p;
    if (std::sscanf(l.c_str(), " X=%lf Y=%lf", &p.x, &p.y) == 2) return p;
  }
  return std::nullopt;
}

TEST(CursorLoopXterm, CoordinatesAtThePointer) {
  E2E_REQUIRE("xyplot_page");
  for (const char* tool :
       {"/usr/bin/Xvfb", "/usr/bin/xterm", "/usr/bin/xdotool", "/usr/bin/import"}) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path dir = fs::temp_directory_path() / ("xterm_loop_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "page.txt") << "inter 1\nxlabel X\nylabel Y\ntitle T\n"
                                     "curve 0 0 0xFF0000 0 1\n1 10\n2 20\n3 30\n4 40\n";
  const std::string display = ":" + std::to_string(200 + ::getpid() % 500);
  auto x = [&](std::vector<std::string> args) {
    e2e::RunOptions o;
    o.program = "/usr/bin/xdotool";
    o.args = std::move(args);
    o.env = {{"DISPLAY", display}};
    o.timeout = 10000ms;
    return e2e::run(o);
  };
  {
    Child xvfb({"/usr/bin/Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, dir,
               "");
    ASSERT_TRUE(wait_for([&] { return x({"getmouselocation"}).exited_with(0); }))
        << "Xvfb did not start on " << display;
    // The text window out of the way, so that the pointer stays over the
    // Tektronix window at the top left, which then has the keys.
    Child xterm({"/usr/bin/xterm", "-t", "-geometry", "80x24+780+0", "-xrm",
                 "XTerm*tekGeometry: +0+0", "-e", e2e::program_path("xyplot_page"), "page.txt"},
                dir, display);
    std::string window;
    ASSERT_TRUE(wait_for([&] {
      const e2e::RunResult r = x({"search", "--name", "tektronix"});
      window = r.out.substr(0, r.out.find('\n'));
      return r.exited_with(0) && !window.empty();
    }));
    const fs::path log = dir / "fort.7";
    // The log is written as lines are complete but reaches the disk only
    // at the end, so the steps are paced by time.
    x({"mousemove", "300", "300"});
    std::this_thread::sleep_for(1000ms);
    x({"type", "X\n"});
    std::this_thread::sleep_for(1000ms);

    // The page shows in the Tektronix window: dark strokes on white.
    {
      e2e::RunOptions o;
      o.program = "/usr/bin/import";
      o.args = {"-window", window, "-depth", "8", "shot.pgm"};
      o.env = {{"DISPLAY", display}};
      const e2e::RunResult shot = e2e::run(o);
      ASSERT_TRUE(shot.exited_with(0)) << shot.describe();
      const std::string pgm = shot.file("shot.pgm");
      int w = 0, h = 0, maxv = 0, used = 0;
      ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxv, &used), 3);
      const std::string px = pgm.substr(static_cast<std::size_t>(used) + 1);
      ASSERT_EQ(px.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      const auto dark = std::count_if(px.begin(), px.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 128; });
      EXPECT_GT(dark, 1000);                              // axes, ticks, numbers, the curve
      EXPECT_LT(dark, static_cast<long>(px.size()) / 4);  // on a white page
    }

    // C, then three positions: two calibrate the pixel scale, the third is
    // predicted from them.
    x({"key", "C"});
    const int px[3][2] = {{150, 420}, {550, 120}, {330, 250}};
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(300ms);
      x({"mousemove", std::to_string(px[i][0]), std::to_string(px[i][1])});
      std::this_thread::sleep_for(200ms);
      x({"key", "space"});
    }
    std::this_thread::sleep_for(300ms);
    x({"key", "q"});
    std::this_thread::sleep_for(300ms);
    x({"key", "q"});
    EXPECT_TRUE(wait_for([&] { return xterm.finished(); }));

    const std::string text = read_file(log);
    const auto a = logged_pair(text, 0), b = logged_pair(text, 1), c = logged_pair(text, 2);
    ASSERT_TRUE(a && b && c) << text;
    const double fx = (px[2][0] - px[0][0]) / double(px[1][0] - px[0][0]);
    const double fy = (px[2][1] - px[0][1]) / double(px[1][1] - px[0][1]);
    const double want_x = a->x + fx * (b->x - a->x);
    const double want_y = a->y + fy * (b->y - a->y);
    // Value per terminal unit: 0.5 (X) and 8 (Y) per inch of 136.4 units.
    EXPECT_NEAR(c->x, want_x, 3 * 0.5 / 136.4) << text;
    EXPECT_NEAR(c->y, want_y, 3 * 8.0 / 136.4) << text;
    // The positions are where the pointer was: X grows to the right, Y up.
    EXPECT_LT(a->x, b->x);
    EXPECT_LT(a->y, b->y);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
