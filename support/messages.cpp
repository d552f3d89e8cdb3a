// Levelled messages: the log (unit 7) first, then the terminal.
#include "support/messages.hpp"

#include <initializer_list>
#include <string>

#include "support/dialogue.hpp"
#include "support/start_state.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/text_utilities.hpp"
#include "support/units.hpp"

namespace support {

std::int32_t write_files = 0;

namespace {

int stop_level = -2;

// The lines of a message go to the log first, then to the terminal.  A
// failure to write the log cannot be reported through the log itself; the
// terminal copy still goes out.
void to_log_and_terminal(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) (void)write_line(lu::log, line);
  for (std::string_view line : lines) terminal::write_line(line);
}

// A message line: its text may come from input or a file, so its control
// bytes are made visible.
std::string joined(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  line += visible_text(text);
  return line;
}

}  // namespace

void error(int level, std::string_view text) {
  switch (level) {
    case 0:
      to_log_and_terminal({joined(" WARNING!  ", text), " Execution continues"});
      break;
    case -1:
    case -3:
      to_log_and_terminal({joined(" ERROR:  ", text)});
      break;
    case -2:
      to_log_and_terminal(
          {joined(" POSSIBLE ERROR:  ", text), " Enter \"C\" if you wish to proceed"});
      break;
    case -4:
      to_log_and_terminal({joined(" FATAL ERROR:  ", text)});
      break;
    default:
      return;
  }
  if (level == -2 && level <= stop_level) {
    // The answer is read and, whatever it is, the caller goes on.
    flush_dialogue_files();
    if (!terminal::read_line()) end_of_input();
    return;
  }
  if (level == -4 && level <= stop_level) stop_program(exit_fatal);
}

[[noreturn]] void fatal(std::string_view text) {
  error(-4, text);
  stop_program(exit_fatal);  // also when the stop level lets level -4 return
}

void setlev(int level) { stop_level = level; }

void start_state::reset_messages() {
  write_files = 0;
  stop_level = -2;
}

void message(std::string_view text) {
  const std::string line = joined(" ", text);
  terminal::write_line(line);
  if (write_files == 0) (void)write_line(lu::log, line);
}

void bell() { terminal::write_line(" \a"); }

[[noreturn]] void end_of_input() {
  to_log_and_terminal({" FATAL ERROR:  END OF INPUT"});
  stop_program(exit_fatal);
}

}  // namespace support
