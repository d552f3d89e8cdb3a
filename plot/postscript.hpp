// The PostScript writer: the back-end of every PostScript device.  It writes
// the print file "vect.rpl" (unit 53) as a plain-text PostScript program, one
// statement a line, drawing the plot on a landscape page.  Coordinates are
// device points in nibs of 1/600 inch (0..6600 by 0..5100).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "plot/backend.hpp"
#include "plot/interpreter.hpp"

namespace plot {

// Control codes of the writer (the pen codes of the plot records).
namespace ps_code {
inline constexpr int header = 0;
inline constexpr int point_mode = 1;
inline constexpr int draw = 2;
inline constexpr int move = 3;
inline constexpr int fresh_state = 4;
inline constexpr int line_style = 5;
inline constexpr int data_level = 8;
inline constexpr int new_path = 9;
inline constexpr int pen10 = 10;
inline constexpr int pen_width = 12;
inline constexpr int page_end = 15;
}  // namespace ps_code

// The drawing attributes the writer reads; code 12 stores 20 back into a pen
// width of 0.
struct PsAttributes {
  std::int32_t& penwidth;   // thousandths of an inch, 0 meaning 20
  std::int32_t& linestyle;  // 0..15
  std::int32_t device;      // code of the device being served
};

// Where the lines go instead of the print file (tests): one call a line,
// without its line feed.
using PsLineSink = std::function<std::error_code(std::string_view line)>;

class PostScriptWriter {
 public:
  // Lines go to unit 53 through the units layer.
  PostScriptWriter() = default;
  explicit PostScriptWriter(PsLineSink sink);

  // One call of the writer: IX, IY are the device point for codes 2 and 3.
  // The lines of the call are formatted into one block, which goes to the
  // unit (or, line by line, to the sink) before the call returns.
  void apple(std::int32_t ix, std::int32_t iy, std::int32_t code, const PsAttributes& attr);

  // The writer state back to program start (the line sink stays).
  void reset() noexcept;

  // Between these two, the lines of many calls (those of one plot record)
  // gather in the block, which is handed over when full and at the end.
  void begin_batch() noexcept { batched_ = true; }
  void end_batch() {
    batched_ = false;
    hand_over();
  }

  // Writer state, for tests.
  bool point_mode() const noexcept { return point_mode_; }
  bool new_path() const noexcept { return new_path_; }
  std::int32_t segments() const noexcept { return segments_; }

  // "    x nibs     y nibs moveto" / "... lineto": 5-character fields; a
  // number too wide for its field is written in full.
  static std::string coordinate_line(std::int32_t x, std::int32_t y, std::string_view verb);
  // "   w 0.072 mul setlinewidth": a 4-character field, widened as needed.
  static std::string pen_width_line(std::int32_t width);
  // The dash line of a line style.
  static std::string_view dash_line(std::int32_t style) noexcept;

  // The lines stroked at the latest every this many path segments.
  static constexpr std::int32_t max_segments = 500;

  // The longest lines, line feed included: a coordinate line and a pen
  // width line with the widest numbers.
  static constexpr std::size_t max_coordinate_line = 11 + 6 + 11 + 6 + 6 + 1;
  static constexpr std::size_t max_width_line = 11 + 23 + 1;

 private:
  // Writers of one line at `out`, line feed included; they return its end.
  // Their room is that of the longest line of their kind: an integer field
  // may use 20 characters from its start as scratch.
  static char* put_coordinate_line(char* out, std::int32_t x, std::int32_t y,
                                   bool draw) noexcept;
  static char* put_pen_width_line(char* out, std::int32_t width) noexcept;

  void line(std::string_view text);
  void moveto(std::int32_t x, std::int32_t y) { coordinates(x, y, false); }
  void lineto(std::int32_t x, std::int32_t y) { coordinates(x, y, true); }
  void coordinates(std::int32_t x, std::int32_t y, bool draw);
  // Makes room for `n` more bytes in the block.
  void room_for(std::size_t n);
  // The block to the print file or the sink, then empty.
  void hand_over();

  PsLineSink sink_;
  bool point_mode_ = false;
  bool new_path_ = false;
  std::int32_t last_x_ = 0;
  std::int32_t last_y_ = 0;
  std::int32_t segments_ = 0;
  bool failed_ = false;  // a write failed: reported once, file abandoned
  // The lines of the current call (or batch); more than any call writes.
  std::array<char, 4096> block_;
  std::size_t used_ = 0;
  bool batched_ = false;
};

// The PostScript back-end: plot records interpreted at 600 nibs per inch
// (0..6600 by 0..5100) and written by the one writer of the print file,
// which all PostScript devices share.
class PostScriptBackend final : public Backend, private DeviceCalls {
 public:
  PostScriptBackend() : interpreter_(postscript_config, *this) {}
  // Lines go to `sink` instead of the print file, which is never opened.
  explicit PostScriptBackend(PsLineSink sink)
      : writer_(std::move(sink)), interpreter_(postscript_config, *this), to_print_file_(false),
        usable_(true) {}

  DeviceFamily family() const noexcept override { return DeviceFamily::postscript; }
  // Opens "vect.rpl" on unit 53 (a unit already connected to it keeps its
  // contents), sets the device's flag in lib_ and writes the page header.
  // When the file cannot be opened the device takes no records until it is
  // opened again.
  void open(std::int32_t code) override;
  void take(const RoutedRecord& rec) override;
  void reset() override;

  // One writer call with the current drawing attributes.
  void apple(std::int32_t ix, std::int32_t iy, std::int32_t code);

  Interpreter* interpreter() noexcept override { return &interpreter_; }
  PostScriptWriter& writer() noexcept { return writer_; }

 private:
  void device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) override;
  void end_of_stream() override;

  PostScriptWriter writer_;
  Interpreter interpreter_;
  bool to_print_file_ = true;
  bool usable_ = false;  // the print file is open (or lines go to a sink)
};

// The index in lib_ of the open flag of PostScript device `code` (1..7),
// 0 for any other code.
int print_flag_index(std::int32_t code) noexcept;

// The PostScript writer and record interpreter of the run.
void apple(std::int32_t ix, std::int32_t iy, std::int32_t code);
void appleplot(const PlotRecord& rec, const TextHeader& hdr, std::span<const char> text,
               std::int16_t xoff, std::int16_t yoff, float scale, float cosa, float sina,
               std::int32_t& status);

}  // namespace plot
