// Test program: reads a plot record file (argument 1, default "plot.plt"),
// interprets its records for a Tektronix terminal and prints every line the
// terminal would draw, one a line, in terminal units:
//   S x1 y1 x2 y2
// A line starts at the device point of the last move or draw.  Exits 2 on a
// malformed file.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "plot/interpreter.hpp"
#include "plot/record.hpp"
#include "tests/tools/plot_file_records.hpp"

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

}  // namespace

int main(int argc, char** argv) {
  const auto records = plot_file_records::read(argc > 1 ? argv[1] : "plot.plt");
  if (!records) return 2;
  Segments out;
  plot::Interpreter tek(plot::tektronix_config, out);
  for (const auto& f : *records) {
    tek.interpret(f.record, f.header, std::span<const char>(f.text.data(), f.text.size()));
  }
  return 0;
}
