// A small program that drives the display link the way the programs do,
// for the end-to-end tests against the stand-in display:
//   the frame-buffer question of saostart, then saofirst;
//   IMAGE=   columns and rows of a ramp image (pixel (c, r) = c + 1000 r),
//            default 100 100
//   CORNER=  frame column and row of its lower-left corner, default 0 511
//   MODE=    0 blocks of frame rows, 1 one packet per row, default 0
//   the image loaded as map 1 with ZMIN 0 and ZMAX its largest pixel, the
//   colour table 2304 selected, a grey lookup table loaded, the caption;
//   then cursor reads until q or the end key, each printed and marked on
//   the display with a graphics command; at the end the graphics erased.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "display/cursor_and_graphics.hpp"
#include "display/frame.hpp"
#include "display/image_load.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"

int main() {
  support::start_program();
  display::saostart();
  display::saofirst();

  std::array<std::int32_t, 2> size{100, 100};
  support::usrinp(size, 1, "IMAGE=", "Image columns and rows:");
  std::array<std::int32_t, 2> corner{0, 511};
  support::usrinp(corner, 1, "CORNER=", "Frame column and row of the lower-left corner:");
  std::array<std::int32_t, 1> mode{0};
  support::usrinp(mode, 1, "MODE=", "0 blocks, 1 rows:");

  const std::int32_t nx = std::clamp(size[0], 1, 5000);
  const std::int32_t ny = std::clamp(size[1], 1, 5000);
  std::vector<float> image(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (std::int32_t r = 1; r <= ny; ++r) {
    for (std::int32_t c = 1; c <= nx; ++c) {
      image[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(c - 1)] =
          static_cast<float>(c + 1000 * r);
    }
  }
  display::saoload(image, nx, ny, corner[0], corner[1], 0.0f, image.back(), "ramp", 1, mode[0]);
  display::saoconvlt(2304);
  std::array<std::int32_t, 200> grey{};
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::int32_t>(i * 255 / 199);
  display::sao_load_vlt(grey, grey, grey);
  display::saocaption();

  for (int reads = 0; reads < 100; ++reads) {
    display::CursorRead cursor;
    display::sao_curn(cursor, 1);
    support::terminal::write_line(" key " + std::to_string(cursor.key) + " map " +
                                  std::to_string(cursor.map) + " at" +
                                  support::format_f(cursor.px, 9, 2) +
                                  support::format_f(cursor.py, 9, 2));
    if (cursor.key == 'q' || cursor.key == display::end_key) break;
    if (cursor.map != 0) {
      display::sao_draw(1, 1024, 201, cursor.px, cursor.py, cursor.map, 5.0f, 5.0f, 0.0f, {}, 0);
    }
  }
  display::sao_erase_cursor(1);
  support::stop_program(support::exit_normal);
}
