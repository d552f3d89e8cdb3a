// Test program: one or two calls of xyplot from a description file, then
// the end of the plot on every device.
//
//   xyplot_page FILE
//
// FILE holds keyword lines, then curves:
//   ndim N                 rows of each column (default: most points + 4)
//   prompt P | inter I | keep K | calls C       (integers; calls 1 or 2)
//   devs TEXT              the device codes, as the rest of the line
//   invert A B             0 or 1 for the X and Y axes
//   xlabel TEXT | ylabel TEXT | title TEXT
//   xcontrol a b c d | ycontrol a b c d    rows n-3..n of column 1
//   curve MODE ISH ICOLOR STYLE INC        (integers; 0x.. for hex)
//   x y                    one point a line: numbers, "*" the end marker,
//                          "nan", "inf", "-inf"
//   npts N                 the point count passed for the last curve
//                          (when it differs from the points given)
// After the calls the control words, INVERT, ISH and ICOLOR the caller got
// back are printed on standard error; standard output is the terminal.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "graph/xyplot.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "support/stop.hpp"
#include "support/value_lists.hpp"

namespace {

struct Curve {
  std::int32_t mode = 0, ish = 0, icolor = 0, style = 0, inc = 1;
  std::vector<float> x, y;
  std::int32_t npts = -1;  // -1: the points given
};

struct Page {
  int ndim = 0;
  std::int32_t prompt = 0, inter = 0, keep = 0, calls = 1;
  std::string devs, xlabel, ylabel, title;
  std::array<bool, 2> invert{false, false};
  std::array<float, 4> xcontrol{}, ycontrol{};
  std::vector<Curve> curves;
};

float value(const std::string& word) {
  if (word == "*") return support::end_marker;
  return std::strtof(word.c_str(), nullptr);
}

std::int32_t integer(const std::string& word) {
  return static_cast<std::int32_t>(std::strtoll(word.c_str(), nullptr, 0));
}

// The rest of a keyword line after one blank.
std::string rest(const std::string& line, const std::string& key) {
  return line.size() > key.size() + 1 ? line.substr(key.size() + 1) : std::string();
}

bool read_page(const char* name, Page& page) {
  std::ifstream in(name);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "ndim") words >> page.ndim;
    else if (key == "prompt") words >> page.prompt;
    else if (key == "inter") words >> page.inter;
    else if (key == "keep") words >> page.keep;
    else if (key == "calls") words >> page.calls;
    else if (key == "devs") page.devs = rest(line, key);
    else if (key == "xlabel") page.xlabel = rest(line, key);
    else if (key == "ylabel") page.ylabel = rest(line, key);
    else if (key == "title") page.title = rest(line, key);
    else if (key == "invert") words >> page.invert[0] >> page.invert[1];
    else if (key == "xcontrol" || key == "ycontrol") {
      auto& c = key == "xcontrol" ? page.xcontrol : page.ycontrol;
      for (float& v : c) {
        std::string w;
        words >> w;
        v = value(w);
      }
    } else if (key == "curve") {
      Curve c;
      std::string m, s, col, st, inc;
      words >> m >> s >> col >> st >> inc;
      c.mode = integer(m);
      c.ish = integer(s);
      c.icolor = integer(col);
      c.style = integer(st);
      c.inc = integer(inc);
      page.curves.push_back(c);
    } else if (key == "npts" && !page.curves.empty()) {
      words >> page.curves.back().npts;
    } else if (!page.curves.empty()) {
      std::string yw;
      words >> yw;
      page.curves.back().x.push_back(value(key));
      page.curves.back().y.push_back(value(yw));
    }
  }
  return true;
}

void print_words(const char* name, const std::vector<float>& a, int ndim) {
  std::fprintf(stderr, "%s", name);
  for (int k = ndim - 4; k < ndim; ++k) std::fprintf(stderr, " %.9g", a[static_cast<std::size_t>(k)]);
  std::fprintf(stderr, "\n");
}

void print_ints(const char* name, const std::vector<std::int32_t>& a) {
  std::fprintf(stderr, "%s", name);
  for (const std::int32_t v : a) std::fprintf(stderr, " %d", v);
  std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  support::start_program();
  Page page;
  if (argc != 2 || !read_page(argv[1], page)) {
    std::fprintf(stderr, "usage: xyplot_page FILE (a readable page description)\n");
    support::stop_program(support::exit_fatal);
  }

  int most = 0;
  for (const Curve& c : page.curves) most = std::max(most, static_cast<int>(c.x.size()));
  const int ndim = page.ndim > 0 ? page.ndim : most + 4;
  const std::size_t columns = std::max<std::size_t>(page.curves.size(), 1);
  std::vector<float> x(columns * static_cast<std::size_t>(ndim), 0.0f);
  std::vector<float> y(x.size(), 0.0f);
  std::vector<std::int32_t> npts, style, inc, mode, ish, icolor;
  for (std::size_t k = 0; k < page.curves.size(); ++k) {
    const Curve& c = page.curves[k];
    // Points that do not fit the column are not stored (a caller error
    // the driver must refuse).
    const std::size_t rows = std::min(c.x.size(), static_cast<std::size_t>(std::max(ndim - 4, 0)));
    for (std::size_t i = 0; i < rows; ++i) {
      x[k * static_cast<std::size_t>(ndim) + i] = c.x[i];
      y[k * static_cast<std::size_t>(ndim) + i] = c.y[i];
    }
    npts.push_back(c.npts >= 0 ? c.npts : static_cast<std::int32_t>(c.x.size()));
    style.push_back(c.style);
    inc.push_back(c.inc);
    mode.push_back(c.mode);
    ish.push_back(c.ish);
    icolor.push_back(c.icolor);
  }
  if (ndim >= 4) {
    for (int k = 0; k < 4; ++k) {
      x[static_cast<std::size_t>(ndim - 4 + k)] = page.xcontrol[static_cast<std::size_t>(k)];
      y[static_cast<std::size_t>(ndim - 4 + k)] = page.ycontrol[static_cast<std::size_t>(k)];
    }
  }

  const auto nplot = static_cast<std::int32_t>(page.curves.size());
  for (int call = 0; call < page.calls; ++call) {
    graph::xyplot(x, y, ndim, nplot, npts, style, inc, mode, ish, page.invert, icolor,
                  page.prompt, page.inter, page.xlabel, page.ylabel, page.title, page.devs,
                  page.keep);
  }

  if (ndim >= 4) {
    print_words("xcontrol", x, ndim);
    print_words("ycontrol", y, ndim);
  }
  std::fprintf(stderr, "invert %d %d\n", page.invert[0] ? 1 : 0, page.invert[1] ? 1 : 0);
  print_ints("ish", ish);
  print_ints("icolor", icolor);

  plot::resettek();
  plot::plot(0.0f, 0.0f, 9999);
  support::stop_program(support::exit_normal);
}
