// Test program: reads a plot record file (argument 1, default "plot.plt")
// and prints the pen positions of every line drawn in one colour
// (argument 2, hexadecimal RGB, default FFFF00), in record units:
//   one polyline a paragraph: "x y" a line from the move that starts it,
//   a blank line after each.
// Exits 2 on a malformed file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/record.hpp"
#include "tests/tools/plot_file_records.hpp"

namespace {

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
  const auto records = plot_file_records::read(argc > 1 ? argv[1] : "plot.plt");
  if (!records) return 2;
  const auto wanted =
      static_cast<std::int32_t>(std::stoul(argc > 2 ? argv[2] : "FFFF00", nullptr, 16));
  std::int32_t colour = -1;
  std::vector<Point> line;
  for (const auto& f : *records) {
    const plot::PlotRecord& r = f.record;
    const std::uint8_t op = r.base_opcode();
    if (op == plot::opcode::colour) {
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
