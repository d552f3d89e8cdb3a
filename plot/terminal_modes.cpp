/*
 * Switches a Tektronix-family terminal between text and graphics by sending bytes through tek_byte
 * and tek. tekpau sets the text flag, places the text cursor at an inch position and pages with
 * blank lines, keeping the page side in plot_text. tekcon clears the flag and returns to graphics
 * at the last plot position. transparent_to_tek re-enters graphics after a pause.
 */
#include "plot/terminal_modes.hpp"

#include <cmath>
#include <string_view>

#include "plot/delay.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "plot/tek_driver.hpp"
#include "support/numbers.hpp"
#include "support/terminal.hpp"

namespace plot {

PlotText plot_text;

namespace {

constexpr unsigned char GS = 0x1D;
constexpr unsigned char LF = 0x0A;
constexpr float units_per_inch_factor = 0.2273333f;  // terminal units per 1/600 inch

std::int32_t integer_part(float v) { return support::saturate_cast<std::int32_t>(v); }

bool pages_on_one_screen(std::int32_t code) {
  return code == 1 || code == 4 || code == 101 || code == 201 || code == 301;
}

}  // namespace

void tekpau(float x, float y, int mode) {
  plot_text.text_mode = 1;
  const std::int32_t code = plot_chan.code;
  float yp = y;
  // On these codes y wraps every 5.55 inches, so 6.0 becomes about 0.45.
  if (pages_on_one_screen(code)) yp = std::fmod(y, 5.55f);
  if (mode == 0) {
    tek_byte(GS);
    // The factor times 600 is about 136.4 units per inch, the scale tekcon uses: x = 2 gives about
    // 272.8 before the integer part is taken.
    const std::int32_t ix = integer_part(x * units_per_inch_factor * 600.0f);
    const std::int32_t iy = integer_part((yp + 0.16f + 0.01f) * units_per_inch_factor * 600.0f);
    for (const unsigned char b : tek_address(ix, iy)) tek_byte(b);
    const int lines = (code == 1 || code == 4 || code == 401) ? 34 : 35;
    auto page = [&] {
      for (int i = 0; i < lines; ++i) support::terminal::write_line(" ");
    };
    // A page of blank lines is written each time the cursor crosses 3.75 inches, and paging
    // remembers which side was used last.
    if (x >= 3.75f && plot_text.paging == 1) {
      page();
      plot_text.paging = 0;
    } else if (x < 3.75f && plot_text.paging == 0) {
      page();
      plot_text.paging = 1;
    }
    if (yp < 0.05f) plot_text.paging = plot_text.paging == 1 ? 0 : 1;
    tek(0, 0, 10);
    if (code != 401) tek_byte(LF);
  } else if (mode == 1) {
    tek(0, 0, 10);
  }
}

void tekcon() {
  plot_text.text_mode = 0;
  if (families_of(plot_chan.code).contains(DeviceFamily::tektronix)) {
    float x = 0.0f, y = 0.0f, f = 0.0f;
    vwhere(x, y, f);
    tek(integer_part(x * 136.4f), integer_part(y * 136.4f), 3);
  }
  plot(0.0f, 0.0f, pen::blank_line);
  tek_byte(GS);
}

void transparent_to_tek() {
  delay(0.1f);
  if (plot_chan.code == 10001) {
    for (const char c : std::string_view("\x1B[?38h")) tek_byte(static_cast<unsigned char>(c));
  }
  tek_byte(GS);
}

}  // namespace plot
