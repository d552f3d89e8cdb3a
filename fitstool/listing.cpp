/*
 * Prints a line by writing it to the terminal first, then the same text to the dialogue log unit.
 */
#include "fitstool/listing.hpp"

#include "support/dialogue.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace fitstool {

void print_line(std::string_view line) {
  support::terminal::write_line(line);
  support::write_dialogue_line(support::lu::log, line);
}

}  // namespace fitstool
