// The graph driver's inputs: whole xyplot calls (fuzzed data arrays with
// NaN, infinities, huge and tiny values, equal extremes and end markers;
// control words, modes, counts, labels, devices; the dialogue and cursor
// commands typed), and the scaling and axis routines called directly.
//
// Input: a byte choosing the target (xyplot, scale_axis, decode_intervals
// and nhint, axis, alogaxis with the code routines), then that target's
// values; for xyplot what remains is typed at the dialogue and the cursor.
//
// Invariants: while the page's axes are of a length a plot record can hold
// (longer ones are the caller's limit: their positions wrap, as the records
// define), no pen position is non-finite or beyond a record's reach (it
// would wrap to another place of the page); every loop ends (the
// libFuzzer timeout); nothing is read or written outside the arrays (the
// arrays are exactly as long as the call says, under AddressSanitizer);
// scale_axis leaves a finite first value and a finite, nonzero step.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/plot_harness_common.hpp"
#include "graph/linear_axis.hpp"
#include "graph/log_axis.hpp"
#include "graph/scaling.hpp"
#include "graph/state.hpp"
#include "graph/xyplot.hpp"
#include "plot/backend.hpp"
#include "plot/key_input.hpp"
#include "plot/tek_backend.hpp"
#include "support/value_lists.hpp"

namespace {

using plot_fuzz::check;

// The largest position a plot record holds, in inches.
constexpr float record_reach = 32767.0f / 600.0f;

// Axes longer than this are the caller's own limit: a page cannot place
// them in plot records (positions beyond the reach wrap, as the records
// define).
constexpr float longest_checked_axis = 40.0f;

bool page_within_reach() {
  for (const graph::AxisScale& a : graph::xyplot_facts.scale) {
    if (!(std::fabs(a.length) <= longest_checked_axis)) return false;
  }
  return true;
}

void check_pen(float x, float y, int ipen) {
  if (ipen != 2 && ipen != 3 && ipen != -2 && ipen != -3) return;
  if (!page_within_reach()) return;
  const bool finite = std::isfinite(x) && std::isfinite(y);
  if (!finite || std::fabs(x) > record_reach || std::fabs(y) > record_reach) {
    std::fprintf(stderr, "pen %d at (%g, %g)\n", ipen, static_cast<double>(x),
                 static_cast<double>(y));
    plot_fuzz::broken(finite ? "pen position beyond a plot record's reach"
                             : "non-finite pen position");
  }
}

// The devices without their drawing (the records' way to the devices is
// the plot_records harness's): records dropped, the terminal's start-up,
// crosshair and return to text mode kept, the plot record file's key 0.
template <plot::DeviceFamily F>
class Undrawn final : public plot::Backend {
 public:
  plot::DeviceFamily family() const noexcept override { return F; }
  void open(std::int32_t code) override {
    if constexpr (F == plot::DeviceFamily::tektronix) terminal_.open(code);
  }
  void take(const plot::RoutedRecord&) override {}
  void read_cursor(float& x, float& y, std::int32_t& key) override {
    if constexpr (F == plot::DeviceFamily::tektronix) {
      terminal_.read_cursor(x, y, key);
    } else if constexpr (F == plot::DeviceFamily::record_file) {
      key = 0;
    } else {
      key = plot::end_key;
    }
  }
  bool leave_graphics() override {
    return F == plot::DeviceFamily::tektronix && terminal_.leave_graphics();
  }

 private:
  plot::TekBackend terminal_;
};

float value(plot_fuzz::Bytes& in) {
  static constexpr float specials[] = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       -1.0f,
                                       10.0f,
                                       0.5f,
                                       1e-30f,
                                       -1e-30f,
                                       1e30f,
                                       -1e30f,
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(),
                                       support::end_marker};
  const std::uint8_t k = in.byte();
  if (k < 96) return specials[k % std::size(specials)];
  if (k < 192) return static_cast<float>(in.i16()) / static_cast<float>(1 + in.byte());
  return in.raw_float();
}

std::int32_t word(plot_fuzz::Bytes& in) {
  static constexpr std::int32_t small[] = {
      0,  1,  2,  3,  4,  5,   -1,   -2,         10, 11,
      12, 20, 21, 22, 30, 100, 1000, 0x00FF0000, -7, 65536 * 14 + 3};
  const std::uint8_t k = in.byte();
  return k < 160 ? small[k % std::size(small)] : in.i32();
}

constexpr std::array<const char*, 10> device_answers = {"F", "X", "X F", "G",    "A",
                                                        "",  "R", "GR",  "G4 F", "XG A"};

