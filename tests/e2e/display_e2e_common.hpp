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

}  // namespace display_e2e
