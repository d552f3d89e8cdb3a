// The Tektronix streams of the driver decoded by a real Tektronix decoder
// (tek2plot of GNU plotutils): what it draws must be the vectors asked for.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/tek_driver.hpp"
#include "plot_fixture.hpp"

// posix_spawn takes the environment to pass to the child, and the test hands on its own.
extern char** environ;

namespace {

// Coordinates are in terminal units after tx and ty. dashed is set when the SVG element carries a
// stroke-dasharray attribute.
struct Segment {
  int x1, y1, x2, y2;
  bool dashed;
  friend bool operator==(const Segment&, const Segment&) = default;
};
struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Drawing {
  std::vector<Segment> segments;
  std::vector<Point> points;
};

// These operators let gtest print segments and points when a comparison fails.
std::ostream& operator<<(std::ostream& o, const Segment& s) {
  return o << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")"
           << (s.dashed ? " dashed" : "");
}
std::ostream& operator<<(std::ostream& o, const Point& p) {
  return o << "(" << p.x << "," << p.y << ")";
}

// tek2plot's SVG places a terminal point (x, y) at (4x, 4y + 488).
int tx(double v) { return static_cast<int>(std::lround(v / 4.0)); }
// This is the inverse of the SVG placement: a y of 888 gives (888 - 488) / 4 = 100, and lround
// rounds to the nearest terminal unit.
int ty(double v) { return static_cast<int>(std::lround((v - 488.0) / 4.0)); }

// The name="value" attributes of one element's text.
std::map<std::string, std::string> attributes(std::string_view text) {
  // For each =" the name runs back to the previous space, or to the start of the text, and the
  // value runs to the next quote: ' x1="400" y1="888"' gives x1 = 400 and y1 = 888. An
  // unterminated value ends the scan, and a repeated name keeps its last value.
  std::map<std::string, std::string> a;
  std::size_t pos = 0;
  while ((pos = text.find("=\"", pos)) != std::string_view::npos) {
    std::size_t start = pos;
    while (start > 0 && text[start - 1] != ' ') --start;
    const std::size_t end = text.find('"', pos + 2);
    if (end == std::string_view::npos) break;
    a[std::string(text.substr(start, pos - start))] = std::string(text.substr(pos + 2, end - pos - 2));
    pos = end + 1;
  }
  return a;
}

// The lines, polylines and circles of tek2plot's SVG.
Drawing parse_svg(const std::string& svg) {
  Drawing d;
  // Scans every tag from < to >. The kind is the text before the first space, so closing tags, the
  // XML prolog and groups are skipped. A line gives one segment, a polyline gives one segment per
  // pair of consecutive points, and a circle gives one point.
  for (std::size_t pos = svg.find('<'); pos != std::string::npos; pos = svg.find('<', pos + 1)) {
    const std::size_t end = svg.find('>', pos);
    if (end == std::string::npos) break;
    const std::string_view element(svg.data() + pos + 1, end - pos - 1);
    const std::string_view kind = element.substr(0, element.find(' '));
    if (kind != "line" && kind != "polyline" && kind != "circle") continue;
    auto a = attributes(element);
    const bool dashed = a.count("stroke-dasharray") != 0;
    if (kind == "line") {
      d.segments.push_back({tx(std::stod(a["x1"])), ty(std::stod(a["y1"])), tx(std::stod(a["x2"])),
                            ty(std::stod(a["y2"])), dashed});
    } else if (kind == "polyline") {
      // Points are whitespace-separated x,y pairs. A polyline of n points adds n - 1 segments, all
      // with the polyline's dash flag.
      std::vector<Point> pts;
      std::istringstream in(a["points"]);
      std::string pair;
      while (in >> pair) {
        const auto comma = pair.find(',');
        pts.push_back({tx(std::stod(pair.substr(0, comma))), ty(std::stod(pair.substr(comma + 1)))});
      }
      for (std::size_t i = 1; i < pts.size(); ++i) {
        d.segments.push_back({pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, dashed});
      }
    } else {
      d.points.push_back({tx(std::stod(a["cx"])), ty(std::stod(a["cy"]))});
    }
  }
  return d;
}

class Tek2plot : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    // Routes the driver's bytes into stream_ so decode can pass exactly them to tek2plot.
    plot::set_tek_byte_sink([this](unsigned char b) { stream_.push_back(static_cast<char>(b)); });
  }

  // Runs tek2plot -T svg on the stream collected so far.
  Drawing decode() {
    // A missing tek2plot fails the test with a message instead of failing at the spawn, and the
    // empty drawing makes the later comparisons fail as well.
    if (!std::filesystem::exists(TEK2PLOT_PATH)) {
      ADD_FAILURE() << TEK2PLOT_PATH << " is not installed";
      return {};
    }
    // The stream is written to a file and fed to tek2plot on standard input. Its SVG goes to
    // out.svg, and its diagnostics go to err.txt, which the exit check prints.
    write_file("stream.tek", stream_);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "stream.tek", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "out.svg", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn takes mutable char pointers for argv, so each argument gets its own array, and
    // TEK2PLOT_PATH must be a string literal.
    char prog[] = TEK2PLOT_PATH;
    char t[] = "-T";
    char svg[] = "svg";
    char* argv[] = {prog, t, svg, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, prog, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    int status = 0;
    // Waits for tek2plot to finish so out.svg is complete before it is parsed.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file("err.txt");
    return parse_svg(read_file("out.svg"));
  }

  // The driver reads the terminal kind from plot_chan.code, so the code is set before every pen
  // command.
  void tek(int code, int x, int y, int pen) {
    plot::plot_chan.code = code;
    plot::tek(x, y, pen);
  }

  std::string stream_;
};

