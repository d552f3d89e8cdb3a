// What the colplot end-to-end suites share: data files made by numpy, a
// colplot run, the dialogue texts a user sees, an independent reader of the
// plot record file "plot.plt" and a Ghostscript rendering of "vect.rpl".
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/device_menu.hpp"
#include "tests/e2e/harness.hpp"

namespace colplot_e2e {

inline const char* const python = "/usr/bin/python3";  // Debian's, with python3-numpy
inline const char* const ghostscript = "/usr/bin/gs";

using Files = std::map<std::string, std::string>;

// The files a short numpy script writes (numpy imported as np).
inline Files numpy_files(const std::string& script) {
  e2e::RunOptions o;
  o.program = python;
  o.args = {"-c", "import numpy as np\n" + script};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  return r.files;
}

inline e2e::RunResult colplot(const Files& files, const std::string& typed) {
  e2e::RunOptions o;
  o.program = "colplot";
  o.files = files;
  o.input = typed;
  o.timeout = std::chrono::milliseconds(20000);
  return e2e::run(o);
}

// Names of the files a run left.
inline std::vector<std::string> names(const e2e::RunResult& r) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : r.files) out.push_back(name);
  return out;
}

inline std::string today() {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%s-%02d", tm.tm_mday, months[tm.tm_mon],
                tm.tm_year % 100);
  return text;
}

// --- the texts of the dialogue -------------------------------------------

inline const std::string layout_menu =
    " Enter a choice for the input data:\n"
    "      1 = Abscissa and ordinate data for one or more plots in one file\n"
    "          (default)\n"
    "      2 = Abscissa data in one file and ordinate data in another file for\n"
    "          one or more plots\n"
    "      3 = Abscissa and ordinate data for first plot in first file,\n"
    "          additional data for additional plots in successive files, up\n"
    "          to a maximum of ten files\n"
    " CHOICE=";

inline const std::string name_question = " Enter the file name:\n FILE=";
inline const std::string header_question = " How many lines are in the header?  (default = 1)\n ";
inline const std::string abscissa_question =
    " Enter the column(s) to be plotted as abscissa values:\n COLUMNS_ABSCISSA=";
inline const std::string ordinate_question =
    " Enter the column(s) to be plotted as ordinate values:\n COLUMNS_ORDINATE=";
inline const std::string setup_question =
    " Open the setup file:  (default = xyplot_setup.dat)\n SETUP_FILE=";
inline const std::string no_availability_file =
    " ERROR:  display-plotting_availability.dat was not found\n"
    " Prompts will include all supported devices\n";
inline const std::string device_question = e2e::device_menu_text() + " DEVICES=";

// A header line as it is echoed: 132 characters.
inline std::string echoed(const std::string& header) {
  std::string line = header.substr(0, 132);
  line.resize(132, ' ');
  return line + "\n";
}

inline std::string count_report(int columns, long lines) {
  char text[96];
  std::snprintf(text, sizeof text, " There are %3d columns of data, and %ld lines of data\n",
                columns, lines);
  return text;
}

// The answer echo of an empty answer to SETUP_FILE=.
inline std::string default_setup_echo() {
  std::string echo = " xyplot_setup.dat";
  echo.resize(81, ' ');
  return echo + "\n";
}

// --- the plot record file ------------------------------------------------

struct PlotRecord {
  int op = 0;
  int a = 0, b = 0;           // the two 16-bit fields, signed
  std::uint32_t word = 0;     // the same four bytes as one 32-bit value
  bool has_header = false;    // text and marker records
  int angle = 0, hx = 0, hy = 0;
  std::string chars;
};

