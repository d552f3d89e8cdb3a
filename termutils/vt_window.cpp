// vt_window: return an xterm to its text window.
#include <string_view>

#include "support/stop.hpp"
#include "support/terminal.hpp"

int main() {
  support::start_program();
  using support::terminal::write_raw_byte;
  for (const char c : std::string_view("\x1B[\x1D\x1B\x1B\x03")) write_raw_byte(static_cast<unsigned char>(c));
  support::stop_program(support::exit_normal);
}
