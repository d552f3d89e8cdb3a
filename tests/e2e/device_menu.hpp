// The full "DEVICES=" menu as a program without an availability file shows
// it: the lines (without the blank each is written after) and the block as
// the terminal and the log receive it, ending in its empty line.
#pragma once

#include <string>
#include <vector>

namespace e2e {

inline const std::vector<std::string> device_menu_lines = {
    "Enter the plot devices:",
    "     G   = Graphics terminal (VT100/Retrographics and Visual 550)",
    "     G1  = Graphics terminal (GraphOn)",
    "     G2  = Graphics terminal (Codonics)",
    "     G3  = Graphics terminal (Micro-term)",
    "     G4  = Graphics terminal emulator (Versaterm-Pro)",
    "     X   = Xterm (default)",
    "     XG  = Xgterm",
    "     S   = SAOimage (Enhanced version)",
    "    -S   = SAOimage, no erasure of screen",
    "     F   = File",
};

inline std::string device_menu_text() {
  std::string text;
  for (const auto& line : device_menu_lines) text += " " + line + "\n";
  return text + "  \n";
}

}  // namespace e2e
