// Plot records: random records through the router to a terminal of one
// kind, the PostScript writer and the plot record file, through the named
// interpreters with a fuzzed transform, and through a bare interpreter of
// each device configuration.
//
// Input: a byte choosing the terminal kind, a flag byte (bit 0: the plot
// record file is selected too; bit 1: records go through tekplot and
// appleplot with a fuzzed transform as well), then records: an opcode byte,
// four data bytes, for text and marker records a header (angle, x, y) and
// a counted text.  Attribute records keep to the values their producers
// can send (the terminals' escape sequences assume them).
//
// Invariants: every device point lies inside its device's window; every
// PostScript line is printable ASCII within 80 characters and its
// coordinates inside 0..6600 by 0..5100; the terminal stream sends every
// address as HiY LoY HiX LoX with each byte in its range and the point
// inside 0..1023 by 0..779; the plot record file holds whole framed
// records whose lengths match.
#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/plot_harness_common.hpp"
#include "plot/devices.hpp"
#include "plot/interpreter.hpp"
#include "plot/plot_file.hpp"
#include "plot/postscript.hpp"
#include "plot/record.hpp"
#include "plot/router.hpp"
#include "plot/tek_backend.hpp"
#include "support/units.hpp"

namespace {

using plot_fuzz::check;

constexpr std::array<const char*, 8> terminal_letters = {"G",  "G1", "G2", "G3",
                                                         "G4", "X",  "XG", "G"};

// A bare interpreter's device: every point inside the window.
class WindowCheck final : public plot::DeviceCalls {
 public:
  explicit WindowCheck(const plot::DeviceConfig& config) : config_(config) {}
  void device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) override {
    check(ix >= 0 && ix <= config_.xmax && iy >= 0 && iy <= config_.ymax,
          "interpreter point outside the window");
    if (code != 2 && code != 3) check(ix == 0 && iy == 0, "control code with a point");
  }

 private:
  const plot::DeviceConfig& config_;
};

// The terminal stream: after GS or FS, bytes up to the next control byte
// are whole addresses.
class TekStream {
 public:
  void take(unsigned char b) {
    if (b < 0x20) {
      check(pending_ == 0, "terminal address cut short");
      after_escape_ = b == 0x1B;
      graph_ = b == 0x1D || b == 0x1C;  // GS, FS
      return;
    }
    if (after_escape_) {  // the byte of an escape sequence; what follows is text
      after_escape_ = false;
      graph_ = false;
      return;
    }
    if (!graph_) return;
    static constexpr std::array<unsigned char, 4> base = {0x20, 0x60, 0x20, 0x40};
    check((b & 0xE0) == base[pending_], "terminal address byte outside its range");
    part_[pending_] = b & 31;
    if (++pending_ == 4) {
      const int y = 32 * part_[0] + part_[1];
      const int x = 32 * part_[2] + part_[3];
      check(x <= 1023 && y <= 779, "terminal address outside the window");
      pending_ = 0;
    }
  }

 private:
  bool graph_ = false;
  bool after_escape_ = false;
  int pending_ = 0;
  std::array<int, 4> part_{};
};

std::error_code check_ps_line(std::string_view line) {
  check(line.size() <= 80, "PostScript line too long");
  for (const char c : line) check(c >= 0x20 && c <= 0x7E, "PostScript line not printable");
  const bool move = line.ends_with(" nibs moveto");
  if (move || line.ends_with(" nibs lineto")) {
    // "xxxxx nibs yyyyy nibs verb": the two numbers right-aligned in 5.
    const auto number = [&](std::size_t at) {
      const std::string_view field = line.substr(at, 5);
      const std::size_t digits = field.find_first_not_of(' ');
      int v = -1;
      const char* end = field.data() + field.size();
      check(digits != std::string_view::npos &&
                std::from_chars(field.data() + digits, end, v).ptr == end,
            "PostScript coordinate field");
      return v;
    };
    check(line.size() == 28 && line.substr(5, 6) == " nibs ", "PostScript coordinate line");
    const int x = number(0);
    const int y = number(11);
    check(x >= 0 && x <= 6600 && y >= 0 && y <= 5100, "PostScript point outside the page");
  }
  return {};
}

