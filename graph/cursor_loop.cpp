// The cursor command loop: key reading, the dispatch over the command keys,
// the help text and the terminal conventions every command uses.

#include "graph/cursor_loop.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "graph/annotation_commands.hpp"
#include "graph/page.hpp"
#include "graph/rescale_commands.hpp"
#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"
#include "plot/tek_driver.hpp"
#include "plot/terminal_modes.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace graph {

namespace {

// The 1 asks about the first selected device, which every terminal convention here is judged by.
bool first_is(std::string_view query) { return plot::plotdevques(query, 1); }

// Leaves the graphics window of a terminal (the text window to the front).
void to_text_window() { plot::tek(0, 0, 4); }

}  // namespace

// A device that is neither an image display nor a two-window terminal gets nothing.
void cursor_announcement(std::string_view text) {
  if (first_is("GD*")) {
    support::message(text);
  } else if (first_is("2WT")) {
    to_text_window();
    support::message(text);
    plot::transparent_to_tek();
  }
}

// Unlike `cursor_announcement`, this leaves the two-window terminal in its text window, so the
// questions can follow; `return_to_graphics` undoes it.
void prompt_announcement(std::string_view text) {
  if (first_is("GD*")) {
    support::message(text);
  } else if (first_is("2WT")) {
    to_text_window();
    support::message(text);
  } else if (first_is("1WT")) {
    plot::tekpau(0.0f, 0.0f, 1);
  }
}

void switch_to_text() {
  if (first_is("2WT")) {
    to_text_window();
  } else if (first_is("1WT")) {
    plot::tekpau(0.0f, 0.0f, 1);
  }
}

// An image display never left graphics, so there is nothing to undo.
void return_to_graphics() {
  if (first_is("GD*")) return;
  if (first_is("2WT")) {
    plot::transparent_to_tek();
  } else if (first_is("1WT")) {
    plot::tekcon();
  }
}

bool read_position(float& x, float& y, std::int32_t& key) {
  plot::where(x, y, key);
  // Any other key, including 0, counts as a position read.
  return key != plot::end_key;
}

void number_line_to_terminal_and_log(std::string_view line) {
  support::terminal::write_line(line);
  number_line_to_log(line);
}

void number_line_to_log(std::string_view line) {
  support::write_dialogue_line(support::lu::log, line);
}

// Each value is G15.7, so the line is 3 + 15 + 2 + 15 = 35 characters.
std::string coordinate_line(float x, float y) {
  return " X=" + support::format_g(x, 15, 7) + "Y=" + support::format_g(y, 15, 7);
}

