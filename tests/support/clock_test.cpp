#include "support/clock.hpp"

#include <regex>

#include <gtest/gtest.h>

namespace {

TEST(Clock, Layouts) {
  EXPECT_TRUE(std::regex_match(support::date_dd_mon_yy(),
                               std::regex("[0-3][0-9]-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[0-9][0-9]")))
      << support::date_dd_mon_yy();
  EXPECT_TRUE(std::regex_match(support::time_hh_mm_ss(),
                               std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
      << support::time_hh_mm_ss();
}

}  // namespace
