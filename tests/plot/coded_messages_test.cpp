// Coded plot messages: the files are looked at, nothing is printed.
#include <gtest/gtest.h>

#include "plot/coded_messages.hpp"
#include "plot_fixture.hpp"

namespace {

class CodedMessages : public plot_test::PlotFixture {};

// Both message files are filled with one repeated character. Every call must print nothing, open
// no unit 99 and create no fort.7 or fort.99, and ploterrs.dat must keep its bytes. The calls
// include a code not in any table, the unit form with -1 and the form with no arguments.
TEST_F(CodedMessages, EmptyTablesPrintNothingAndLeaveNoFiles) {
  write_file("ploterrs.dat", std::string(480, 'P'));
  write_file("dsperrs.dat", std::string(80 * 36, 'D'));
  plot::prtmsg(plot::msg_bad_pen, 15);
  plot::prtmsg(static_cast<std::int32_t>(0x80020001u), 15);
  plot::prtmsg_lu(plot::msg_plot_2a, 15, -1);
  plot::prtmsg(0x12345678, 15);
  plot::prtmsg_();
  EXPECT_TRUE(terminal().empty());
  EXPECT_FALSE(support::is_connected(99));
  EXPECT_FALSE(exists("fort.7"));
  EXPECT_FALSE(exists("fort.99"));
  EXPECT_EQ(read_file("ploterrs.dat"), std::string(480, 'P'));
}

// With neither message file present, the calls still print and create nothing, and lu_def keeps
// its values.
TEST_F(CodedMessages, MissingFilesArePassedOver) {
  plot::prtmsg(plot::msg_bad_pen, 15);
  plot::prtmsg(static_cast<std::int32_t>(0x80020001u), 15);
  EXPECT_TRUE(terminal().empty());
  EXPECT_FALSE(exists("ploterrs.dat"));
  EXPECT_FALSE(exists("fort.99"));
  EXPECT_EQ(plot::lu_def, (std::array<std::int32_t, 4>{5, 6, 7, 4}));
}

}  // namespace