namespace {

// The array size must equal the line count, since any spare slots would be empty views printed as
// blank messages.
constexpr std::array<std::string_view, 46> help_lines{
    "A = Turns on the crosshairs and by pressing the <CR> at chosen X limits,",
    "    the mean Y value will be calculated for each plot",
    "a = Allows the user to enter annotation at the location of the crosshairs",
    "    with the color most recently selected",
    "    ^H (^B on Mac OS) gives a backspace",
    "    ^I (^L on Mac OS) toggles to the Greek alphabet and special symbols",
    "    and back to English",
    "    ^K toggles to subscript, superscript, and back to normal",
    "^A = Prompts user for the height of the annotation",
    "B = Defines a box with the crosshairs placed at the lower left and upper right",
    "    Will replot with this scaling",
    "b = Allows the user to be prompted for the background color, e.g., on SAOimage",
    "C = Turns on the crosshairs and by pressing the <CR>, prints the values at",
    "    that location and puts the values in a common block;  typing - deletes the",
    "    last pair of values from the common block;  and typing Q turns off the",
    "    crosshairs.",
    "c = Allows the user to be prompted for the vector color",
    "F = Allows the user to alter the scaling factor on the current plot device(s)",
    "f = Allows the user to change the fill style for each plot",
    "H = Gives help",
    "h = Gives help",
    "I = Allows the user to be prompted for several of the plotting parameters",
    "    before a replot is done",
    "L = Allows the user to take log(X) and log(Y)",
    "l = Allows the user to take ln(X) and ln(Y)",
    "M = Allows the user to modify the X and Y values by adding increments and",
    "    adjusting by scaling factors",
    "m = Allows the user to modify the X and Y values by adding increments and",
    "    adjusting by scaling factors for a selected plot",
    "O = Redoes the original plot with any new axes, colors, and symbols",
    "o = Redoes the original plot without any new axes or symbols",
    "P = Allows the user to take powers",
    "p = Allows the user to specify the color of each plot",
    "Q = Returns",
    "q = Returns",
    "R = Turns on the crosshairs and by pressing the <CR> at chosen X limits,",
    "    replotting with automatic scaling will be done",
    "S = Allows the user to specify the style of vector",
    "s = Allows the user to specify the symbol for a set of points",
    "V = Draws a vector of the color and vector style most recently selected",
    "v = Allows the user to be prompted for the starting and ending physical",
    "    values of a vector",
    "X = Allows plotting an additional X axis in different linear units",
    "x = Allows plotting an additional X axis in different antilog units",
    "Y = Allows plotting an additional Y axis in different linear units",
    "y = Allows plotting an additional Y axis in different antilog units",
};

CommandResult help(const Call&, LoopState&) {
  // Only the first matching class is served: an image display, then a two-window terminal, then
  // any other graphics terminal.
  if (first_is("GD*")) {
    support::message("Help requested");
  } else if (first_is("2WT")) {
    to_text_window();
    support::message("Help requested");
  } else if (first_is("GT")) {
    plot::tek(0, 0, 0);  // the screen, and the page with it, is erased
    to_text_window();
  }
  for (const std::string_view line : help_lines) support::message(line);
  if (first_is("2WT")) {
    plot::transparent_to_tek();
  } else if (first_is("1WT")) {
    // The erased one-window screen stays in text until a key such as "O" or "o" redraws the page.
    support::message("Press \"O\" or \"o\" to continue");
  }
  return std::nullopt;
}

using Command = CommandResult (*)(const Call&, LoopState&);

struct Binding {
  std::int32_t key;
  Command run;
};

// Ctrl-A arrives as character code 1.
constexpr std::int32_t ctrl_a = 1;

// Every command key, compared exactly (upper and lower case differ).
const std::array<Binding, 33> commands{{
    {'A', average_command},
    {'a', annotation_command},
    {ctrl_a, annotation_height_command},
    {'b', background_colour_command},
    {'B', box_command},
    {'C', coordinates_command},
    {'c', drawing_colour_command},
    {'F', factor_command},
    {'f', fill_style_command},
    {'H', help},
    {'h', help},
    {'I', interaction_command},
    {'L', [](const Call& c, LoopState&) { return log_command(c, LogBase::common); }},
    {'l', [](const Call& c, LoopState&) { return log_command(c, LogBase::natural); }},
    {'M', [](const Call& c, LoopState&) { return modify_command(c, false); }},
    {'m', [](const Call& c, LoopState&) { return modify_command(c, true); }},
    {'O', [](const Call& c, LoopState&) { return original_command(c, false); }},
    {'o', [](const Call& c, LoopState&) { return original_command(c, true); }},
    {'P', power_command},
    {'p', curve_colours_command},
    {'R', range_command},
    {'S', line_style_command},
    {'s', symbol_override_command},
    {'V', vector_from_cursor_command},
    {'v', vector_from_values_command},
    {'X', [](const Call& c, LoopState&) { return extra_linear_axis_command(c, x_axis); }},
    {'x', [](const Call& c, LoopState&) { return extra_antilog_axis_command(c, x_axis); }},
    {'Y', [](const Call& c, LoopState&) { return extra_linear_axis_command(c, y_axis); }},
    {'y', [](const Call& c, LoopState&) { return extra_antilog_axis_command(c, y_axis); }},
    {'\n', nullptr},
    {'\r', nullptr},
    {'Q', nullptr},
    {'q', nullptr},
}};

// Line feed, Return, "Q", "q" and the end of input end the loop.
bool ends_loop(std::int32_t key) {
  return key == '\n' || key == '\r' || key == 'Q' || key == 'q' || key == plot::end_key;
}

void read_key(LoopState& st) {
  // Cleared first so a device that returns no key yields 0, which matches no binding and is
  // skipped. Only image displays update the cursor position; for other devices `st.x` and `st.y`
  // keep their last values.
  st.key = 0;
  if (first_is("GD*")) {
    plot::where(st.x, st.y, st.key);
  } else {
    plot::keyboard(st.key);
  }
}

// Linear search over the table, first match wins. An unknown key returns no result, so the loop
// just reads the next key.
CommandResult run_command(const Call& call, LoopState& st) {
  const auto* found = std::find_if(commands.begin(), commands.end(),
                                   [&](const Binding& b) { return b.key == st.key; });
  if (found == commands.end() || found->run == nullptr) return std::nullopt;
  return found->run(call, st);
}

}  // namespace

LoopOutcome cursor_loop(const Call& call) {
  LoopState st;
  // The first key is read before the device setup below, so a page on an image display is not
  // touched until a key arrives.
  read_key(st);
  if (plot::plotdevques("D*", 0)) plot::plot(0.0f, 0.0f, 13);
  if (!first_is("GD*")) plot::tekpau(0.0f, 5.44f, 0);
  while (!ends_loop(st.key)) {
    // A command that ends the loop returns its outcome at once, skipping the pen call and the next
    // key read.
    if (const CommandResult left = run_command(call, st)) return *left;
    plot::plot(0.0f, 0.0f, 18);
    read_key(st);
  }
  return LoopOutcome::end;
}

// The cleanup holds `call` by reference, so the Call must outlive the session; the destructor
// unregisters it by the id kept in `cleanup_`. The signal member is declared first, so it is in
// place before the cleanup is registered.
LoopSession::LoopSession(const Call& call)
    : cleanup_(support::register_cleanup([&call] {
        // The page is ended only if still open, so a page already ended by a command is not ended
        // twice.
        if (xyplot_facts.page_open) end_page(call);
        plot::resettek();
        plot::plot(0.0f, 0.0f, 9999);
      })) {}

LoopSession::~LoopSession() { support::unregister_cleanup(cleanup_); }

// Call only after the last page has ended, so a pending signal stops the program with nothing left
// half drawn.
void LoopSession::finish() { support::terminal::end_if_interrupted(); }

}  // namespace graph
