// Test program: reads a plot record file (argument 1, default "plot.plt")
// and prints the pen positions of every line drawn in one colour
// (argument 2, hexadecimal RGB, default FFFF00), in record units:
//   one polyline a paragraph: "x y" a line from the move that starts it,
//   a blank line after each.
// Exits 2 on a malformed file.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plot/record.hpp"

namespace {

std::uint32_t be32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

struct Point {
  int x, y;
};

void print(const std::vector<Point>& line) {
  if (line.size() < 2) return;
  for (const auto& p : line) std::printf("%d %d\n", p.x, p.y);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "plot.plt";
  const std::int32_t wanted = static_cast<std::int32_t>(std::stoul(argc > 2 ? argv[2] : "FFFF00", nullptr, 16));
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::int32_t colour = -1;
  bool text_header_next = false;
  std::vector<Point> line;
  for (std::size_t at = 0; at < bytes.size();) {
    if (at + 8 > bytes.size()) return 2;
    const std::uint32_t n = be32(bytes, at);
    if (at + 8 + n > bytes.size() || be32(bytes, at + 4 + n) != n) return 2;
    const std::string p = bytes.substr(at + 4, n);
    at += 8 + n;
    if (text_header_next) {  // the header and characters of a text record
      text_header_next = false;
      continue;
    }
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
    const std::uint8_t op = r.base_opcode();
    if (op == plot::opcode::text || op == plot::opcode::marker ||
        op == plot::opcode::marker_joined) {
      text_header_next = true;
    } else if (op == plot::opcode::colour) {
      print(line);
      line.clear();
      colour = r.int_value() & 0xFFFFFF;
    } else if (op == plot::opcode::move) {
      print(line);
      line.clear();
      if (colour == wanted) line.push_back({r.word1(), r.word2()});
    } else if (op == plot::opcode::draw && colour == wanted && !line.empty()) {
      line.push_back({r.word1(), r.word2()});
    }
  }
  print(line);
  return 0;
}
