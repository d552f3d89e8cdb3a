// The do-loop values.
#include "support/do_loop.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/start_state.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace support {

namespace {

constexpr int list_size = 256;

// Both lists are read at index step - 1, so step is 1-based.
struct DoLoop {
  std::array<float, list_size> dollar{};
  std::array<float, list_size> ampersand{};
  int dollar_count = 0;
  int ampersand_count = 0;
  int step = 0;  // 0: no step current
};

// One state shared by every caller, emptied by start_state::reset_do_loop.
DoLoop& loop() {
  static DoLoop state;
  return state;
}

}  // namespace

void do_loop(std::int32_t& state) {
  DoLoop& d = loop();
  if (state == 0) {
    // Clearing the step first means a "$" or "&" typed in the answers below is refused as having
    // no value.
    d.step = 0;
    usrinp(std::span<float>(d.dollar), 0,
           "$=", "Enter the values for $ to be used in the do-loop:");
    d.dollar_count = nel(d.dollar, list_size);
    // Mode 4 does not prompt, so the copied "$" values stand as the "&" default; the span is cut
    // to the "$" count.
    std::copy_n(d.dollar.begin(), d.dollar_count, d.ampersand.begin());
    usrinp(std::span<float>(d.ampersand.data(), static_cast<std::size_t>(d.dollar_count)), 4,
           "&=", "Enter the values for & to be used in the do-loop:");
    d.ampersand_count = nel(d.ampersand, d.dollar_count);
    if (d.ampersand_count != d.dollar_count) error(-3, "UNEQUAL RANGE IN DO-LOOP VALUES");
    d.step = 1;
  } else {
    ++d.step;
  }
  // With three values, calls give steps 1, 2, 3, then 4 > 3 ends the loop; an empty "$" list ends
  // it at once.
  if (d.step > d.dollar_count) {
    d.step = 0;
    message("Do-loop has terminated");
  } else {
    const auto k = static_cast<std::size_t>(d.step - 1);
    const std::string line =
        " DO-LOOP:  $=" + format_g(d.dollar[k], 11, 4) + "   &=" + format_g(d.ampersand[k], 11, 4);
    write_dialogue_line(lu::log, line);
    terminal::write_line(line);
  }
  state = d.step;
}

float doval(float) noexcept {
  const DoLoop& d = loop();
  return d.step > 0 ? d.dollar[static_cast<std::size_t>(d.step - 1)] : 0.0F;
}

float doval2(float) noexcept {
  const DoLoop& d = loop();
  return d.step > 0 ? d.ampersand[static_cast<std::size_t>(d.step - 1)] : 0.0F;
}

bool do_loop_running() noexcept { return loop().step > 0; }

void start_state::reset_do_loop() { loop() = DoLoop{}; }

}  // namespace support
