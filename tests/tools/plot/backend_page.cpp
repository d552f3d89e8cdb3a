// Test program: draws two pages of lines, text and marker symbols through
// the record router to the devices named on the command line (device
// letters, e.g. "X A F"), from one call sequence.  The terminal bytes go to
// standard output, the PostScript to "vect.rpl", the records to "plot.plt".
// Everything stays inside the terminal's window (7.5 by 5.7 inches).
#include <string>
#include <string_view>

#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"

namespace {

void text(float x, float y, float h, std::string_view s, float angle) {
  plot::symbol(x, y, h, std::span<const char>(s.data(), s.size()), angle,
               static_cast<int>(s.size()));
}

void marker(float x, float y, float h, int number, int n) {
  const char c = static_cast<char>(number);
  plot::symbol(x, y, h, std::span<const char>(&c, 1), 0.0f, n);
}

void first_page() {
  // A frame and its diagonals.
  plot::plot(0.5f, 0.5f, 3);
  plot::plot(7.0f, 0.5f, 2);
  plot::plot(7.0f, 5.2f, 2);
  plot::plot(0.5f, 5.2f, 2);
  plot::plot(0.5f, 0.5f, 2);
  plot::plot(7.0f, 5.2f, 2);
  // A dashed line, thicker, then back to plain.
  plot::vectmode(3);
  plot::penmode(40);
  plot::plot(0.6f, 4.0f, 3);
  plot::plot(3.0f, 4.6f, 2);
  plot::vectmode(0);
  plot::penmode(0);
  // A line leaving the window is dropped; the next one starts where the
  // last line drawn ended.
  plot::plot(1.0f, 1.0f, 3);
  plot::plot(2.0f, 1.0f, 2);
  plot::plot(20.0f, 1.0f, 2);
  plot::plot(2.0f, 2.0f, 2);
  // Text: plain, turned, with Greek, lowered and raised parts and a
  // backspace, then continued at the current position.
  text(1.0f, 3.0f, 0.2f, "Plot 1: AZaz09", 0.0f);
  text(6.5f, 1.0f, 0.15f, "Turned", 90.0f);
  text(1.0f, 2.4f, 0.18f, "x\x0a" "2\x0a" "y\x0a" " \x09" "abg\x09 H\x08_", 0.0f);
  text(999.0f, 999.0f, 0.18f, "+more", 0.0f);
  plot::number(4.0f, 2.4f, 0.15f, -1234.567, 0.0f, 2);
  // The fourteen markers in a row, then three joined by lines.
  for (int k = 0; k < 14; ++k) marker(0.8f + 0.4f * static_cast<float>(k), 1.5f, 0.15f, k, -1);
  plot::plot(4.0f, 3.5f, 3);
  marker(4.5f, 3.5f, 0.2f, 2, -2);
  marker(5.0f, 3.8f, 0.2f, 11, -2);
  marker(5.5f, 3.5f, 0.2f, 5, -2);
  plot::plot(0.0f, 0.0f, 999);
}

void second_page() {
  plot::plot(1.0f, 1.0f, 3);
  plot::plot(3.0f, 1.0f, 2);
  plot::plot(3.0f, 3.0f, 2);
  text(1.0f, 3.5f, 0.25f, "Page 2", 0.0f);
  marker(2.0f, 2.0f, 0.3f, 1, -1);
  plot::plot(0.0f, 0.0f, 999);
}

}  // namespace

int main(int argc, char** argv) {
  support::start_program();
  plot::DeviceLetters devs{};
  for (auto& d : devs) d = plot::make_letter("");
  for (int i = 1; i < argc && i <= 10; ++i) devs[static_cast<std::size_t>(i - 1)] = plot::make_letter(argv[i]);
  if (argc < 2) devs[0] = plot::make_letter("X");

  plot::plotdevices(devs);
  plot::plotdevices2(devs);
  first_page();
  plot::plotdevices2(devs);
  second_page();
  plot::resettek();
  plot::plot(0.0f, 0.0f, 9999);
  support::stop_program(support::exit_normal);
}
