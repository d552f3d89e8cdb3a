// The measurement, annotation and style commands of the cursor command loop.

#include "graph/annotation_commands.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph/color_prompts.hpp"
#include "graph/conversions.hpp"
#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "plot/tek_driver.hpp"
#include "plot/terminal_modes.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/value_lists.hpp"

namespace graph {

namespace {

using support::end_marker;

std::size_t index(Axis a) { return static_cast<std::size_t>(a); }

// Q in either case ends the coordinate loop.
bool is_quit(std::int32_t key) { return key == 'Q' || key == 'q'; }

// A float question with a check of its one value.
float ask_float(float start, int mode, std::string_view keyword, std::string_view text,
                bool (*accepted)(float), std::string_view refusal) {
  // Each asking restarts from start, so a refused answer never becomes the next question's
  // starting value; mode is passed through unchanged.
  return support::ask_until(
      [&] {
        float v = start;
        support::usrinp(std::span(&v, 1), mode, keyword, text);
        return v;
      },
      accepted, refusal);
}

// The value starts at 0, and whatever comes back is kept, non-finite values included.
float ask_any_float(std::string_view keyword, std::string_view text) {
  float v = 0.0f;
  support::usrinp(std::span(&v, 1), 0, keyword, text);
  return v;
}

// A text answer of n characters, NULs after the answer made blanks.
template <std::size_t n>
std::array<char, n> ask_text(std::string_view keyword, std::string_view text) {
  // The area is filled with blanks so that characters usrinp_char leaves untouched stay blank.
  // Turning NULs into blanks then lets last_shown see only blanks after the answer.
  std::array<char, n> area;
  area.fill(' ');
  support::usrinp_char(area, 0, keyword, text);
  std::replace(area.begin(), area.end(), '\0', ' ');
  return area;
}

// Position (1-based) of the last character that is neither blank nor NUL;
// 1 when there is none.
int last_shown(std::span<const char> text) {
  // The scan runs from the end. "AB  " of size 4 gives 2, and all blanks give 1.
  for (std::size_t i = text.size(); i > 0; --i) {
    if (text[i - 1] != ' ' && text[i - 1] != '\0') return static_cast<int>(i);
  }
  return 1;
}

}  // namespace

// Takes two cursor positions and, for each curve, prints the mean of the Y values whose X lies
// between them. If either position cannot be read, the loop ends. On an inverted X axis the second
// position is taken as the lower bound. When the end is given before the start, lower exceeds
// upper, so no point passes and nothing is printed.
CommandResult average_command(const Call& call, LoopState&) {
  cursor_announcement("Average Y requested");
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  std::int32_t key = 0;
  if (!read_position(x1, y1, key) || !read_position(x2, y2, key)) return LoopOutcome::end;
  const float first = cursor_to_data(x1, x_axis, call);
  const float second = cursor_to_data(x2, x_axis, call);
  const bool inverted = call.inverted(x_axis);
  const float lower = inverted ? second : first;
  const float upper = inverted ? first : second;

  switch_to_text();
  support::message("  XSTART         XEND     YAVERAGE");
  // Curves and rows are counted from 1 for call.at; npts is indexed from 0, hence k - 1.
  for (int k = 1; k <= call.nplot; ++k) {
    float sum = 0.0f;
    std::int32_t count = 0;
    const int rows = call.npts[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= rows; ++i) {
      const float x = call.at(x_axis, i, k);
      const float y = call.at(y_axis, i, k);
      // End markers and non-finite Y values are skipped. A NaN X fails both comparisons and is
      // skipped as well. A curve with no point in range prints no line, so the rows shown do not
      // number the curves.
      if (x >= lower && x <= upper && x != end_marker && y != end_marker && std::isfinite(y)) {
        sum += y;
        ++count;
      }
    }
    if (count > 0) {
      const float mean = sum / static_cast<float>(count);
      number_line_to_terminal_and_log(support::format_g(lower, 13, 6) +
                                      support::format_g(upper, 13, 6) +
                                      support::format_g(mean, 13, 6));
    }
  }
  return_to_graphics();
  return std::nullopt;
}

namespace {

// Brings the terminal to text for the next coordinate line of command C;
// on a one-window terminal the lines run down from the top and start there
// again before one would leave the screen.
void text_for_coordinate_line() {
  if (plot::plotdevques("2WT", 1)) {
    plot::tek(0, 0, 4);
  } else if (plot::plotdevques("1WT", 1)) {
    std::int32_t& c = xyplot_facts.coordinate_line;
    const float top = plot::plot_chan.code == 301 ? 5.5f : 5.6f;
    constexpr float line_height = 0.16f;
    if (top - line_height * static_cast<float>(c) < line_height) c = 1;
    plot::tekpau(0.0f, top - line_height * static_cast<float>(c), 0);
  }
}

}  // namespace

// Each cursor position is stored as a data pair in plot_block and printed, until Q is typed.
// Typing '-' drops the last pair by writing end markers over it, so the kept pairs are always
// followed by end markers.
CommandResult coordinates_command(const Call& call, LoopState&) {
  cursor_announcement("Coordinates requested");
  std::size_t next = 0;  // index of the next pair of plot_block
  bool told_full = false;
  for (;;) {
    float x = 0.0f, y = 0.0f;
    std::int32_t key = 0;
    if (!read_position(x, y, key)) return LoopOutcome::end;
    if (is_quit(key)) break;
    if (key == '-') {
      if (next > 0) {
        --next;
        support::setend(plot_block.x[next]);
        support::setend(plot_block.y[next]);
      }
      continue;
    }
    // Once plot_block is full, the message is shown only once; later positions are ignored until
    // '-' frees a slot or Q ends the loop.
    if (next == plot_block_pairs) {
      if (!told_full) {
        switch_to_text();
        support::message("No more than " + std::to_string(plot_block_pairs) +
                         " pairs can be kept; type Q to end");
        return_to_graphics();
        told_full = true;
      }
      continue;
    }
    const float xv = cursor_to_data(x, x_axis, call);
    const float yv = cursor_to_data(y, y_axis, call);
    plot_block.x[next] = xv;
    plot_block.y[next] = yv;
    ++next;
    text_for_coordinate_line();
    number_line_to_terminal_and_log(coordinate_line(xv, yv));
    // The counter lives in xyplot_facts, so coordinate lines from later commands continue down the
    // screen from where these stopped.
    ++xyplot_facts.coordinate_line;
    return_to_graphics();
  }
  cursor_announcement("Coordinates request canceled");
  return std::nullopt;
}

CommandResult annotation_command(const Call&, LoopState&) {
  cursor_announcement("Annotation requested");
  float x = 0.0f, y = 0.0f;
  std::int32_t key = 0;
  if (!read_position(x, y, key)) return LoopOutcome::end;
  switch_to_text();
  const auto text = ask_text<132>("STRING=", "Enter a string:");
  const int n = last_shown(text);
  return_to_graphics();
  // Cursor positions are absolute, so the origin is subtracted. n limits the characters drawn to
  // the shown text, and an all-blank answer still draws one.
  plot::symbol(x - origin_x, y - origin_y, xyplot_facts.annotation_height, text, 0.0f, n);
  return std::nullopt;
}

namespace {

// A text height the plot records can carry: at least one record unit (1/600
// inch), and no more than their 16-bit field holds (a larger one wraps round
// and the text comes out upside down).
bool drawable_text_height(float height) {
  // The !(height > 0) test rejects zero, negatives and NaN.
  if (!std::isfinite(height) || !(height > 0.0f)) return false;
  // Worked numbers: 0.001 inch gives 0.6 units and passes, while 0.0008 gives 0.48 and fails. The
  // top limit, 32767 / 600, is about 54.61 inches, which matches the refusal text.
  const float units = 600.0f * height;
  return units >= 0.5f && units <= 32767.0f;
}

}  // namespace

CommandResult annotation_height_command(const Call&, LoopState&) {
  prompt_announcement("Annotation height requested");
  xyplot_facts.annotation_height = support::ask_until(
      [] {
        // Each asking starts from the 0.14 default rather than from the refused answer.
        float height = 0.14f;
        support::usrinp(std::span(&height, 1), 1,
                        "HEIGHT=", "Enter the annotation height in inches:  (default = 0.14)");
        return height;
      },
      drawable_text_height,
      "The annotation height must lie between 0.001 and 54.6 inches;  try again");
  return_to_graphics();
  return std::nullopt;
}

CommandResult vector_from_cursor_command(const Call&, LoopState&) {
  cursor_announcement("Vectors from cursor requested");
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  std::int32_t key = 0;
  if (!read_position(x1, y1, key) || !read_position(x2, y2, key)) return LoopOutcome::end;
  // The call with code 3 gives the start point and the call with code 2 the end point. Both are
  // taken relative to the origin, like annotation text.
  plot::plot(x1 - origin_x, y1 - origin_y, 3);
  plot::plot(x2 - origin_x, y2 - origin_y, 2);
  if (!plot::plotdevques("GD*", 1)) plot::tekcon();
  return std::nullopt;
}

CommandResult vector_from_values_command(const Call& call, LoopState&) {
  prompt_announcement("Vectors from physical values requested");
  const auto v = support::ask_until(
      [] {
        std::array<float, 4> values{};
        support::usrinp(std::span<float>(values), 0,
                        "PARAMETERS=", "Enter start x, y and end x, y in physical units:");
        return values;
      },
      [](const std::array<float, 4>& values) {
        // An end marker among the four values means fewer than four were typed, so the answer is
        // refused.
        return std::find(values.begin(), values.end(), end_marker) == values.end();
      },
      "Please enter 4 values");
  // The start point is converted before the terminal goes back to graphics; both points are drawn
  // afterwards.
  const float x1 = data_to_page(v[0], x_axis, call);
  const float y1 = data_to_page(v[1], y_axis, call);
  return_to_graphics();
  plot::plot(x1, y1, 3);
  plot::plot(data_to_page(v[2], x_axis, call), data_to_page(v[3], y_axis, call), 2);
  return std::nullopt;
}

CommandResult background_colour_command(const Call&, LoopState&) {
  prompt_announcement("Background color requested");
  // The colour is held in xyplot_facts by reference, so each question starts from the last colour
  // chosen. Here the background is set before returning to graphics, while the drawing colour is
  // set after.
  std::int32_t& colour = xyplot_facts.colour_value;
  color_input(
      colour, "BACKGROUND_COLOR=",
      support::padded("Enter the background color (singlet or triplet), e.g., for SAOimage:", 68));
  plot::colormode_background(colour);
  return_to_graphics();
  return std::nullopt;
}

CommandResult drawing_colour_command(const Call&, LoopState&) {
  prompt_announcement("Color requested");
  std::int32_t& colour = xyplot_facts.colour_value;
  color_input(colour, "COLOR=", "Enter the color (singlet or triplet):");
  return_to_graphics();
  plot::colormode(colour);
  return std::nullopt;
}

CommandResult curve_colours_command(const Call& call, LoopState&) {
  prompt_announcement("Colors of plots requested");
  // The answer is seeded with the current colours, and no question is asked when there are no
  // curves.
  const auto n = static_cast<std::size_t>(call.nplot);
  std::vector<std::int32_t> answer(call.icolor.begin(),
                                   call.icolor.begin() + static_cast<std::ptrdiff_t>(n));
  if (!answer.empty()) {
    support::usrinp(std::span(answer), 0,
                    "COLOR=", "Enter the color(s) (singlets) of the plot(s):");
  }
  // Curves after a short answer keep their colours.
  for (std::size_t k = 0; k < n && answer[k] != support::int_end_marker; ++k) {
    call.icolor[k] = answer[k];
  }
  return_to_graphics();
  return std::nullopt;
}

CommandResult factor_command(const Call&, LoopState&) {
  prompt_announcement("Scaling factor requested");
  XyplotState& s = xyplot_facts;
  // The current factor is the starting value, and only a finite positive answer is kept.
  // factor_pending records that a new factor is waiting.
  s.factor = ask_float(
      s.factor, 1,
      "FACTOR=", "Enter the factor:", [](float f) { return std::isfinite(f) && f > 0.0f; },
      "The factor must be a positive number");
  s.factor_pending = true;
  return_to_graphics();
  return std::nullopt;
}

CommandResult fill_style_command(const Call& call, LoopState&) {
  prompt_announcement("Fill style requested");
  // xyplot_f gets a work buffer with one entry per curve, along with the curves' ish values.
  std::vector<std::int32_t> work(static_cast<std::size_t>(call.nplot));
  xyplot_f(work, call.nplot, call.ish);
  return_to_graphics();
  return std::nullopt;
}

CommandResult line_style_command(const Call&, LoopState&) {
  prompt_announcement("Vector styles requested");
  std::int32_t& style = xyplot_facts.line_style_value;
  // The style starts from the last one set. No range check is made here before vectmode.
  support::usrinp(std::span(&style, 1), 0, "STYLE=", "Enter the vector line style");
  plot::vectmode(style);
  return_to_graphics();
  return std::nullopt;
}

CommandResult symbol_override_command(const Call& call, LoopState&) {
  prompt_announcement("Symbols of set of points requested");
  const int nplot = call.nplot;
  const auto entry = support::ask_until(
      [] {
        std::array<std::int32_t, 4> v{};
        support::usrinp(std::span(v), 0, "SYMBOL_PARAMETERS=",
                        "Enter the plot, starting point, number of points, and symbol:");
        return v;
      },
      [nplot](const std::array<std::int32_t, 4>& v) -> std::string {
        if (std::find(v.begin(), v.end(), support::int_end_marker) != v.end())
          return "Please enter 4 values";
        if (v[0] < 1 || v[0] > nplot)
          return "The plot number must lie between 1 and " + std::to_string(nplot);
        if (v[2] < 0) return "The number of points must not be negative";
        return {};
      });
  XyplotState& s = xyplot_facts;
  // The count is capped at symbol_override_entries. When the table is full, each new entry
  // overwrites the last slot: with 10 entries and a count of 10, min(11, 10) is 10, so slot 9 is
  // written.
  s.override_count = std::min(s.override_count + 1, symbol_override_entries);
  s.overrides[static_cast<std::size_t>(s.override_count - 1)] =
      SymbolOverride{entry[0], entry[1], entry[2], entry[3]};
  return_to_graphics();
  return std::nullopt;
}

// The extra axis's factor is taken unchecked, while its step must be finite and non-zero. The
// axis's mirror mode becomes linear automatic and its linear flag is set.
CommandResult extra_linear_axis_command(const Call&, Axis a) {
  const bool x = a == x_axis;
  prompt_announcement(x ? "Additional X axis requested" : "Additional Y axis requested");
  ExtraAxis& e = xyplot_facts.extra[index(a)];
  e.factor = ask_any_float(x ? "X_FACTOR=" : "Y_FACTOR=",
                           "Enter the factor to convert the data to the new unit:");
  e.step = ask_float(
      0.0f, 0, x ? "DELTA_X=" : "DELTA_Y=", "Enter the physical value per interval:",
      [](float d) { return std::isfinite(d) && d != 0.0f; },
      "The value per interval must not be 0");
  const auto label =
      ask_text<50>(x ? "X_LABEL=" : "Y_LABEL=", x ? "Enter the X label:" : "Enter the Y label:");
  // The label keeps all 50 characters, with blanks after the answer.
  e.label = std::string_view(label.data(), label.size());
  xyplot_facts.mirror_mode[index(a)] = ScaleMode::linear_automatic;
  e.linear = true;
  return_to_graphics();
  return std::nullopt;
}

// The lowest value and the number of decades are taken unchecked, in their coded log.antilog form.
// The mirror mode becomes antilog automatic and the antilog flag is set.
CommandResult extra_antilog_axis_command(const Call&, Axis a) {
  const bool x = a == x_axis;
  prompt_announcement(x ? "Additional antilog labeled axis requested"
                        : "Additional Y antilog axis requested");
  ExtraAxis& e = xyplot_facts.extra[index(a)];
  e.lowest_code = ask_any_float(x ? "X_LOWEST_VALUE=" : "Y_LOWEST_VALUE=",
                                x ? "Enter the lowest value (coded log.antilog) for the X axis:"
                                  : "Enter the lowest value (coded log.antilog) for the Y axis:");
  e.decades_code = ask_any_float(x ? "X_DECADES=" : "Y_DECADES=",
                                 x ? "Enter the number of X decades (coded log.antilog):"
                                   : "Enter the number of Y decades (coded log.antilog):");
  const auto label =
      ask_text<50>(x ? "X_LABEL=" : "Y_LABEL=", x ? "Enter the X label:" : "Enter the Y label:");
  e.label = std::string_view(label.data(), label.size());
  xyplot_facts.mirror_mode[index(a)] = ScaleMode::antilog_automatic;
  e.antilog = true;
  return_to_graphics();
  return std::nullopt;
}

}  // namespace graph
