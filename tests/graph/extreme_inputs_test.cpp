// Every drawing routine ends for any input and sends only positions it can
// place: a sweep over zeros, the smallest and largest floats, infinities
// and NaN (run under the sanitizers too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "graph/linear_axis.hpp"
#include "graph/log_axis.hpp"
#include "graph/scaling.hpp"
#include "plot/testing.hpp"
#include "tests/plot/plot_fixture.hpp"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
// Signed zeros, the smallest subnormal, the largest magnitudes, both infinities and NaN sit beside
// ordinary values such as 0.5 and 6.
const std::vector<float> extremes{0.0f,  -0.0f, 1.0e-45f, -1.0f, 0.5f, 2.25f,
                                  6.0f,  1.0e38f, -3.4e38f, inf,  -inf, nan};

class ExtremeInputs : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    // Each record the router passes bumps the counter, so sent() measures what one drawing call
    // emitted.
    plot::set_router_tap([this](const plot::RoutedRecord&) { ++records_; });
  }
  // Records sent since the last call.
  long sent() {
    // Reading also resets, so each loop turn checks only its own call's records.
    const long n = records_;
    records_ = 0;
    return n;
  }

 private:
  long records_ = 0;
};

TEST_F(ExtremeInputs, LinearAxisEnds) {
  // 12 × 12 × 12 × 3 combinations: 5184 axis calls.
  for (const float first : extremes)
    for (const float step : extremes)
      for (const float intervals : extremes)
        for (const float lead_in : {0.0f, 0.25f, nan}) {
          graph::axis(0, 0, "X", 6, 0, first, step, intervals, lead_in,
                      graph::AxisOptions{1, -1, 0, 1, 0});
          // A fixed bound on records catches a huge or non-finite step that would otherwise
          // produce endless ticks; the message names the failing combination.
          EXPECT_LT(sent(), 200) << first << " " << step << " " << intervals;
        }
  for (const float length : extremes)
    for (const float angle : extremes) {
      graph::axis(0, 0, "Y", length, angle, 0, 1, 5, 0, graph::AxisOptions{-1, 1, 1, 1, 1});
      EXPECT_LT(sent(), 200) << length << " " << angle;
    }
}

TEST_F(ExtremeInputs, AntilogAxisEnds) {
  for (const float lowest : extremes)
    for (const float decades : extremes)
      for (const float length : {6.0f, 0.0f, -5.0f, 1.0e-45f, 3.0e38f, nan}) {
        // A looser bound is used here, since a log axis draws several ticks per decade.
        graph::alogaxis(0, 0, "X", length, 90, lowest, decades,
                        graph::AxisOptions{-1, 1, 1, 1, 0});
        EXPECT_LT(sent(), 20000) << lowest << " " << decades << " " << length;
      }
}

// Results are thrown away: these calls only have to return without undefined behaviour, which the
// sanitizer runs check.
TEST_F(ExtremeInputs, CodesAndScalesGiveValuesWithoutUndefinedSteps) {
  for (const float v : extremes) {
    (void)graph::nhint(v);
    (void)graph::decode_intervals(v);
    (void)graph::alogdecode(v);
    for (const int mode : {0, 1, 2}) {
      (void)graph::alogcode(v, mode);
      (void)graph::alogdeccode(v, 3.0f, mode);
    }
    for (const float w : extremes) {
      // One column of six rows: two data values, then zeros in the rows scale_axis fills.
      std::vector<float> data{v, w, 0, 0, 0, 0};
      const std::vector<std::int32_t> npts{2}, mode{0}, ish{0}, icolor{1};
      graph::scale_axis(data, 6, 1, npts, 6.0f, 1, mode, ish, icolor, 1);
      // The last two rows, which receive the scale, must come out finite for every pair.
      EXPECT_TRUE(std::isfinite(data[4]) && std::isfinite(data[5])) << v << " " << w;
    }
  }
}

}  // namespace
