// The SAOimage plot device (device letters S and -S, codes 13 and -13):
// the moves, draws and control codes of its record interpreter become line
// segments in the display's frame of 800 x 800, in colours of a colour
// table of 200 entries the back-end builds itself: 73 fixed colours, the
// colours a plot asks for as they first appear, and dark filler levels.
#pragma once

#include <array>
#include <cstdint>

#include "plot/backend.hpp"
#include "plot/interpreter.hpp"

namespace plot {

inline constexpr std::size_t sao_table_size = 200;
inline constexpr std::int32_t sao_fixed_colours = 73;

class DisplayGraphics final : public Backend, private DeviceCalls {
 public:
  DeviceFamily family() const noexcept override { return DeviceFamily::saoimage; }
  void open(std::int32_t code) override;
  void take(const RoutedRecord& rec) override;
  void read_cursor(float& x, float& y, std::int32_t& key) override;
  Interpreter* interpreter() noexcept override { return &interpreter_; }
  void reset() override;

  // The back-end's own call: a device point (x, y) for codes 2 and 3, or a
  // control code.
  void sao(std::int32_t x, std::int32_t y, std::int32_t code);

  // For tests: the colour table and the index vectors are drawn in.
  std::int32_t table_count() const noexcept { return count_; }
  std::int32_t colour_index() const noexcept { return current_; }
  std::int32_t entry(std::size_t i) const noexcept { return table_[i]; }
  // Levels 1-200 as loaded: red, green, blue intensities of level i + 1.
  const std::array<std::int32_t, sao_table_size>& red() const noexcept { return red_; }
  const std::array<std::int32_t, sao_table_size>& green() const noexcept { return green_; }
  const std::array<std::int32_t, sao_table_size>& blue() const noexcept { return blue_; }

 private:
  void device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) override;
  void initialise(bool with_reset);
  void set_level(std::size_t entry);
  void load_table();
  void colour_request(std::int32_t colour);

  Interpreter interpreter_{saoimage_config, *this};
  bool usable_ = false;
  std::array<std::int32_t, sao_table_size> table_{};
  std::int32_t count_ = sao_fixed_colours;
  std::array<std::int32_t, sao_table_size> red_{}, green_{}, blue_{};
  std::int32_t current_ = 0;   // table entry of the vectors
  std::int32_t saved_ = 0;     // kept by data level 1
  std::int32_t kind_ = 3;      // vector kind 3 or 4
  float start_x_ = 0.0f, start_y_ = 0.0f;
  bool point_mode_ = false;
  bool skip_ = false;
};

}  // namespace plot