// Pen 0 initialises, 3 moves, 2 draws and 4 leaves graphics. The moves to (100, 200) and (700,
// 700) split the path, so no segment joins (500, 100) to (700, 700) and none ends at (0, 0).
TEST_F(Tek2plot, PolylinesWithMovesOnEachVectorKind) {
  for (const int code : {1, 4, 101, 10001}) {
    stream_.clear();
    tek(code, 0, 0, 0);
    tek(code, 100, 200, 3);
    tek(code, 300, 400, 2);
    tek(code, 500, 100, 2);
    tek(code, 700, 700, 3);
    tek(code, 1023, 779, 2);
    tek(code, 0, 779, 2);
    tek(code, 0, 0, 4);
    const Drawing d = decode();
    const std::vector<Segment> want{{100, 200, 300, 400, false},
                                    {300, 400, 500, 100, false},
                                    {700, 700, 1023, 779, false},
                                    {1023, 779, 0, 779, false}};
    EXPECT_EQ(d.segments, want) << "code " << code;
    EXPECT_TRUE(d.points.empty()) << "code " << code;
  }
}

// The second draw to (200, 100) becomes a dot. The draw after it must again be a line starting
// there, which the segment from (200, 100) to (300, 300) shows.
TEST_F(Tek2plot, ACoincidentPointDoesNotTurnTheRestOfTheCurveIntoDots) {
  tek(10001, 0, 0, 0);
  tek(10001, 100, 100, 3);
  tek(10001, 200, 100, 2);
  tek(10001, 200, 100, 2);  // the beam is already there: a point
  tek(10001, 300, 300, 2);
  tek(10001, 400, 300, 2);
  const Drawing d = decode();
  const std::vector<Segment> want{{100, 100, 200, 100, false},
                                  {200, 100, 300, 300, false},
                                  {300, 300, 400, 300, false}};
  EXPECT_EQ(d.segments, want);
  EXPECT_EQ(d.points, (std::vector<Point>{{200, 100}}));
}

