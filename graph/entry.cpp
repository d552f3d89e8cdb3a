// The entry checks and the entry reset of xyplot.

#include "graph/entry.hpp"

#include "graph/curve_modes.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/value_lists.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace graph {

namespace {

// Level -3 message prefixed with the routine name; every refusal in `call_fits` returns false
// right after it.
void refuse(std::string_view why) {
  support::error(-3, std::string("XYPLOT: ") + std::string(why) + ";  nothing is drawn");
}

// A negative need never fits; the cast then compares two unsigned values safely across types.
bool fits(std::size_t have, std::int64_t need) {
  return need >= 0 && static_cast<std::uint64_t>(need) <= have;
}

}  // namespace

bool call_fits(const Call& call) {
  // The last four rows of every column hold the axis control words, so fewer than 4 rows leave no
  // room for them.
  if (call.ndim < 4) {
    refuse("NDIM is below 4 (no room for the axis control words)");
    return false;
  }
  if (call.nplot < 0) {
    refuse("the number of curves is negative");
    return false;
  }
  // With no curves, column 1 is still read for its control words, so at least one column of ndim
  // values is needed.
  const std::int64_t columns = std::max<std::int64_t>(call.nplot, 1);
  // Computed in 64 bits, so a product of two large int counts cannot overflow before the size
  // check.
  const std::int64_t values = columns * call.ndim;
  if (!fits(call.x.size(), values) || !fits(call.y.size(), values)) {
    refuse("the X or Y array holds fewer than NDIM x NPLOT values");
    return false;
  }
  for (const std::size_t words : {call.npts.size(), call.style.size(), call.inc.size(),
                                  call.mode.size(), call.ish.size(), call.icolor.size()}) {
    if (!fits(words, call.nplot)) {
      refuse("a per-curve array holds fewer than NPLOT words");
      return false;
    }
  }
  for (int i = 1; i <= call.nplot; ++i) {
    // Example: ndim 10 allows at most 6 points, since rows 7 to 10 hold the control words.
    if (call.npts[static_cast<std::size_t>(i - 1)] > call.ndim - 4) {
      refuse("curve " + support::format_i(i, 1) + " has more points than NDIM - 4");
      return false;
    }
  }
  return true;
}

ScaleMode decode_scale_mode(float length, float step) {
  // Compared in this order: a length of 0 means linear automatic whatever the step, and a nonzero
  // step means linear manual. A length of 6 with step 0 gives antilog manual.
  if (length == 0.0f) return ScaleMode::linear_automatic;
  if (step != 0.0f) return ScaleMode::linear_manual;
  if (length == -1.0f) return ScaleMode::antilog_automatic;
  return ScaleMode::antilog_manual;
}

namespace {

void decode_axis(const Call& call, Axis a, XyplotState& s) {
  const float standard = a == x_axis ? 6.0f : 5.0f;
  const auto i = static_cast<std::size_t>(a);
  const ScaleMode m = decode_scale_mode(call.control(a, 0), call.control(a, 3));
  s.scale_mode[i] = m;
  // The mirror mode starts equal to the decoded mode; the dialogue later updates it only while the
  // axis has neither extra flag set.
  s.mirror_mode[i] = m;
  ControlWords w;
  switch (m) {
    case ScaleMode::linear_automatic:
    case ScaleMode::antilog_automatic:
      // Automatic modes ignore the caller's words and keep the standard length and interval count
      // (6 for X, 5 for Y).
      w.length = standard;
      w.intervals = standard;
      break;
    case ScaleMode::linear_manual:
      w.length = call.control(a, 0);
      w.intervals = call.control(a, 1);
      w.lowest = call.control(a, 2);
      w.step = call.control(a, 3);
      break;
    case ScaleMode::antilog_manual:
      w.length = call.control(a, 0);
      w.decades_code = call.control(a, 1);
      w.lowest_code = call.control(a, 2);
      break;
  }
  s.saved_control[i] = w;
}

// Symbol height of a symbol code word: bits 16-23 in hundredths of an inch,
// 0.14 inch when they are 0.
float symbol_height(std::int32_t ish) {
  // The mask leaves the byte in place; 6553600 is 65536 × 100, so it shifts the byte down and
  // converts hundredths to inches at once. Example: byte 10 gives 0.1 inch.
  const std::int32_t hundredths = ish & 0x00FF0000;
  return hundredths == 0 ? 0.14f : static_cast<float>(hundredths) / 6553600.0f;
}

}  // namespace

void reset_state(const Call& call) {
  for (float& v : plot_block.x) support::setend(v);
  for (float& v : plot_block.y) support::setend(v);

  XyplotState& s = xyplot_facts;
  const auto nplot = static_cast<std::size_t>(call.nplot);
  // Assumes `call_fits` passed, so mode and ish hold at least nplot words.
  const auto modes = call.mode.first(nplot);
  // Set only for modes that place markers: not the polyline (0), not error bars, not histograms.
  // The dialogue asks symbol heights only when this is set.
  s.symbols_present = std::any_of(modes.begin(), modes.end(), [](std::int32_t m) {
    return m != 0 && m != mode_error_bars && !is_histogram_mode(m);
  });

  s.annotation_height = 0.14f;
  s.overrides.fill(SymbolOverride{});
  s.override_count = 0;

  decode_axis(call, x_axis, s);
  decode_axis(call, y_axis, s);

  s.caller_xlabel = call.xlabel;
  s.caller_ylabel = call.ylabel;
  s.caller_title = call.title;
  s.xlabel = call.xlabel;
  s.ylabel = call.ylabel;
  s.title = call.title;

  // The saved copies keep the entry values so they can be put back later without rereading the
  // call.
  s.saved_invert = *call.invert;
  s.saved_scale_mode = s.scale_mode;
  s.saved_mirror_mode = s.mirror_mode;

  s.symbol_height.resize(nplot);
  for (std::size_t i = 0; i < nplot; ++i) s.symbol_height[i] = symbol_height(call.ish[i]);
  s.saved_symbol_height = s.symbol_height;

  s.factor_pending = false;
  s.extra = {};
  s.dialogue_again = false;
  s.scale = {};
}

}  // namespace graph
