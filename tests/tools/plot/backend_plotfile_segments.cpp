// Test program: reads a plot record file (argument 1, default "plot.plt"),
// interprets its records for a Tektronix terminal and prints every line the
// terminal would draw, one a line, in terminal units:
//   S x1 y1 x2 y2
// A line starts at the device point of the last move or draw.  Exits 2 on a
// malformed file.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "plot/interpreter.hpp"
#include "plot/record.hpp"

namespace {

class Segments : public plot::DeviceCalls {
 public:
  void device_call(std::int32_t x, std::int32_t y, std::int32_t code) override {
    if (code == 2) std::printf("S %d %d %d %d\n", x_, y_, x, y);
    if (code == 2 || code == 3) {
      x_ = x;
      y_ = y;
    }
  }

 private:
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
};

std::uint32_t be32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::int16_t le16(const std::string& p, std::size_t at) {
  return static_cast<std::int16_t>(std::uint16_t(std::uint8_t(p[at])) |
                                   (std::uint16_t(std::uint8_t(p[at + 1])) << 8));
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "plot.plt";
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> payloads;
  for (std::size_t at = 0; at < bytes.size();) {
    if (at + 8 > bytes.size()) return 2;
    const std::uint32_t n = be32(bytes, at);
    if (at + 8 + n > bytes.size() || be32(bytes, at + 4 + n) != n) return 2;
    payloads.push_back(bytes.substr(at + 4, n));
    at += 8 + n;
  }

  Segments out;
  plot::Interpreter tek(plot::tektronix_config, out);
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const std::string& p = payloads[i];
    if (p.size() != 5) return 2;
    plot::PlotRecord r;
    r.bytes[0] = static_cast<std::uint8_t>(p[0]);
    // Back from the file's little-endian fields to the record's image.
    if (plot::has_two_fields(r.bytes[0])) {
      r.bytes[1] = std::uint8_t(p[2]);
      r.bytes[2] = std::uint8_t(p[1]);
      r.bytes[3] = std::uint8_t(p[4]);
      r.bytes[4] = std::uint8_t(p[3]);
    } else {
      r.bytes[1] = std::uint8_t(p[4]);
      r.bytes[2] = std::uint8_t(p[3]);
      r.bytes[3] = std::uint8_t(p[2]);
      r.bytes[4] = std::uint8_t(p[1]);
    }
    plot::TextHeader h;
    std::string text;
    const std::uint8_t op = r.base_opcode();
    if (op == 4 || op == 8 || op == 9) {
      if (i + 1 >= payloads.size() || payloads[i + 1].size() < 6) return 2;
      const std::string& hp = payloads[++i];
      h = plot::TextHeader{le16(hp, 0), le16(hp, 2), le16(hp, 4)};
      text = hp.substr(6);
    }
    tek.interpret(r, h, std::span<const char>(text.data(), text.size()));
  }
  return 0;
}