inline std::vector<PlotRecord> plot_records(const std::string& file) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
  const auto frame_length = [&](std::size_t i) {
    return (std::uint32_t(byte(i)) << 24) | (std::uint32_t(byte(i + 1)) << 16) |
           (std::uint32_t(byte(i + 2)) << 8) | std::uint32_t(byte(i + 3));
  };
  std::vector<std::string> payloads;
  std::size_t at = 0;
  while (at < file.size()) {
    if (at + 4 > file.size()) {
      ADD_FAILURE() << "a frame cut short at byte " << at;
      break;
    }
    const std::uint32_t n = frame_length(at);
    if (at + 8 + n > file.size() || frame_length(at + 4 + n) != n) {
      ADD_FAILURE() << "the frame at byte " << at << " is not closed by its length";
      break;
    }
    payloads.push_back(file.substr(at + 4, n));
    at += 8 + n;
  }
  const auto s16 = [](const std::string& p, std::size_t i) {
    return static_cast<int>(static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[i]) |
                                   (static_cast<std::uint8_t>(p[i + 1]) << 8))));
  };
  std::vector<PlotRecord> out;
  for (std::size_t k = 0; k < payloads.size(); ++k) {
    const std::string& p = payloads[k];
    if (p.size() != 5) {
      ADD_FAILURE() << "record " << k << " has " << p.size() << " bytes";
      break;
    }
    PlotRecord r;
    r.op = static_cast<std::uint8_t>(p[0]) & 0x7F;
    r.a = s16(p, 1);
    r.b = s16(p, 3);
    r.word = static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.a)) |
             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.b)) << 16);
    if ((r.op == 4 || r.op == 8 || r.op == 9) && k + 1 < payloads.size()) {
      const std::string& h = payloads[++k];
      r.has_header = h.size() >= 6;
      if (r.has_header) {
        r.angle = s16(h, 0);
        r.hx = s16(h, 2);
        r.hy = s16(h, 4);
        r.chars = h.substr(6);
      }
    }
    out.push_back(r);
  }
  return out;
}

inline constexpr int op_end = 0, op_draw = 2, op_move = 3, op_factor = 5, op_marker = 9,
                     op_colour = 12;

inline float as_float(std::uint32_t word) {
  float f = 0;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
};

// The positions of the marker records, in record units from the page origin.
inline std::vector<Point> markers(const std::vector<PlotRecord>& recs) {
  std::vector<Point> out;
  for (const PlotRecord& r : recs) {
    if (r.op == op_marker) out.push_back({r.hx, r.hy});
  }
  return out;
}

// --- Ghostscript ---------------------------------------------------------

// A rendering at 72 dots an inch, grey levels, rows from the top.
struct Raster {
  int w = 0, h = 0;
  std::string px;

  bool inked(int col, int row) const {
    return col >= 0 && row >= 0 && col < w && row < h &&
           static_cast<std::uint8_t>(px[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                                       static_cast<std::size_t>(col)]) < 128;
  }
  // Ink within `reach` dots of the place of the point (u, v) in 1/600 inch
  // on the page: the writer turns the page, so it lands at the PostScript
  // point (588 - 0.12 v, 0.12 u).
  bool inked_near(double u, double v, int reach = 2) const {
    const int col = static_cast<int>(588.0 - 0.12 * v + 0.5);
    const int row = h - static_cast<int>(0.12 * u + 0.5);
    for (int dr = -reach; dr <= reach; ++dr) {
      for (int dc = -reach; dc <= reach; ++dc) {
        if (inked(col + dc, row + dr)) return true;
      }
    }
    return false;
  }
};

// A PGM file ("P5", width, height, largest value, each perhaps after a
// comment line; one byte of white space before the pixels).
inline Raster read_pgm(const std::string& pgm) {
  std::vector<long> fields;
  std::size_t at = 2;
  while (pgm.rfind("P5", 0) == 0 && fields.size() < 3 && at < pgm.size()) {
    if (pgm[at] == '#') {
      at = pgm.find('\n', at);
      if (at == std::string::npos) break;
    } else if (std::isdigit(static_cast<unsigned char>(pgm[at]))) {
      std::size_t used = 0;
      fields.push_back(std::stol(pgm.substr(at, 12), &used));
      at += used;
      continue;
    }
    ++at;
  }
  Raster g;
  if (fields.size() == 3 && at < pgm.size()) {
    g.w = static_cast<int>(fields[0]);
    g.h = static_cast<int>(fields[1]);
    g.px = pgm.substr(at + 1);
  }
  EXPECT_EQ(g.px.size(), static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
  return g;
}

// Every page of a PostScript file, rendered.
inline std::vector<Raster> render_pages(const std::string& postscript) {
  e2e::RunOptions o;
  o.program = ghostscript;
  o.files = {{"vect.rpl", postscript}};
  o.args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r72",
            "-sOutputFile=page%d.pgm", "vect.rpl"};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  std::vector<Raster> pages;
  for (int k = 1; r.files.count("page" + std::to_string(k) + ".pgm") != 0; ++k) {
    pages.push_back(read_pgm(r.file("page" + std::to_string(k) + ".pgm")));
  }
  return pages;
}

// The first page.
inline Raster render(const std::string& postscript) {
  std::vector<Raster> pages = render_pages(postscript);
  EXPECT_FALSE(pages.empty());
  return pages.empty() ? Raster{} : pages.front();
}

}  // namespace colplot_e2e