// The plot record file: framed records, lengths before and after equal.
void check_record_file() {
  std::ifstream in(plot::plot_file_name, std::ios::binary);
  if (!in) return;
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  std::size_t at = 0;
  const auto length_at = [&](std::size_t p) {
    return (std::size_t{b[p]} << 24) | (std::size_t{b[p + 1]} << 16) |
           (std::size_t{b[p + 2]} << 8) | std::size_t{b[p + 3]};
  };
  while (at < b.size()) {
    check(b.size() - at >= 8, "plot file ends inside a frame");
    const std::size_t n = length_at(at);
    check(n <= b.size() - at - 8, "plot file frame beyond the end");
    check(length_at(at + 4 + n) == n, "plot file frame lengths differ");
    at += n + 8;
  }
}

struct Item {
  plot::PlotRecord record;
  plot::TextHeader header;
  bool has_header = false;
  std::string text;
};

Item next_record(plot_fuzz::Bytes& in) {
  Item item;
  std::uint8_t op = in.byte();
  // Mostly the opcodes in use, with or without the continue flag.
  if ((op & 0x40) == 0) op = static_cast<std::uint8_t>((op & 0x80) | (op % 27));
  item.record.set_opcode(op);
  for (std::size_t i = 1; i < 5; ++i) item.record.bytes[i] = in.byte();
  const std::uint8_t base = item.record.base_opcode();
  // Attribute records carry what their producers can send: vectmode's line
  // styles 0..15, fillmode's fill styles -7..174, and the data levels
  // (which no setter writes) 0..9.
  const auto word = static_cast<std::uint16_t>(item.record.word1());
  if (base == plot::opcode::line_style) item.record.set_word1(static_cast<std::int16_t>(word % 16));
  if (base == plot::opcode::fill_style) {
    item.record.set_word1(static_cast<std::int16_t>(word % 182 - 7));
  }
  if (base == plot::opcode::data_level) item.record.set_word1(static_cast<std::int16_t>(word % 10));
  if (base == plot::opcode::text || base == plot::opcode::marker ||
      base == plot::opcode::marker_joined) {
    item.has_header = true;
    item.header = plot::TextHeader{in.i16(), in.i16(), in.i16()};
    item.text = in.counted_text(64);
  }
  return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const plot_fuzz::InScratch in_scratch;
  plot_fuzz::Bytes in(data, size);
  const char* terminal = terminal_letters[static_cast<std::size_t>(in.pick(8))];
  const std::uint8_t flags = in.byte();
  auto stream = std::make_shared<TekStream>();
  plot_fuzz::fresh_libraries("", [stream](unsigned char b) { stream->take(b); });
  plot::install_backend_for_tests(std::make_unique<plot::PostScriptBackend>(check_ps_line));

  WindowCheck tek_check(plot::tektronix_config), sao_check(plot::saoimage_config),
      ps_check(plot::postscript_config);
  plot::Interpreter bare[] = {{plot::tektronix_config, tek_check},
                              {plot::saoimage_config, sao_check},
                              {plot::postscript_config, ps_check}};

  plot_fuzz::until_stop([&] {
    plot::DeviceLetters devs{};
    for (auto& d : devs) d = plot::make_letter("");
    devs[0] = plot::make_letter(terminal);
    devs[1] = plot::make_letter("A");
    int count = 2;
    if ((flags & 1) != 0) devs[count++] = plot::make_letter("F");
    plot::plot_devices.count = count;
    plot::plotdevices2(devs);

    int records = 0;
    while (!in.empty() && records++ < 200) {
      const Item item = next_record(in);
      const std::span<const char> text(item.text.data(), item.text.size());
      const int nchar = static_cast<int>(item.text.size());
      plot::plt_write(item.record, item.header, item.has_header, text, nchar,
                      support::lu::plot_records);
      for (plot::Interpreter& i : bare) i.interpret(item.record, item.header, text);
      if ((flags & 2) != 0) {
        const plot::Transform t{in.i16(), in.i16(), in.raw_float(), in.raw_float(), in.raw_float()};
        std::int32_t status = 0;
        plot::plot_chan.code = plot::plot_devices.code(1);
        plot::tekplot(item.record, item.header, text, t.xoff, t.yoff, t.scale, t.cosa, t.sina,
                      status);
        plot::plot_chan.code = 11;
        plot::appleplot(item.record, item.header, text, t.xoff, t.yoff, t.scale, t.cosa, t.sina,
                        status);
        for (plot::Interpreter& i : bare) i.interpret(item.record, item.header, text, t);
      }
    }
  });
  plot_fuzz::close_libraries();  // closes the plot record file
  if ((flags & 1) != 0) check_record_file();
  return 0;
}
