// Text and graphics modes of the terminals: tekpau paging, tekcon and
// transparent_to_tek.
#include <gtest/gtest.h>

#include <string>

#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "plot/tek_driver.hpp"
#include "plot/terminal_modes.hpp"
#include "plot_fixture.hpp"

namespace {

using plot_test::addr;

std::string blank_lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " \n";
  return s;
}

class TerminalModes : public plot_test::PlotFixture {
 protected:
  std::string pau(int code, float x, float y, int mode) {
    plot::plot_chan.code = code;
    plot::tekpau(x, y, mode);
    return terminal();
  }
};

TEST_F(TerminalModes, TextAtAPositionOnXterm) {
  EXPECT_EQ(pau(10001, 0.0f, 5.44f, 0), "\x1D" + addr(0, 765) + "\x1F\n");
  EXPECT_EQ(plot::plot_text.text_mode, 1);
  EXPECT_EQ(plot::plot_text.paging, 1);
}

TEST_F(TerminalModes, PagingAcrossTheMiddleOfTheScreen) {
  // Right half with the toggle at 1: a page of blank lines.
  EXPECT_EQ(pau(10001, 4.0f, 1.0f, 0),
            "\x1D" + addr(545, 159) + blank_lines(35) + "\x1F\n");
  EXPECT_EQ(plot::plot_text.paging, 0);
  // Right half again: nothing more.
  // 5.0 x 0.2273333 x 600 is 681.99994 in single precision.
  EXPECT_EQ(pau(10001, 5.0f, 1.0f, 0), "\x1D" + addr(681, 159) + "\x1F\n");
  // Back to the left half: another page.
  EXPECT_EQ(pau(10001, 1.0f, 1.0f, 0), "\x1D" + addr(136, 159) + blank_lines(35) + "\x1F\n");
  EXPECT_EQ(plot::plot_text.paging, 1);
}

TEST_F(TerminalModes, VersatermPagesThirtyFourLinesWithoutLineFeed) {
  EXPECT_EQ(pau(401, 4.0f, 1.0f, 0), "\x1D" + addr(545, 159) + blank_lines(34) + "\x1F");
  EXPECT_EQ(pau(1, 1.0f, 1.0f, 0), "\x1D" + addr(136, 159) + blank_lines(34) + "\x1F\n");
}

TEST_F(TerminalModes, OneScreenTerminalsWrapY) {
  // 6.0 inches is placed at 0.45 inch on a code-1 terminal.
  EXPECT_EQ(pau(1, 0.0f, 6.0f, 0), "\x1D" + addr(0, 84) + "\x1F\n");
  EXPECT_EQ(pau(10001, 0.0f, 6.0f, 0), "\x1D" + addr(0, 841) + "\x1F\n");
}

TEST_F(TerminalModes, TextNearTheBottomFlipsTheToggle) {
  EXPECT_EQ(pau(10001, 0.0f, 0.0f, 0), "\x1D" + addr(0, 23) + "\x1F\n");
  EXPECT_EQ(plot::plot_text.paging, 0);
  // Left half with the toggle at 0: a page.
  EXPECT_EQ(pau(10001, 0.0f, 1.0f, 0), "\x1D" + addr(0, 159) + blank_lines(35) + "\x1F\n");
}

TEST_F(TerminalModes, OtherModes) {
  EXPECT_EQ(pau(10001, 4.0f, 1.0f, 1), "\x1F");
  EXPECT_EQ(pau(10001, 4.0f, 1.0f, 2), "");
  EXPECT_EQ(plot::plot_text.text_mode, 1);
  EXPECT_EQ(plot::plot_text.paging, 1);
}

TEST_F(TerminalModes, TekconOnATerminalMovesToTheLastPosition) {
  plot::plot_devices.count = 1;
  plot::plot_devices.loop_end = 1;
  plot::plot_devices.code(1) = 10001;
  plot::plot(1.0f, 2.0f, 3);
  plot::tekpau(0.0f, 0.0f, 1);
  terminal();
  plot::tekcon();
  EXPECT_EQ(plot::plot_text.text_mode, 0);
  // The blank line comes through the record stream, then GS.
  EXPECT_EQ(terminal(), " \n\x1D");
  // The next draw starts at the last plot position (136, 272).
  plot::plot_chan.code = 10001;
  plot::tek(300, 300, 2);
  EXPECT_EQ(terminal(), "\x1D" + addr(136, 272) + addr(300, 300));
}

TEST_F(TerminalModes, TekconOnOtherDevicesStillSendsGS) {
  plot::plot_chan.code = 2;
  plot::tekcon();
  EXPECT_EQ(terminal(), "\x1D");
}

TEST_F(TerminalModes, TransparentToTek) {
  plot::plot_chan.code = 10001;
  plot::transparent_to_tek();
  EXPECT_EQ(terminal(), "\x1B[?38h\x1D");
  plot::plot_chan.code = 20001;
  plot::transparent_to_tek();
  EXPECT_EQ(terminal(), "\x1D");
  EXPECT_EQ(delays, (std::vector<float>{0.1f, 0.1f}));
}

}  // namespace
