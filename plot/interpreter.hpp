// The record interpreter: one engine that turns plot records into the
// calls of a drawing back-end.  Record coordinates (1/600 inch) become the
// device's integer coordinates, clipped to the device window; text and
// marker symbols are drawn stroke by stroke from the stroke fonts; the
// values of attribute records are stored into the current drawing
// attributes before the back-end is told.
//
// Three devices use it, differing only in their configuration: the
// Tektronix terminals, the SAOimage display and the PostScript print file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plot/record.hpp"

namespace plot {

// How record positions become device integers.
enum class Rounding {
  truncate_twice,  // after scaling and again after the rotation
  nearest_once,    // kept unrounded until the rotation, then nearest
};

// Which drawing attribute an attribute record sets on a device.
enum class StoreAttribute : std::uint8_t {
  none,
  linestyle,        // word 1
  foreground,       // 4-byte value
  background,       // 4-byte value
  datalevel,        // word 1
  fillstyle,        // word 1
  penwidth,         // word 1
  penwidth_scaled,  // trunc(word 1 * the transform's scale)
};

// One line of a device's attribute and control table.
struct ControlAction {
  std::uint8_t opcode;
  StoreAttribute store;
  std::int8_t first_code;   // back-end control code, -1 for none
  std::int8_t second_code;  // a second control code, -1 for none
};

struct DeviceConfig {
  std::string_view name;
  float factor;  // device units per record unit
  std::int32_t xmax;
  std::int32_t ymax;
  Rounding rounding;
  std::span<const ControlAction> controls;
  bool page_end_calls;   // end of page: control codes 15 then 4
  bool thin_level_text;  // lowered and raised characters at 3/4 pen width
};

extern const DeviceConfig tektronix_config;  // 0..1023 x 0..779, 136.4 per inch
extern const DeviceConfig saoimage_config;   // 0..799 x 0..799, 95 per inch
extern const DeviceConfig postscript_config; // 0..6600 x 0..5100, 600 per inch

// A further transform applied after the interpreter's own scale and
// origin; the router passes the identity.
struct Transform {
  std::int16_t xoff = 0;
  std::int16_t yoff = 0;
  float scale = 1.0f;
  float cosa = 1.0f;
  float sina = 0.0f;
};

// The back-end an interpreter drives.
class DeviceCalls {
 public:
  virtual ~DeviceCalls() = default;
  // code 2: draw to (ix, iy); code 3: move to it; any other code: a control
  // code with the point (0, 0).
  virtual void device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) = 0;
  // The end record (opcode 0) reached the device.
  virtual void end_of_stream() {}
};

// Clips a device point to 0..ixmax by 0..iymax; inside is 0 when either
// coordinate had to be moved, 1 otherwise.
void limit(std::int32_t& ix, std::int32_t ixmax, std::int32_t& iy, std::int32_t iymax,
           std::int32_t& inside);

struct DevicePoint {
  std::int32_t x;
  std::int32_t y;
  bool inside;
};

// Scale factor, origin and pen position of one interpreter, kept for the
// whole run.
struct InterpreterState {
  float scale = 1.0f;
  std::int16_t origin_x = 0;
  std::int16_t origin_y = 0;
  std::int16_t pen_x = 0;
  std::int16_t pen_y = 0;
};

class Interpreter {
 public:
  Interpreter(const DeviceConfig& config, DeviceCalls& device) noexcept
      : config_(config), device_(device) {}

  // One record: `header` is read for text and marker records, `text` for
  // text records (their count is data word 2, at most text.size() are
  // used).
  void interpret(const PlotRecord& record, const TextHeader& header,
                 std::span<const char> text, const Transform& transform = {});

  // The device point of a position in record units.
  DevicePoint device_point(float x, float y, const Transform& transform) const;

  // The back-end it drives.
  DeviceCalls& device() const noexcept { return device_; }
  const InterpreterState& state() const noexcept { return state_; }
  void reset() noexcept { state_ = {}; }

 private:
  // The device point of a position into ix, iy; whether it lies inside the
  // window (device_point without a structure to hand back).
  bool to_device(float x, float y, const Transform& t, std::int32_t& ix,
                 std::int32_t& iy) const noexcept;
  void move_to(float x, float y, const Transform& t);
  void draw_to(float x, float y, const Transform& t, bool only_inside);
  void text(const PlotRecord& record, const TextHeader& header, std::span<const char> chars,
            const Transform& t);
  void marker(const PlotRecord& record, const TextHeader& header, const Transform& t);
  void control(const PlotRecord& record, const Transform& t);

  const DeviceConfig& config_;
  DeviceCalls& device_;
  InterpreterState state_;
};

}  // namespace plot
