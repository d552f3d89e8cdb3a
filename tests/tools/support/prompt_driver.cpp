// A small program that asks one question of each kind through the keyword
// prompt and prints what was stored, for the end-to-end tests of the
// dialogue:
//   VALUES=  up to five 32-bit values, default 1.0 2.5 (mode 1)
//   ROWS=    up to eight 32-bit integers, an answer required (mode 0)
//   MORE=    a logical, default false (mode 1)
//   FILE=    a text of 40 characters, default "image.fits" (mode 1)
//   SHOWN=   two 32-bit values shown, not asked (mode 4)
// It keeps the log "fort.7" and the save file "fort.49" as the programs do.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/text_utilities.hpp"
#include "support/value_lists.hpp"

namespace {

void report(const std::string& keyword, const std::string& values) {
  support::terminal::write_line(" stored " + keyword + values);
}

}  // namespace

int main() {
  support::start_program();

  std::array<float, 5> values{1.0F, 2.5F, support::end_marker, 0.0F, 0.0F};
  support::usrinp(values, 1, "VALUES=", "Enter up to five values:");

  std::array<std::int32_t, 8> rows{};
  support::usrinp(rows, 0, "ROWS=", "Enter the rows (ranges first:last[:step]):");

  std::int32_t more = 0;
  support::usrinp_logical(more, 1, "MORE=", "Another run?  (default = N)");

  std::array<char, 40> file{};
  support::FixedText<40> initial("image.fits");
  std::copy_n(initial.data(), file.size(), file.begin());
  support::usrinp_char(file, 1, "FILE=", "Enter the file name:");
  int nchar = 0, nout = 0, nrem = 0;
  support::alpha(file, 1, static_cast<int>(file.size()), nchar, nout, nrem, 2);

  std::array<float, 2> shown{0.5F, 1000000.0F};
  support::usrinp(shown, 4, "SHOWN=", "Values shown:");

  std::string text;
  for (int k = 0; k < support::nel(values, static_cast<int>(values.size())); ++k) {
    text += " " + std::string(
                      support::trim(support::format_g(values[static_cast<std::size_t>(k)], 13, 6)));
  }
  report("VALUES=", text);
  text.clear();
  for (int k = 0; k < support::inel(rows, static_cast<int>(rows.size())); ++k) {
    text += " " + std::to_string(rows[static_cast<std::size_t>(k)]);
  }
  report("ROWS=", text);
  report("MORE=", more != 0 ? " T" : " F");
  report("FILE=",
         " " + std::string(support::trim_right(std::string_view(file.data(), file.size()))));

  support::stop_program(support::exit_normal);
}
