#include "plot/postscript.hpp"

#include <array>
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

// Digits (and sign) of v: the width in which it is written in full.
int full_width(std::int64_t v) noexcept {
  int w = v < 0 ? 2 : 1;
  for (std::int64_t a = v < 0 ? -(v / 10) : v / 10; a != 0; a /= 10) ++w;
  return w;
}

// Iw, except that a number too wide for w is written in full: asterisks
// would make the file an invalid PostScript program.
std::string integer_field(std::int64_t v, int w) {
  return support::format_i(v, std::max(w, full_width(v)));
}

std::error_code write_print_file(std::string_view text) {
  return support::write_line(support::lu::print_file, text);
}

}  // namespace

PostScriptWriter::PostScriptWriter() : sink_(write_print_file) {}

PostScriptWriter::PostScriptWriter(PsLineSink sink) : sink_(std::move(sink)) {}

std::string PostScriptWriter::coordinate_line(std::int32_t x, std::int32_t y,
                                              std::string_view verb) {
  std::string s = integer_field(x, 5);
  s += " nibs ";
  s += integer_field(y, 5);
  s += " nibs ";
  s += verb;
  return s;
}

std::string PostScriptWriter::pen_width_line(std::int32_t width) {
  return integer_field(width, 4) + " 0.072 mul setlinewidth";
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
}

void PostScriptWriter::line(std::string_view text) {
  if (failed_) return;
  if (const std::error_code ec = sink_(text)) {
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
      line(pen_width_line(attr.penwidth));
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
  interpreter_.interpret(rec.record, rec.header, rec.text);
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
