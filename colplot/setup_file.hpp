// The setup file ("xyplot_setup.dat" by default): per-curve plot styles,
// axis inversion, axis labels and title for the column plot program.
//
// Keys start in column 1, upper case; only the first 80 characters of a
// line are seen.  The numeric sections ("LINE VECTOR STYLE", "PEN WIDTH",
// "LINE TYPE", "SYMBOL", "SYMBOL HEIGHT", "COLOR") hold one integer a line
// (columns 1-9), one line a curve; a section runs to the next line that
// begins with another key.  "INVERT X", "INVERT Y", "X LABEL", "Y LABEL"
// and "TITLE" take the next line only.  Only the first line of each key
// counts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace colplot {

// The six numeric sections, in their order in `xyplot__setup`.
enum class Section { line_vector_style, pen_width, line_type, symbol, symbol_height, color };
inline constexpr int section_count = 6;

// Named global record `xyplot__setup`: [0] the number of lines of the file
// (0 when it was not opened or is empty); [1..6] the 1-based line number of
// each section's key line (the number of lines when the key is missing);
// [7..12] the number of value lines of each section (-1 when missing).
struct XyplotSetup {
  std::array<std::int32_t, 13> words{};

  std::int32_t lines() const { return words[0]; }
  std::int32_t key_line(Section s) const { return words[1 + static_cast<int>(s)]; }
  std::int32_t value_count(Section s) const { return words[7 + static_cast<int>(s)]; }
};
extern XyplotSetup xyplot__setup;

// Named global record `xyplot__setup_char`: 164 characters, NUL at program
// start: the "INVERT X" word (7), the "INVERT Y" word (7), the X label (50),
// the Y label (50), the title (50).  What the file does not give keeps its
// earlier content.
struct XyplotSetupChar {
  std::array<char, 164> text{};

  std::span<char> invert_x() { return std::span(text).subspan(0, 7); }
  std::span<char> invert_y() { return std::span(text).subspan(7, 7); }
  std::span<char> xlabel() { return std::span(text).subspan(14, 50); }
  std::span<char> ylabel() { return std::span(text).subspan(64, 50); }
  std::span<char> title() { return std::span(text).subspan(114, 50); }
};
extern XyplotSetupChar xyplot__setup_char;

// Name of the setup file that was opened ("" when none was).
extern std::string setup_file_name;

// Asks "SETUP_FILE=", opens the file on `lu` for reading (it stays open for
// the column reader) and indexes it into both records.  A file that cannot
// be opened is reported ("NAME was not found") and the simple defaults are
// used.
void xyplot_setup(int lu);

// Indexes the lines of a setup file (each seen over its first 80
// characters) into both records.
void index_setup_lines(std::span<const std::string> lines);

}  // namespace colplot
