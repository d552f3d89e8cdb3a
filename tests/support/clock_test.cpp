#include "support/clock.hpp"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace {

// The present moment in a strftime layout (the C locale's month names).
std::string now_as(const char* layout) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, layout, &tm);
  return buf;
}

// `clock_text` is read between two readings of the clock in `layout`, so
// that a day or second turning over in between still passes.
void expect_now(const char* layout, std::string (*clock_text)()) {
  const std::string before = now_as(layout);
  const std::string text = clock_text();
  const std::string after = now_as(layout);
  EXPECT_TRUE(text == before || text == after) << text << " not " << before;
  EXPECT_EQ(text.size(), before.size());
}

TEST(Clock, DateIsDayMonthYear) { expect_now("%d-%b-%y", support::date_dd_mon_yy); }

TEST(Clock, TimeIsHoursMinutesSeconds) { expect_now("%H:%M:%S", support::time_hh_mm_ss); }

}  // namespace
