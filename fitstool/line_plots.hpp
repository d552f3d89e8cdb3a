// Test 2: line plots of cuts through the images of one FITS file.  Rows
// (command R) or columns (C) of one or several maps, or their average,
// against the world coordinates the header gives; or a straight cut at any
// angle through a typed centre (A).  The plot is drawn by the graph driver
// and repeated with the same file while "MORE=" is answered yes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fitstool/angled_cuts.hpp"
#include "support/fixed_text.hpp"

namespace fitstool {

// The operation's own record: the answers, selections and labels of the
// current pass, kept between the passes of one call.
struct LinePlotScratch {
  // Texts.
  support::FixedText<2> command;        // the answer to "COMMAND="
  support::FixedText<3> open_format;    // data format reported by openfits
  support::FixedText<3> map_format;     // data format of the map last summarised
  support::FixedText<50> axis_type;     // of the last row or column plot
  support::FixedText<50> step_comment;  // comment of the CDELTn card
  support::FixedText<50> xlabel, ylabel, title;
  support::FixedText<63> summary_line;  // "Map number ... format"
  support::FixedText<80> file_name;     // handed to openfits

  // Selections of the pass; lists are sized from the file and the map.
  std::int32_t nmaps = 0;               // maps in the file
  std::int32_t first_map = 1;           // 0 where the primary header holds an image apart
  std::int32_t opened_planes = 0;       // planes of map 1 as openfits reported them
  std::vector<std::int32_t> maps;       // selected maps
  std::vector<std::int32_t> planes;     // the plane of each selected map
  std::vector<std::int32_t> rows;       // selected rows (R)
  std::vector<std::int32_t> columns;    // selected columns (C)
  std::array<std::int32_t, 2> range{};  // first and last column (R), row (C) or sample
  MapExtent extent;                     // columns and rows every selected map has

  // World coordinates of the plotted axis.
  float x0 = 1.5F;
  float xn = 1.5F;
  float dx = 1.0F;

  // The angled cut: centre, angle and length (the number of samples after
  // sampling), the window of the map that holds it and its value count.
  float centre_x = 0.0F, centre_y = 0.0F;
  float angle = 0.0F, length = 0.0F;
  CutWindow window;
  std::int64_t window_size = 0;
  // The samples of the cut (curve 1 of the plot).
  std::vector<float> samples;

  // Truth values.
  bool first_pass = true;  // the file is still to be opened
  bool more = false;       // the answer to "MORE="
  bool average = false;    // the answer to "PLOT_AVERAGE="
  bool display_loaded = false;  // an S of this call has loaded the image display
  bool cut_drawn = false;       // the pass drew its cut on the image display
};

// Named global record of the operation.
extern LinePlotScratch line_plot_scratch;

// Runs test 2.  Returns 0 after a normal end; 1 when a pass drew nothing
// (a read failed, every chosen pixel is undefined, too many curves, the
// display gave no reply) or its plot could not be written to a plot file;
// openfits' code when the file could not be opened, 2 when a map of the
// file does not have 2 or 3 axes or holds no pixels.
std::int32_t linepl_fits();

}  // namespace fitstool
