// Levelled messages: the log (unit 7) first, then the terminal.
#include "support/messages.hpp"

#include <string>

#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace support {

std::int32_t write_files = 0;

namespace {

int stop_level = -2;

// A failure to write the log cannot be reported through the log itself; the
// terminal copy of the message still goes out.
void to_log(std::string_view line) { (void)write_line(lu::log, line); }

void to_terminal(std::string_view line) { terminal::write_line(line); }

void both(std::string_view first, std::string_view second = {}, bool two = false) {
  to_log(first);
  if (two) to_log(second);
  to_terminal(first);
  if (two) to_terminal(second);
}

std::string joined(std::string_view prefix, std::string_view text) {
  std::string s;
  s.reserve(prefix.size() + text.size());
  s.append(prefix);
  s.append(text);
  return s;
}

}  // namespace

void error(int level, std::string_view text) {
  switch (level) {
    case 0:
      both(joined(" WARNING!  ", text), " Execution continues", true);
      break;
    case -1:
    case -3:
      both(joined(" ERROR:  ", text));
      break;
    case -2:
      both(joined(" POSSIBLE ERROR:  ", text), " Enter \"C\" if you wish to proceed", true);
      break;
    case -4:
      both(joined(" FATAL ERROR:  ", text));
      break;
    default:
      return;
  }
  if (level == -2 && level <= stop_level) {
    // The answer is read and, whatever it is, the caller goes on.
    if (!terminal::read_line()) end_of_input();
    return;
  }
  if (level == -4 && level <= stop_level) stop_program(exit_fatal);
}

void setlev(int level) { stop_level = level; }

void message(std::string_view text) {
  const std::string line = joined(" ", text);
  to_terminal(line);
  if (write_files == 0) to_log(line);
}

void bell() { to_terminal(" \a"); }

[[noreturn]] void end_of_input() {
  both(" FATAL ERROR:  END OF INPUT");
  stop_program(exit_fatal);
}

}  // namespace support
