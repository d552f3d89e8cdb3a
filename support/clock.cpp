// Wall-clock date and time in the layouts of the logs and file names.
#include "support/clock.hpp"

#include <cstdio>
#include <ctime>

namespace support {
namespace {

// Each call reads the clock anew and fills its own tm through localtime_r, so a date and a time
// taken by two separate calls can straddle midnight.
std::tm local_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::string date_dd_mon_yy() {
  static constexpr const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm tm = local_now();
  char buf[16];
  // tm_mon runs 0 to 11, so % 12 only keeps the index inside the table; tm_year counts from 1900,
  // and % 100 keeps the year's last two digits.
  std::snprintf(buf, sizeof buf, "%02d-%s-%02d", tm.tm_mday, months[tm.tm_mon % 12],
                (tm.tm_year + 1900) % 100);
  return buf;
}

std::string time_hh_mm_ss() {
  const std::tm tm = local_now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace support