void run_xyplot(plot_fuzz::Bytes& in) {
  const int nplot = in.pick(5);
  const int ndim = 4 + in.pick(13);
  const std::size_t values = static_cast<std::size_t>(std::max(nplot, 1) * ndim);
  std::vector<float> x(values), y(values);
  for (float& v : x) v = value(in);
  for (float& v : y) v = value(in);
  std::vector<std::int32_t> npts(static_cast<std::size_t>(nplot)), style(npts.size()),
      inc(npts.size()), mode(npts.size()), ish(npts.size()), icolor(npts.size());
  for (std::size_t i = 0; i < npts.size(); ++i) {
    npts[i] = in.pick(ndim - 3) - (in.byte() == 255 ? 1 : 0);
    style[i] = word(in);
    inc[i] = word(in);
    mode[i] = word(in);
    ish[i] = word(in);
    icolor[i] = word(in);
  }
  std::array<bool, 2> invert{(in.byte() & 1) != 0, (in.byte() & 1) != 0};
  const std::int32_t prompt = in.pick(3);
  const std::int32_t inter = in.pick(3);
  const std::int32_t keep = in.pick(2);
  const std::string xlabel = in.counted_text(60);
  const std::string ylabel = in.counted_text(60);
  const std::string title = in.counted_text(60);
  const std::string devs = device_answers[static_cast<std::size_t>(in.pick(10))];

  support::terminal::use_memory(in.rest());
  graph::xyplot(x, y, ndim, nplot, npts, style, inc, mode, ish, invert, icolor, prompt, inter,
                xlabel, ylabel, title, devs, keep);
}

void run_scale_axis(plot_fuzz::Bytes& in) {
  const int nplot = 1 + in.pick(4);
  const int ndim = 2 + in.pick(12);
  std::vector<float> data(static_cast<std::size_t>(nplot * ndim));
  for (float& v : data) v = value(in);
  std::vector<std::int32_t> npts(static_cast<std::size_t>(nplot)), mode(npts.size()),
      ish(npts.size()), icolor(npts.size());
  for (std::size_t i = 0; i < npts.size(); ++i) {
    npts[i] = in.pick(ndim + 2) - 1;
    mode[i] = word(in);
    ish[i] = word(in);
    icolor[i] = word(in);
  }
  const float intervals = value(in);
  const int inc = word(in);
  const int axis_flag = in.pick(2);
  graph::scale_axis(data, ndim, nplot, npts, intervals, inc, mode, ish, icolor, axis_flag);
  const float first = data[static_cast<std::size_t>(ndim - 2)];
  const float step = data[static_cast<std::size_t>(ndim - 1)];
  check(std::isfinite(first) && std::isfinite(step) && step != 0.0f,
        "scale_axis left no usable scale");
}

void run_intervals(plot_fuzz::Bytes& in) {
  const float code = value(in);
  const graph::IntervalCount c = graph::decode_intervals(code);
  // A fraction within 0.00005 of 1 rounds to a lead-in of a whole
  // interval (code 5.99996: 100 hundredths); never more.
  check(std::fabs(c.lead_in) <= 1.0f, "lead-in beyond one interval");
  (void)graph::nhint(value(in));
}

graph::AxisOptions options(plot_fuzz::Bytes& in) {
  graph::AxisOptions o{};
  for (auto& w : o) w = static_cast<std::int16_t>(in.pick(5) - 2);
  return o;
}

// A place and length on a page, as the page gives them.
struct Placement {
  float x0, y0, length, angle;
};
Placement placement(plot_fuzz::Bytes& in) {
  static constexpr float angles[] = {0.0f, 90.0f, 180.0f, 270.0f, -90.0f, 45.0f, 30.0f, 1e6f};
  return {static_cast<float>(in.pick(21)) * 0.5f, static_cast<float>(in.pick(17)) * 0.5f,
          static_cast<float>(in.pick(41) - 10) * 0.5f, angles[in.pick(8)]};
}

void run_axis(plot_fuzz::Bytes& in) {
  const Placement p = placement(in);
  const float first = value(in);
  const float step = value(in);
  // The interval count and lead-in as the page gives them: from a coded
  // count.
  const graph::IntervalCount c = graph::decode_intervals(value(in));
  const graph::AxisOptions o = options(in);
  graph::axis(p.x0, p.y0, in.counted_text(70), p.length, p.angle, first, step, c.total, c.lead_in,
              o);
}

void run_alogaxis(plot_fuzz::Bytes& in) {
  const Placement p = placement(in);
  const float lowest = value(in);
  const float decades = value(in);
  const graph::AxisOptions o = options(in);
  (void)graph::alogdecode(lowest);
  (void)graph::alogcode(decades, in.pick(3));
  (void)graph::alogdeccode(lowest, decades, in.pick(3));
  graph::alogaxis(p.x0, p.y0, in.counted_text(70), p.length, p.angle, lowest, decades, o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const plot_fuzz::InScratch in_scratch;
  plot_fuzz::Bytes in(data, size);
  plot_fuzz::fresh_libraries("");
  graph::xyplot_facts = graph::XyplotState{};
  graph::plot_block = graph::PlotBlock{};
  plot::install_backend_for_tests(std::make_unique<Undrawn<plot::DeviceFamily::tektronix>>());
  plot::install_backend_for_tests(std::make_unique<Undrawn<plot::DeviceFamily::record_file>>());
  plot::install_backend_for_tests(std::make_unique<Undrawn<plot::DeviceFamily::postscript>>());
  plot::set_pen_tap(check_pen);

  plot_fuzz::until_stop([&] {
    switch (in.pick(5)) {
      case 0: run_xyplot(in); break;
      case 1: run_scale_axis(in); break;
      case 2: run_intervals(in); break;
      case 3: run_axis(in); break;
      default: run_alogaxis(in); break;
    }
  });
  plot_fuzz::close_libraries();
  graph::xyplot_facts = graph::XyplotState{};
  return 0;
}
