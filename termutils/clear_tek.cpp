// clear_tek: switch an xterm to its Tektronix window, erase it and return
// to the text window.
#include <string_view>

#include "plot/delay.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"

int main() {
  support::start_program();
  using support::terminal::write_raw_byte;
  auto send = [](std::string_view bytes) {
    for (const char c : bytes) write_raw_byte(static_cast<unsigned char>(c));
  };
  send("\x1B[?38h");
  plot::delay(0.05f);
  send("\x1D\x1B\x0C");
  send("\x1B\x03");
  support::stop_program(support::exit_normal);
}
