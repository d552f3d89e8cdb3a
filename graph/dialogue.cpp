// The axis, label and title dialogue of the graph driver.

#include "graph/dialogue.hpp"

#include "plot/devices.hpp"
#include "plot/tek_driver.hpp"
#include "plot/terminal_modes.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/messages.hpp"
#include "support/terminal.hpp"
#include "support/value_lists.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace graph {

namespace {

// The range of common logarithms an antilog axis can reach in 32 bits.
constexpr double lowest_log = -37.0;
constexpr double highest_log = 38.0;
// More ticks than this cannot be told apart on any device.
constexpr float most_intervals = 10000.0f;
constexpr std::string_view length_refusal =
    "An axis length of 0 or below gives no axis;  try again";

// Asks one floating-point value until `drawable` accepts it; every asking
// starts from the same default.
template <typename Check>
float ask_value(float value, int mode, std::string_view keyword, std::string_view text,
                Check drawable, std::string_view refusal) {
  return support::ask_until(
      [&] {
        float answer = value;
        support::usrinp(std::span<float>(&answer, 1), mode, keyword, text);
        return answer;
      },
      drawable, refusal);
}

// The terminal to text before the questions, judged by the first device.
void terminal_to_text() {
  if (plot::plotdevques("GD*", 1)) support::terminal::write_line("");
  if (plot::plotdevques("2WT", 1)) {
    plot::tek(0, 0, 4);
    support::terminal::write_line("");
  } else if (plot::plotdevques("1WT", 1)) {
    plot::tekpau(0.0f, 0.0f, 1);
  }
}

bool invert_answer(std::string_view text) {
  std::int32_t answer = 0;
  support::usrinp_logical(answer, 1, "INVERT=", text);
  return answer != 0;
}

// The menu and the question until one of the four upper-case letters is
// typed (anything else is not reported: the menu comes again).
ScaleMode ask_scale_mode(char axis) {
  const std::string keyword = std::string(1, axis) + "_SCALE_MODE=";
  const char letter = support::ask_until(
      [&] {
        support::message(std::string("Enter the ") + axis + " scale mode:");
        support::message("     A = Linear automatic (default)");
        support::message("     B = Linear manual");
        support::message("     C = Antilog automatic");
        std::array<char, 1> answer{'A'};
        support::usrinp_char(answer, 1, keyword, "     D = Antilog manual");
        return answer[0];
      },
      [](char c) { return c >= 'A' && c <= 'D'; });
  return static_cast<ScaleMode>(letter);
}

// Scale mode and control words of one axis (prompts 3-8, or 9-14).
void ask_axis(const Call& call, Axis a) {
  const char name = a == x_axis ? 'X' : 'Y';
  const std::string n(1, name);
  const std::string standard = a == x_axis ? "6.0" : "5.0";
  const float standard_value = a == x_axis ? 6.0f : 5.0f;
  XyplotState& s = xyplot_facts;
  const auto i = static_cast<std::size_t>(a);

  const ScaleMode m = ask_scale_mode(name);
  s.scale_mode[i] = m;
  if (!s.extra[i].antilog && !s.extra[i].linear) s.mirror_mode[i] = m;

  const std::string lowest_keyword = n + "_LOWEST_VALUE=";
  const std::string length_text = "Enter the " + n + " axis length:  (default = " + standard + ")";
  const std::string length_keyword = n + "_AXIS_LENGTH=";
  if (m == ScaleMode::linear_manual) {
    support::usrinp(std::span<float>(&call.control(a, 2), 1), 0, lowest_keyword,
                    "Enter the lowest labeled physical value for the " + n + " axis:");
    call.control(a, 3) = ask_value(call.control(a, 3), 0, "DELTA_" + n + "=",
                                   "Enter the " + n + " physical value/interval:", drawable_step,
                                   "A value/interval of 0 gives no axis;  try again");
    call.control(a, 1) = ask_value(
        standard_value, 1, n + "_INTERVALS=",
        "Enter the number of " + n + " intervals (coded):  (default = " + standard + ")",
        drawable_interval_code, "The number of intervals must lie between 1 and 10000;  try again");
    call.control(a, 0) = ask_value(standard_value, 1, length_keyword, length_text,
                                   drawable_length, length_refusal);
  } else if (m == ScaleMode::antilog_manual) {
    const float lowest = ask_value(
        call.control(a, 2), 0, lowest_keyword,
        "Enter the lowest value (coded log.antilog) for the " + n + " axis:", drawable_lowest_code,
        "The lowest value is beyond the range of the antilog axis;  try again");
    call.control(a, 2) = lowest;
    call.control(a, 1) = ask_value(
        call.control(a, 1), 0, n + "_DECADES=",
        "Enter the number of " + n + " decades (coded log.antilog):",
        [lowest](float d) { return drawable_decades(lowest, d); },
        "The decades give no axis above the lowest value, or one beyond range;  try again");
    call.control(a, 0) = ask_value(standard_value, 1, length_keyword, length_text,
                                   drawable_length, length_refusal);
  }
}

// Heights typed for the first curves; the curves not named keep theirs.
void ask_symbol_heights(const Call& call) {
  XyplotState& s = xyplot_facts;
  std::vector<float> answer = s.symbol_height;
  support::usrinp(std::span<float>(answer), 1, "SYMBOL_HEIGHT=",
                  "Enter the symbol heights:  (defaults = values in call)");
  const auto n = static_cast<std::size_t>(call.nplot);
  for (std::size_t k = 0; k < n && !support::endlin(answer[k]); ++k) {
    s.symbol_height[k] = answer[k];
  }
}

void ask_label(support::FixedText<50>& label, std::string_view keyword, std::string_view text) {
  std::array<char, 50> area{};
  std::copy_n(label.data(), area.size(), area.begin());
  support::usrinp_char(area, 1, keyword, text);
  std::replace(area.begin(), area.end(), '\0', ' ');  // the answer, blank-padded
  label.assign(std::string_view(area.data(), area.size()));
}

}  // namespace

