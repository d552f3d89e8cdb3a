#include "support/stop.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dialogue.hpp"
#include "support/messages.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "tests/support/test_session.hpp"

namespace {

class Stop : public support_testing::DialogueSession {
 protected:
  static std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  static int stop_with(int status) {
    try {
      support::stop_program(status);
    } catch (const support::StopRequested& s) {
      return s.status;
    }
    return -100;
  }
};

TEST_F(Stop, CleanupsRunLastFirstOnceThenUnitsClose) {
  std::vector<int> order;
  support::register_cleanup([&] { order.push_back(1); });
  const int h = support::register_cleanup([&] { order.push_back(2); });
  support::register_cleanup([&] {
    order.push_back(3);
    // The units are still open while the clean-ups run.
    EXPECT_TRUE(support::is_connected(40));
  });
  support::unregister_cleanup(h);
  support::unregister_cleanup(12345);  // unknown handle: nothing happens
  ASSERT_FALSE(support::write_line(40, "kept"));
  ASSERT_FALSE(support::write_line(41, "removed"));
  support::mark_delete_on_close(41);
  support::terminal::write("pending");

  EXPECT_EQ(stop_with(0), 0);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
  EXPECT_EQ(support::terminal::take_output(), "pending");
  EXPECT_FALSE(support::is_connected(40));
  EXPECT_EQ(contents("fort.40"), "kept\n");
  EXPECT_FALSE(exists("fort.41"));

  order.clear();
  EXPECT_EQ(stop_with(1), 1);
  EXPECT_TRUE(order.empty());  // each clean-up runs once
}

TEST_F(Stop, AFailingOrStoppingCleanupDoesNotSkipTheOthers) {
  std::vector<int> order;
  support::register_cleanup([&] { order.push_back(1); });
  support::register_cleanup([&] {
    order.push_back(2);
    throw std::runtime_error("broken");
  });
  support::register_cleanup([&] {
    order.push_back(3);
    support::stop_program(1);  // stops again from inside a clean-up
  });
  EXPECT_EQ(stop_with(0), 0);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST_F(Stop, LostBytesAtTheEndAreReportedAndMakeTheStopFail) {
  ASSERT_FALSE(support::write_line(45, "last words"));
  support::inject_write_failure(1, true);
  const int status = stop_with(0);
  support::inject_write_failure(0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(support::terminal::take_output(),
            " ERROR:  Could not finish writing fort.45: No space left on device\n");
  EXPECT_FALSE(support::is_connected(45));
}

// The log and the save file record the dialogue: a failure to write them
// is said once (not again at the stop when it was said at a prompt) and
// leaves the status as the run made it; another file's still ends it with
// status 1.
TEST_F(Stop, TheDialogueFilesAreSaidOnceAndDoNotDecideTheStatus) {
  std::array<float, 1> v{};
  type("1\n");
  support::usrinp(v, 0, "A=", "a");  // the log and the save file are open
  support::inject_failure(support::FileOp::write, 1, EFBIG, true);
  type("2\n");
  support::usrinp(v, 0, "B=", "b");
  const std::string reason = std::error_code(EFBIG, std::generic_category()).message();
  const std::string said = support::terminal::take_output();
  EXPECT_EQ(count_of(said, " WARNING!  CANNOT WRITE fort.7: " + reason), 1u) << said;
  EXPECT_EQ(count_of(said, " WARNING!  CANNOT WRITE fort.49: " + reason), 1u) << said;
  support::message("last line");  // still failing at the stop
  support::terminal::take_output();
  EXPECT_EQ(stop_with(0), 0);
  EXPECT_EQ(support::terminal::take_output(), "");
  EXPECT_FALSE(support::is_connected(support::lu::log));
  EXPECT_FALSE(support::is_connected(support::lu::save_file));
  support::reset_seam();
}

TEST_F(Stop, ADialogueFileFirstFailingAtTheStopIsSaidThere) {
  support::message("a line");  // the log is open, its line kept in its buffer
  ASSERT_FALSE(support::write_line(45, "last words"));
  support::terminal::take_output();
  support::inject_failure(support::FileOp::write, 1, ENOSPC, true, 0, support::lu::log);
  EXPECT_EQ(stop_with(0), 0);
  EXPECT_EQ(support::terminal::take_output(),
            " WARNING!  Could not finish writing fort.7: " +
                std::error_code(ENOSPC, std::generic_category()).message() + "\n");
  EXPECT_EQ(contents("fort.45"), "last words\n");
  support::reset_seam();
}

TEST_F(Stop, StartProgramIgnoresBrokenPipesAndFileSizeLimits) {
  struct sigaction old_pipe {}, old_xfsz {};
  ::sigaction(SIGPIPE, nullptr, &old_pipe);
  ::sigaction(SIGXFSZ, nullptr, &old_xfsz);
  support::start_program();
  struct sigaction now {};
  ::sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ::sigaction(SIGXFSZ, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::sigaction(SIGXFSZ, &old_xfsz, nullptr);
}

}  // namespace
