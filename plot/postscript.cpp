#include "plot/postscript.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace plot {

namespace {

constexpr std::array<std::string_view, 10> header_lines = {
    "%!-PS-Adobe-",
    "gsave",
    "/nibs {0.12 mul} def",
    "initmatrix",
    "4900 nibs 0 nibs translate",
    "90 rotate",
    "20 0.072 mul setlinewidth",
    "1 setlinecap",
    "1 setlinejoin",
    "gsave",
};

// Powers of ten up to the widest field of the writer.
constexpr std::array<std::int64_t, 6> powers_of_ten = {1, 10, 100, 1000, 10000, 100000};

// Iw at `out` (w is 4 or 5), except that a number too wide for w is written
// in full (I0): asterisks would make the file an invalid PostScript program.
char* integer_field(char* out, std::int64_t v, int w) noexcept {
  const auto i = static_cast<std::size_t>(w);
  const bool fits = v < powers_of_ten[i] && v > -powers_of_ten[i - 1];
  return support::format_i_to(out, v, fits ? w : 0);
}

// The 5-character fields of the coordinates on a page (0..6600), made once
// by the edit-form formatter: a coordinate line copies its two fields from
// here instead of making them again for every line.
constexpr std::int32_t tabled_coordinates = 6601;
using CoordinateField = std::array<char, 5>;

const std::array<CoordinateField, tabled_coordinates> coordinate_fields = [] {
  std::array<CoordinateField, tabled_coordinates> t{};
  std::array<char, 20> room{};  // the room format_i_to may use
  for (std::int32_t v = 0; v < tabled_coordinates; ++v) {
    support::format_i_to(room.data(), v, 5);
    std::memcpy(t[static_cast<std::size_t>(v)].data(), room.data(), 5);
  }
  return t;
}();

// I5 at `out` as integer_field(out, v, 5) writes it.
char* coordinate_field(char* out, std::int32_t v) noexcept {
  if (v >= 0 && v < tabled_coordinates) {
    std::memcpy(out, coordinate_fields[static_cast<std::size_t>(v)].data(), 5);
    return out + 5;
  }
  return integer_field(out, v, 5);
}

char* put(char* out, std::string_view text) noexcept {
  return std::copy(text.begin(), text.end(), out);
}

// The same for a literal, copied by a fixed-size move.
template <std::size_t N>
char* put(char* out, const char (&text)[N]) noexcept {
  std::memcpy(out, text, N - 1);
  return out + (N - 1);
}

}  // namespace

PostScriptWriter::PostScriptWriter(PsLineSink sink) : sink_(std::move(sink)) {}

char* PostScriptWriter::put_coordinate_line(char* out, std::int32_t x, std::int32_t y,
                                            bool draw) noexcept {
  out = coordinate_field(out, x);
  out = put(out, " nibs ");
  out = coordinate_field(out, y);
  out = draw ? put(out, " nibs lineto\n") : put(out, " nibs moveto\n");
  return out;
}

char* PostScriptWriter::put_pen_width_line(char* out, std::int32_t width) noexcept {
  out = integer_field(out, width, 4);
  return put(out, " 0.072 mul setlinewidth\n");
}

std::string PostScriptWriter::coordinate_line(std::int32_t x, std::int32_t y,
                                              std::string_view verb) {
  std::string s(max_coordinate_line, ' ');
  char* out = integer_field(s.data(), x, 5);
  out = put(out, " nibs ");
  out = integer_field(out, y, 5);
  out = put(out, " nibs ");
  s.resize(static_cast<std::size_t>(out - s.data()));
  return s.append(verb);
}

std::string PostScriptWriter::pen_width_line(std::int32_t width) {
  std::string s(max_width_line, ' ');
  const char* end = put_pen_width_line(s.data(), width);
  s.resize(static_cast<std::size_t>(end - s.data()) - 1);
  return s;
}

std::string_view PostScriptWriter::dash_line(std::int32_t style) noexcept {
  switch (style) {
    case 1: return "[3] 0 setdash";
    case 2: return "[6 2.5 6 4] 0 setdash";
    case 3: return "[6 4] 0 setdash";
    case 4: return "[6 12] 0 setdash";
    case 5: return "[12 12] 0 setdash";
    case 6: return "[12 4] 0 setdash";
    case 7: return "[5 4 12 4] 0 setdash";
    default: return "[] 0 setdash";
  }
}

void PostScriptWriter::reset() noexcept {
  point_mode_ = false;
  new_path_ = false;
  last_x_ = 0;
  last_y_ = 0;
  segments_ = 0;
  failed_ = false;
  used_ = 0;
  batched_ = false;
}

void PostScriptWriter::room_for(std::size_t n) {
  if (block_.size() - used_ < n) hand_over();
}

void PostScriptWriter::line(std::string_view text) {
  room_for(text.size() + 1);
  char* out = put(block_.data() + used_, text);
  *out++ = '\n';
  used_ = static_cast<std::size_t>(out - block_.data());
}

void PostScriptWriter::coordinates(std::int32_t x, std::int32_t y, bool draw) {
  room_for(max_coordinate_line);
  used_ = static_cast<std::size_t>(put_coordinate_line(block_.data() + used_, x, y, draw) -
                                   block_.data());
}

