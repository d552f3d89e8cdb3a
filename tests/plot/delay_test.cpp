// The CPU-time delay, measured for real.
#include <gtest/gtest.h>
#include <time.h>

#include <limits>

#include "plot/delay.hpp"

namespace {

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST(Delay, CountsCpuTimeInHundredths) {
  struct Case {
    float seconds;
    long hundredths;  // at least this many counted
  };
  for (const Case c : {Case{0.05f, 5}, Case{0.0002f, 1}, Case{0.1f, 10}}) {
    const long before = plot::cpu_hundredths();
    const double t0 = cpu_seconds();
    plot::delay(c.seconds);
    const double used = cpu_seconds() - t0;
    EXPECT_GE(plot::cpu_hundredths() - before, c.hundredths) << c.seconds;
    // The counted hundredths are whole ticks of the CPU clock: at least one
    // tick less than asked has really been used.
    EXPECT_GE(used, (c.hundredths - 1) * 0.01) << c.seconds;
    EXPECT_LT(used, c.seconds + 0.5) << c.seconds;
  }
}

TEST(Delay, NothingToWaitForReturnsAtOnce) {
  const double t0 = cpu_seconds();
  for (const float s : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
    plot::delay(s);
  }
  EXPECT_LT(cpu_seconds() - t0, 0.005);
}

TEST(Delay, HookReplacesThePause) {
  float asked = 0.0f;
  plot::set_delay_hook([&](float s) { asked = s; });
  const double t0 = cpu_seconds();
  plot::delay(0.5f);
  plot::set_delay_hook(nullptr);
  EXPECT_EQ(asked, 0.5f);
  EXPECT_LT(cpu_seconds() - t0, 0.05);
}

}  // namespace
