// A small program that plots on the devices chosen at "DEVICES=" and then
// reads keys and cursor positions with `where` as the graph driver's
// command loop does, for the end-to-end tests of the image display as a
// plot device:
//   DEVICES=  asked (letters such as S or -S)
//   a red square of 2 inches from (1, 1), a dot at (2, 2), then the
//   vectors shown;
//   keys read until q or the end key, each printed with its position in
//   inches; at the end the plot ended on every device.
#include <cstdio>
#include <string>

#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"

int main() {
  support::start_program();
  plot::DeviceLetters devs{};
  for (auto& d : devs) d = plot::make_letter("");
  plot::plotdevices(devs);
  plot::plotdevices2(devs);

  plot::colormode(0xFF0000);
  plot::plot(1.0f, 1.0f, 3);
  plot::plot(3.0f, 1.0f, 2);
  plot::plot(3.0f, 3.0f, 2);
  plot::plot(1.0f, 3.0f, 2);
  plot::plot(1.0f, 1.0f, 2);
  plot::plot(2.0f, 2.0f, 3);
  plot::plot(2.0f, 2.0f, 2);
  plot::plot(0.0f, 0.0f, 15);  // show the vectors

  for (int reads = 0; reads < 100; ++reads) {
    float x = 0.0f, y = 0.0f;
    std::int32_t key = 0;
    plot::where(x, y, key);
    char line[96];
    std::snprintf(line, sizeof line, " key %d at %.4f %.4f", key, static_cast<double>(x),
                  static_cast<double>(y));
    support::terminal::write_line(line);
    if (key == 'q' || key == plot::end_key) break;
  }
  plot::resettek();
  plot::plot9999ques();
  support::stop_program(support::exit_normal);
}