void PostScriptWriter::hand_over() {
  const std::string_view block(block_.data(), used_);
  used_ = 0;
  if (failed_ || block.empty()) return;
  std::error_code ec;
  if (sink_) {
    // Line by line; after a failure the rest of the block is dropped.
    for (std::size_t at = 0; at < block.size() && !ec;) {
      const std::size_t end = block.find('\n', at);
      ec = sink_(block.substr(at, end - at));
      at = end + 1;
    }
  } else {
    ec = support::write_text(support::lu::print_file, block);
  }
  if (ec) {
    // Report once; a file with lines missing would draw something else, so
    // nothing more is written to it until the device is opened again.
    failed_ = true;
    support::error(-3, "Cannot write the print file vect.rpl: " + ec.message());
    ++plot_output_failures;
  }
}

void PostScriptWriter::apple(std::int32_t ix, std::int32_t iy, std::int32_t code,
                             const PsAttributes& attr) {
  switch (code) {
    case ps_code::header:
      failed_ = false;
      for (std::string_view l : header_lines) line(l);
      point_mode_ = false;
      new_path_ = false;
      break;
    case ps_code::point_mode:
      point_mode_ = true;
      break;
    case ps_code::draw:
      if (point_mode_) {
        moveto(ix, iy);
        lineto(ix, iy);
        segments_ += 2;
      } else if (new_path_) {
        line("stroke");
        moveto(ix, iy);
        segments_ = 0;
      } else {
        lineto(ix, iy);
        segments_ += 1;
      }
      last_x_ = ix;
      last_y_ = iy;
      new_path_ = false;
      break;
    case ps_code::move:
      moveto(ix, iy);
      point_mode_ = false;
      last_x_ = ix;
      last_y_ = iy;
      segments_ += 1;
      break;
    case ps_code::fresh_state:
      line("grestore");
      line("gsave");
      break;
    case ps_code::line_style:
      line("stroke");
      line(dash_line(attr.linestyle));
      moveto(last_x_, last_y_);
      segments_ = 0;
      break;
    case ps_code::new_path:
      point_mode_ = false;
      new_path_ = true;
      break;
    case ps_code::pen_width:
      line("stroke");
      if (attr.penwidth == 0) attr.penwidth = 20;
      room_for(max_width_line);
      used_ = static_cast<std::size_t>(put_pen_width_line(block_.data() + used_, attr.penwidth) -
                                       block_.data());
      moveto(last_x_, last_y_);
      segments_ = 0;
      break;
    case ps_code::page_end:
      line(attr.device > 0 ? "stroke showpage" : "stroke");
      break;
    default:  // 8 (data level), 10 and every other code: nothing
      break;
  }
  if (segments_ >= max_segments) {
    line("stroke");
    moveto(last_x_, last_y_);
    segments_ = 0;
  }
  if (!batched_) hand_over();
}

}  // namespace plot

// ---------------------------------------------------------------------------
// The back-end.

namespace plot {

int print_flag_index(std::int32_t code) noexcept {
  switch (code) {
    case 11: return 1;
    case 211: return 2;
    case 311: return 3;
    case 411: return 4;
    case 511: return 5;
    case 611: return 6;
    case 9011: return 7;
    default: return 0;
  }
}

std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::postscript>) {
  return std::make_unique<PostScriptBackend>();
}

void PostScriptBackend::open(std::int32_t code) {
  if (to_print_file_) {
    // Nothing may go to a file the unit would get by default instead.
    usable_ = open_plot_output(support::lu::print_file, "vect.rpl");
    if (!usable_) return;
  }
  if (const int i = print_flag_index(code); i > 0) lib_[static_cast<std::size_t>(i)] = 1;
  apple(0, 0, ps_code::header);
}

void PostScriptBackend::take(const RoutedRecord& rec) {
  if (!usable_) return;
  // The lines of one record go to the print file together.
  writer_.begin_batch();
  interpreter_.interpret(rec.record, rec.header, rec.text);
  writer_.end_batch();
}

void PostScriptBackend::reset() {
  interpreter_.reset();
  writer_.reset();
  usable_ = !to_print_file_;
}

void PostScriptBackend::apple(std::int32_t ix, std::int32_t iy, std::int32_t code) {
  if (!usable_) return;
  writer_.apple(ix, iy, code, PsAttributes{plot_penwidth, plot_linestyle, plot_chan.code});
}

void PostScriptBackend::device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) {
  apple(ix, iy, code);
}

void PostScriptBackend::end_of_stream() {
  // One open flag cleared per end record, so that the flags are all clear
  // once the end record has reached every PostScript device.
  for (std::size_t i = 1; i <= 9; ++i) {
    if (lib_[i] != 0) {
      lib_[i] = 0;
      break;
    }
  }
}

// The run's PostScript back-end is reached through its interpreter, whose
// device calls are the writer calls.
void apple(std::int32_t ix, std::int32_t iy, std::int32_t code) {
  if (Interpreter* i = interpreter_of(DeviceFamily::postscript)) {
    i->device().device_call(ix, iy, code);
  }
}

void appleplot(const PlotRecord& rec, const TextHeader& hdr, std::span<const char> text,
               std::int16_t xoff, std::int16_t yoff, float scale, float cosa, float sina,
               std::int32_t& status) {
  status = 0;
  if (Interpreter* i = interpreter_of(DeviceFamily::postscript)) {
    i->interpret(rec, hdr, text, Transform{xoff, yoff, scale, cosa, sina});
  }
}

}  // namespace plot
