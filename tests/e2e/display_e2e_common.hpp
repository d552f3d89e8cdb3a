// Shared pieces of the display end-to-end suites: the stand-in display's
// frame buffer as the tests read it, and the frame-buffer menu of saostart.
#pragma once

#include <string>
#include <vector>

namespace display_e2e {

// The stand-in's frame buffer (display.frame.pgm) and its level at a frame
// column and row; -1 outside it.
struct Frame {
  int width = 0, height = 0;
  std::string pixels;
  explicit Frame(const std::string& pgm) {
    std::size_t at = 0;
    const auto token = [&] {
      while (at < pgm.size() && (pgm[at] == ' ' || pgm[at] == '\n')) ++at;
      const std::size_t start = at;
      while (at < pgm.size() && pgm[at] != ' ' && pgm[at] != '\n') ++at;
      return pgm.substr(start, at - start);
    };
    if (token() != "P5") return;
    width = std::stoi(token());
    height = std::stoi(token());
    token();
    pixels = pgm.substr(at + 1);
  }
  int at(int column, int row) const {
    if (column < 0 || row < 0 || column >= width || row >= height) return -1;
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>(row * width + column)]);
  }
};

// The lines saostart prints before "FRAME_BUFFER=" (without their leading
// blank).
inline const std::vector<std::string> size_menu = {
    "Select a frame buffer size:",
    "                1 =  512 X 512 (default)",
    "                2 =  800 X 800",
    "                3 = 1024 X 1024",
    "                4 = 1600 X 1600",
    "                5 = 2048 X 2048",
    "                6 = 4096 X 4096",
    "                7 = 4096 X 1024",
    "                8 = 1024 X 4096",
    "                9 = 1144 X  880",
    "               10 = 1144 X  764",
    "               11 =  128 X  128",
    "               12 =  256 X  256",
    "               13 =   90 X   90",
};

// The same as the terminal shows it, with the blank line of the prompt.
inline std::string size_menu_text() {
  std::string s;
  for (const auto& l : size_menu) s += " " + l + "\n";
  return s + "  \n";
}

// What the stand-in records for saostart and saofirst on the 512 x 512
// frame (configuration 1): frame select, the empty frame's WCS text, the
// erase and the erase of the graphics.
inline const std::string frame_reset_record =
    "frame select\n"
    "wcs          \\n1. 0. 0. -1.    1.5   512.5   1. 200. 1\\n\\0\n"
    "erase frame, configuration 1\n"
    "graphics 10  256      201     1.000     1.000     1.000     1.000     0.000 \n";

// The block packets of an image of 100 rows whose first row shows at frame
// row 305 of a 512-column frame (16 rows a packet, from the bottom up).
inline const std::string blocks_of_100_rows_at_305 =
    "pixels rows 290-305\n"
    "pixels rows 274-289\n"
    "pixels rows 258-273\n"
    "pixels rows 242-257\n"
    "pixels rows 226-241\n"
    "pixels rows 210-225\n"
    "pixels rows 206-209\n";

}  // namespace display_e2e
