// erase_tek: erase a Tektronix-mode screen and leave graphics mode.
#include <string_view>

#include "plot/delay.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"

int main() {
  support::start_program();
  using support::terminal::write_raw_byte;
  for (const char c : std::string_view("\x1C\x1B\x0C")) write_raw_byte(static_cast<unsigned char>(c));
  plot::delay(0.5f);
  write_raw_byte(0x18);
  plot::delay(0.05f);
  support::stop_program(support::exit_normal);
}
