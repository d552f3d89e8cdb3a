// support::reset_for_tests: every global of the library back at program
// start, whatever a test left behind.
#include "support/testing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/byte_order.hpp"
#include "support/dialogue.hpp"
#include "support/do_loop.hpp"
#include "support/key_buffer.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "tests/support/fake_tty.hpp"
#include "tests/support/test_session.hpp"

namespace {

class ResetForTests : public support_testing::DialogueSession {};

TEST_F(ResetForTests, EveryGlobalBackAtProgramStart) {
  // Leave something behind in each.
  support::write_files = 1;
  support::setlev(-5);
  support::strkey("(N=4)");
  type("2\n3\nleft over\n");
  std::int32_t state = 0;
  support::do_loop(state);  // reads "$=" and "&=": a step is current
  ASSERT_TRUE(support::do_loop_running());
  support::sys_endian = 'L';
  bool cleaned = false;
  support::register_cleanup([&cleaned] { cleaned = true; });
  ASSERT_FALSE(support::write_line(20, "kept open"));
  support::inject_write_failure(1, true);

  support::reset_for_tests();

  EXPECT_EQ(support::write_files, 0);
  EXPECT_EQ(support::key_buffer(), std::string(support::key_buffer_size, '\0'));
  EXPECT_EQ(support::presets_taken(), 0U);
  EXPECT_EQ(support::bkey, std::string(support::key_buffer_size, '\0'));
  EXPECT_FALSE(support::do_loop_running());
  EXPECT_EQ(support::sys_endian, ' ');
  EXPECT_FALSE(support::is_connected(20));
  EXPECT_EQ(contents("fort.20"), "kept open\n");  // closed, not lost
  EXPECT_EQ(support::terminal::reads(), 0U);
  EXPECT_EQ(support::write_seam_calls(), 0);
  EXPECT_FALSE(support::write_line(21, "the seam is disarmed"));

  // The stop: no clean-ups left, test mode off (set again here to see the
  // stop), and the stop level back at -2, so level -4 stops.
  support::set_stop_throws(true);
  support::terminal::use_memory("");
  EXPECT_THROW(support::error(-4, "stops"), support::StopRequested);
  EXPECT_FALSE(cleaned);
}

// The log's failure flag: a log that cannot be written is reported once a
// run of failures; after a reset, the next failure is a new run, told again.
TEST_F(ResetForTests, LogFailureIsToldAgainAfterAReset) {
  const std::string warning = " WARNING!  CANNOT WRITE fort.7";
  std::filesystem::create_directory(dir_ / "fort.7");
  std::array<float, 1> v{};
  type("1\n2\n");
  support::usrinp(v, 0, "X=", "x");
  support::usrinp(v, 0, "Y=", "y");
  std::string shown = screen();
  EXPECT_NE(shown.find(warning), std::string::npos);
  EXPECT_EQ(shown.find(warning), shown.rfind(warning));  // once for the run

  support::reset_for_tests();
  support::set_stop_throws(true);
  type("3\n");
  support::usrinp(v, 0, "Z=", "z");
  EXPECT_NE(screen().find(warning), std::string::npos);
}

// Raw mode left on is restored by the reset, and a raw mode set after the
// reset still has its stop clean-up (the clean-ups were cleared with it).
TEST_F(ResetForTests, RawModeRestoredAndItsCleanUpRegisteredAgain) {
  support_testing::FakeTty tty;
  ASSERT_TRUE(support::terminal::enter_raw_mode());
  support::reset_for_tests();  // also takes the fake away
  EXPECT_TRUE(tty.as_found());
  EXPECT_FALSE(support::terminal::raw_mode_on());

  support_testing::FakeTty again;
  support::set_stop_throws(true);
  ASSERT_TRUE(support::terminal::enter_raw_mode());
  EXPECT_THROW(support::stop_program(support::exit_normal), support::StopRequested);
  EXPECT_TRUE(again.as_found());
}

}  // namespace
