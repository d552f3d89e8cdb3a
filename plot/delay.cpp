#include "plot/delay.hpp"

#include <sys/resource.h>

#include <cmath>

namespace plot {

namespace {

std::function<void(float)> delay_hook;

// CPU time of the process in hundredths of a second; false when it cannot
// be read.
bool read_cpu(long& hundredths) noexcept {
  rusage ru{};
  if (getrusage(RUSAGE_SELF, &ru) != 0) return false;
  const long long us = (static_cast<long long>(ru.ru_utime.tv_sec) + ru.ru_stime.tv_sec) * 1000000LL +
                       ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
  hundredths = static_cast<long>(us / 10000);
  return true;
}

}  // namespace

long cpu_hundredths() noexcept {
  long h = 0;
  return read_cpu(h) ? h : 0;
}

void delay(float seconds) {
  if (delay_hook) {
    delay_hook(seconds);
    return;
  }
  // Nothing to wait for (also NaN); no request may spin for ever.
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
  // Hundredths of CPU time to count: at least one.
  long needed = static_cast<long>(std::ceil(static_cast<double>(seconds) * 100.0 - 1e-3));
  if (needed < 1) needed = 1;
  long previous = 0;  // this reading only starts the count
  if (!read_cpu(previous)) return;  // no clock to count: no pause rather than a hang
  long counted = 0;
  while (counted < needed) {
    long now = 0;
    if (!read_cpu(now)) return;
    counted += now - previous;
    previous = now;
  }
}

void set_delay_hook(std::function<void(float)> hook) { delay_hook = std::move(hook); }

}  // namespace plot
