#pragma once
// The graph driver's working state: one named global record, reset at every
// entry of xyplot, plus the cursor-position record plot_block.  The page
// keeps its scale per axis here so that the cursor loop can turn cursor
// positions into data values and back.

#include "graph/curves.hpp"
#include "plot/devices.hpp"
#include "support/fixed_text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace graph {

// How an axis is scaled; the letters are the ones the dialogue offers.
enum class ScaleMode : char {
  linear_automatic = 'A',
  linear_manual = 'B',
  antilog_automatic = 'C',
  antilog_manual = 'D',
};

constexpr bool is_antilog(ScaleMode m) {
  return m == ScaleMode::antilog_automatic || m == ScaleMode::antilog_manual;
}

// Index of an axis in the per-axis arrays below.
enum Axis : int { x_axis = 0, y_axis = 1 };

// The scale of the page for one axis, as it was drawn.  On an antilog axis
// first and step are common logarithms, intervals is 6 (X) or 5 (Y) and
// lead_in is 0.  A data value v lies at
//   (v - first) / (step * intervals / length) + lead_in * length / intervals
// inches from the start of the axis (mirrored about length when inverted).
struct AxisScale {
  float length = 0.0f;        // axis length, inches
  float intervals = 0.0f;     // total interval count along the axis
  float lead_in = 0.0f;       // part of an interval before the first value
  float first = 0.0f;         // first labelled value
  float step = 0.0f;          // value per interval
  float lowest_code = 0.0f;   // antilog: lowest value, coded log.antilog
  float decades_code = 0.0f;  // antilog: decades, coded log.antilog
};

// The control words of one axis as decoded at entry (restored by O and o).
struct ControlWords {
  float length = 0.0f;
  float intervals = 0.0f;     // coded interval count (manual linear)
  float lowest = 0.0f;        // lowest labelled value (manual linear)
  float step = 0.0f;          // value per interval (manual linear)
  float lowest_code = 0.0f;   // antilog manual
  float decades_code = 0.0f;  // antilog manual
};

// An extra axis drawn opposite an axis in other units (commands X x Y y).
struct ExtraAxis {
  float factor = 0.0f;        // linear: data value times factor; 0 = none
  float step = 0.0f;          // linear: value per interval of the extra axis
  bool linear = false;        // an extra linear axis is requested
  bool antilog = false;       // an extra antilog axis is requested
  float lowest_code = 0.0f;   // antilog: codes typed for it
  float decades_code = 0.0f;
  support::FixedText<50> label;
};

inline constexpr float origin_x = 1.0f;  // plot origin from the device origin
inline constexpr float origin_y = 0.6f;

struct XyplotState {
  // Scale and mirror-axis (opposite side) mode of each axis, and the copies
  // the commands O and o restore.
  std::array<ScaleMode, 2> scale_mode{};
  std::array<ScaleMode, 2> mirror_mode{};
  std::array<ScaleMode, 2> saved_scale_mode{};
  std::array<ScaleMode, 2> saved_mirror_mode{};
  std::array<ControlWords, 2> saved_control{};
  std::array<bool, 2> saved_invert{};

  // The page's scale per axis (set by every page, read by the cursor loop).
  std::array<AxisScale, 2> scale{};

  float annotation_height = 0.14f;
  std::array<SymbolOverride, symbol_override_entries> overrides{};
  std::int32_t override_count = 0;

  bool symbols_present = false;
  std::vector<float> symbol_height;        // current, one per curve
  std::vector<float> saved_symbol_height;  // copies for O and o

  // Labels: as the caller gave them, and as drawn (50 characters each).
  support::FixedText<50> caller_xlabel, caller_ylabel, caller_title;
  support::FixedText<50> xlabel, ylabel, title;

  // Ten 3-character device codes, kept for every page of the call.
  plot::DeviceLetters device_codes{};

  bool dialogue_again = false;   // set by command I, cleared by the device step
  bool factor_pending = false;   // set by command F
  // Kept from call to call (the entry reset leaves them): the factor of
  // command F, the colour of commands b and c, the line style of S.
  float factor = 1.0f;
  std::int32_t colour_value = 0;
  std::int32_t line_style_value = 0;
  std::array<ExtraAxis, 2> extra{};

  std::int32_t coordinate_line = 1;  // text line of command C's next pair
  // A page is drawn and not yet ended (pen 999): set by the page, cleared
  // where it is ended.
  bool page_open = false;
};

// The driver's state record; xyplot resets it at entry.
inline XyplotState xyplot_facts;

// Cursor positions recorded by command C (end markers after every entry).
inline constexpr std::size_t plot_block_pairs = 1000;
struct PlotBlock {
  std::array<float, plot_block_pairs> x{};
  std::array<float, plot_block_pairs> y{};
};
inline PlotBlock plot_block;

}  // namespace graph