// A negative length has no meaning (and -1 would read back as an automatic
// antilog axis at the next call).
bool drawable_length(float length) { return std::isfinite(length) && length > 0.0f; }

bool drawable_step(float step) { return std::isfinite(step) && step != 0.0f; }

bool drawable_interval_code(float code) {
  return std::isfinite(code) && code >= 1.0f && code <= most_intervals;
}

namespace {

// Common logarithms of the lowest value of an antilog axis and of the
// value where it ends (10^n(L) times the value of the decades code).
struct AntilogSpan {
  double lowest = 0.0;
  double top = 0.0;
  double decades = 0.0;  // the decades code's own value, a logarithm
};

AntilogSpan antilog_span(float lowest_code, float decades_code) {
  const double l = lowest_code;
  const double d = decades_code;
  const double lowest_digit = std::max(std::fabs(l - std::trunc(l)), 0.1);
  const double decades_digit = std::max(d - std::trunc(d), 0.1);
  AntilogSpan span;
  span.lowest = std::trunc(l) + std::log10(10.0 * lowest_digit);
  span.top = std::trunc(l) + std::trunc(d) + std::log10(10.0 * decades_digit);
  span.decades = std::trunc(d) + std::log10(10.0 * decades_digit);
  return span;
}

}  // namespace

bool drawable_lowest_code(float code) {
  if (!std::isfinite(code)) return false;
  const double lowest = antilog_span(code, 0.0f).lowest;
  return lowest >= lowest_log && lowest <= highest_log;
}

bool drawable_decades(float lowest_code, float decades_code) {
  if (!drawable_lowest_code(lowest_code) || !std::isfinite(decades_code)) return false;
  const AntilogSpan span = antilog_span(lowest_code, decades_code);
  // The value per interval comes from the decades code's own value in 32
  // bits: more decades than a float spans give no step.
  return span.top > span.lowest && span.top <= highest_log && span.decades <= highest_log;
}

void axis_dialogue(const Call& call) {
  XyplotState& s = xyplot_facts;
  if (call.prompt == 0 && !s.dialogue_again) return;

  terminal_to_text();

  auto& invert = *call.invert;
  invert[0] = false;
  invert[0] = invert_answer("Do you wish to invert the X axis?  (default = N)");
  invert[1] = false;
  invert[1] = invert_answer("Do you wish to invert the Y axis?  (default = N)");

  ask_axis(call, x_axis);
  ask_axis(call, y_axis);

  if (s.symbols_present) ask_symbol_heights(call);

  if (call.prompt != 0) {
    s.xlabel = "X AXIS";
    s.ylabel = "Y AXIS";
    s.title = "";
    ask_label(s.xlabel, "X_LABEL=", "Enter the label for the X axis:  (default = X AXIS)");
    ask_label(s.ylabel, "Y_LABEL=", "Enter the label for the Y axis:  (default = Y AXIS)");
    ask_label(s.title, "TITLE=", "Enter the title:  (default = blank)");
  } else {
    s.xlabel = s.caller_xlabel;
    s.ylabel = s.caller_ylabel;
    s.title = s.caller_title;
    ask_label(s.xlabel, "X_LABEL=", "Enter the label for the X axis:  (default = old label)");
    ask_label(s.ylabel, "Y_LABEL=", "Enter the label for the Y axis:  (default = old label)");
    ask_label(s.title, "TITLE=", "Enter the title:  (default = old title)");
  }
}

}  // namespace graph