// After pen 1, the draws to (500, 400), (600, 400) twice and (700, 400) are all points, the
// repeated spot included. The move to (100, 700) brings back lines.
TEST_F(Tek2plot, PointPlottingUntilAMoveThenLines) {
  tek(1, 0, 0, 0);
  tek(1, 50, 60, 3);
  tek(1, 50, 160, 2);
  tek(1, 0, 0, 1);
  tek(1, 500, 400, 2);  // points from here on
  tek(1, 600, 400, 2);
  tek(1, 600, 400, 2);  // the same spot again: still points
  tek(1, 700, 400, 2);
  tek(1, 100, 700, 3);  // a move ends point plotting
  tek(1, 200, 700, 2);
  const Drawing d = decode();
  EXPECT_EQ(d.points, (std::vector<Point>{{500, 400}, {600, 400}, {600, 400}, {700, 400}}));
  EXPECT_EQ(d.segments, (std::vector<Segment>{{50, 60, 50, 160, false}, {100, 700, 200, 700, false}}));
}

// Pen 5 applies plot_linestyle: style 1 makes the next line dashed, and style 7 makes it solid
// again.
TEST_F(Tek2plot, LineStyles) {
  tek(10001, 0, 0, 0);
  plot::plot_linestyle = 1;
  tek(10001, 0, 0, 5);
  tek(10001, 10, 10, 3);
  tek(10001, 200, 10, 2);
  plot::plot_linestyle = 7;  // 7 modulo 7 on Xterm: solid
  tek(10001, 0, 0, 5);
  tek(10001, 10, 20, 3);
  tek(10001, 200, 20, 2);
  const Drawing d = decode();
  EXPECT_EQ(d.segments, (std::vector<Segment>{{10, 10, 200, 10, true}, {10, 20, 200, 20, false}}));
}

// Pen 10 enters text mode. The move and draw after it must still give a vector from (100, 10) to
// (100, 100).
TEST_F(Tek2plot, TextModeBetweenVectors) {
  tek(10001, 0, 0, 0);
  tek(10001, 10, 10, 3);
  tek(10001, 100, 10, 2);
  tek(10001, 0, 0, 10);  // alpha mode
  tek(10001, 100, 10, 3);
  tek(10001, 100, 100, 2);
  const Drawing d = decode();
  EXPECT_EQ(d.segments,
            (std::vector<Segment>{{10, 10, 100, 10, false}, {100, 10, 100, 100, false}}));
}

// The blank line written at the end of a page's drawing (pen 18) goes to
// the terminal as text: the terminal leaves vector (or point) mode first, so
// the blank is no half coordinate, and the next vector starts from the beam.
TEST_F(Tek2plot, BlankLineAtThePageEndIsTextNotACoordinate) {
  plot::set_tek_byte_sink(nullptr);  // bytes and text lines in one stream
  for (const int code : {1, 4, 10001}) {
    // Reading the terminal drains the output left over from the previous code.
    terminal();
    tek(code, 0, 0, 0);
    tek(code, 100, 100, 3);
    tek(code, 400, 100, 2);
    tek(code, 0, 0, 18);
    tek(code, 400, 300, 2);  // on from the beam, no move
    tek(code, 0, 0, 18);
    tek(code, 0, 0, 18);
    tek(code, 0, 0, 1);
    tek(code, 500, 500, 2);  // points
    tek(code, 0, 0, 18);
    tek(code, 600, 500, 2);  // still points
    tek(code, 700, 700, 3);
    tek(code, 800, 700, 2);
    tek(code, 0, 0, 18);
    tek(code, 0, 0, 4);
    // The whole terminal output, blank lines included, is the stream that gets decoded.
    stream_ = terminal();
    const Drawing d = decode();
    EXPECT_EQ(d.segments, (std::vector<Segment>{{100, 100, 400, 100, false},
                                                {400, 100, 400, 300, false},
                                                {700, 700, 800, 700, false}}))
        << "code " << code;
    EXPECT_EQ(d.points, (std::vector<Point>{{500, 500}, {600, 500}})) << "code " << code;
    // tek2plot's diagnostics must not mention "incomplete" for any code.
    EXPECT_EQ(read_file("err.txt").find("incomplete"), std::string::npos)
        << "code " << code << ": " << read_file("err.txt");
  }
}

}  // namespace
