// Reading the chosen columns of the data files into the curve arrays and
// the one call of the graph driver that plots them.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace colplot {

inline constexpr int max_curves = 200;
inline constexpr int max_files = 10;

// One data file of the dialogue.
struct DataFile {
  int unit = 0;
  std::string name;               // for messages
  std::int64_t header_lines = 0;
  std::int64_t data_lines = 0;    // every line after the header lines
  int columns = 0;                // most words on a data line (at most 64)
  std::vector<std::int32_t> absc; // abscissa column of each curve it gives X to
  std::vector<std::int32_t> ord;  // ordinate column of each curve it gives Y to
  int first_curve = 0;            // 0-based curve of its first column pair
  std::int64_t points = 0;        // data lines read (the curves' point count)
};

// The answers of the input dialogue.  Layout 1: one file with both lists;
// layout 2: the abscissa file, then the ordinate file; layout 3: each file
// with both lists for its own curves.
struct ColumnPlan {
  int choice = 1;
  std::vector<DataFile> files;
  int ncurves = 0;
  std::int64_t maxpts = 0;
  std::vector<std::int32_t> npts;  // point count of each curve
};

// Rewinds a data file and reads past its header lines; a file that has
// become shorter stops the program.
void skip_header(const DataFile& file);

// A data file that cannot be read: a fatal stop naming it.
[[noreturn]] void cannot_read(const DataFile& file, const std::error_code& ec);

// Reads the columns (the files positioned after their header lines), gives
// every curve its style from the setup file on unit `setup_lu` or the
// simple defaults, and calls the graph driver once with automatic scales,
// no device named (it asks "DEVICES="), prompting off and interaction on.
void colplot1(const ColumnPlan& plan, int setup_lu);

}  // namespace colplot
