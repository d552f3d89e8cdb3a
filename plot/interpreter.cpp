/*
 * Turns plot records into back-end calls for one device. Interpreter keeps the pen position,
 * plotter origin and scale in state_ from record to record. interpret dispatches on the opcode:
 * moves and draws go through to_device and reach the back-end as device calls 3 and 2, and text
 * and marker records are expanded from the stroke fonts into the same moves and draws. Other
 * records are looked up in the device's control table, which stores the record's value into the
 * shared plot attributes before calling any control code, so the back-end sees the new value.
 */
#include "plot/interpreter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "plot/attributes.hpp"
#include "plot/fonts.hpp"
#include "support/numbers.hpp"

namespace plot {

namespace {

using SA = StoreAttribute;

// Attribute and control records per device: the value to store, then the
// back-end control codes to call with the point (0, 0).
constexpr std::array<ControlAction, 11> tektronix_controls{{
    {opcode::end_of_picture, SA::none, 0, 4},
    {opcode::line_style, SA::linestyle, 5, -1},
    {opcode::colour, SA::foreground, 6, -1},
    {opcode::data_level, SA::datalevel, 8, -1},
    {opcode::point_plot, SA::none, 1, -1},
    {opcode::pen7, SA::none, 7, -1},
    {opcode::pen10, SA::none, 10, -1},
    {opcode::pen9, SA::none, 9, -1},
    {opcode::fill_style, SA::fillstyle, 11, -1},
    {opcode::pen_width, SA::penwidth, 12, -1},
    {opcode::pen18, SA::none, 18, -1},
}};

// Code 19 follows the background store, so the SAOimage back-end finds the new background when it
// rebuilds entry 0.
constexpr std::array<ControlAction, 9> saoimage_controls{{
    {opcode::end_of_picture, SA::none, 0, -1},
    {opcode::colour, SA::foreground, 6, -1},
    {opcode::data_level, SA::datalevel, 8, -1},
    {opcode::point_plot, SA::none, 1, -1},
    {opcode::pen9, SA::none, 9, -1},
    {opcode::pen13, SA::none, 13, -1},
    {opcode::pen14, SA::none, 14, -1},
    {opcode::pen15, SA::none, 15, -1},
    {opcode::background, SA::background, 19, -1},
}};

// Here the fill style is only stored with no code called, and the pen width is multiplied by the
// transform scale before code 12.
constexpr std::array<ControlAction, 7> postscript_controls{{
    {opcode::line_style, SA::linestyle, 5, -1},
    {opcode::data_level, SA::datalevel, 8, -1},
    {opcode::point_plot, SA::none, 1, -1},
    {opcode::pen10, SA::none, 10, -1},
    {opcode::pen9, SA::none, 9, -1},
    {opcode::fill_style, SA::fillstyle, -1, -1},
    {opcode::pen_width, SA::penwidth_scaled, 12, -1},
}};

// One grid unit of a character or marker is 0.14 times its height.
constexpr float grid_unit = 0.14f;
// Origin values of the new-origin record that reset the origin.
constexpr std::int16_t origin_reset = -30000;
// Besides zeroing the origin, this value multiplies the current scale by metric_scale, and each
// such record multiplies it again.
constexpr std::int16_t origin_reset_metric = -12700;
// Record values in tenths of a millimetre after the metric reset.
constexpr float metric_scale = 2.3622050f;

std::int16_t trunc16(float v) noexcept { return support::saturate_cast<std::int16_t>(v); }

// Cosine and sine of a whole number of degrees; exact at the quarter turns
// so that upright and turned labels stand exactly on their lines.
std::pair<float, float> cos_sin(std::int16_t degrees) noexcept {
  // Brings any angle into 0..359, negative ones included: -90 gives 270 and the exact pair (0,
  // -1). Other angles use std::cos and std::sin in single precision.
  const int quarter = ((degrees % 360) + 360) % 360;
  switch (quarter) {
    case 0: return {1.0f, 0.0f};
    case 90: return {0.0f, 1.0f};
    case 180: return {-1.0f, 0.0f};
    case 270: return {0.0f, -1.0f};
    default: break;
  }
  const float rad = static_cast<float>(degrees) * 0.017453292f;
  return {std::cos(rad), std::sin(rad)};
}

// Writes the record's value into the shared attribute the back-end reads. The scaled pen width
// multiplies the record's width by the transform scale, so 10 at scale 2 gives 20.
void store(StoreAttribute what, const PlotRecord& r, const Transform& t) {
  switch (what) {
    case SA::none: break;
    case SA::linestyle: plot_linestyle = r.word1(); break;
    case SA::foreground: plot_color.foreground = r.int_value(); break;
    case SA::background: plot_color.background = r.int_value(); break;
    case SA::datalevel: plot_datalevel = r.word1(); break;
    case SA::fillstyle: plot_fillstyle = r.word1(); break;
    case SA::penwidth: plot_penwidth = r.word1(); break;
    case SA::penwidth_scaled:
      plot_penwidth = support::saturate_cast<std::int32_t>(static_cast<float>(r.word1()) * t.scale);
      break;
  }
}

}  // namespace

// Each device pairs its control table above with its own factor, limits and rounding mode.
const DeviceConfig tektronix_config{
    "Tektronix", 0.2273333f, 1023, 779, Rounding::truncate_twice, tektronix_controls, false,
    false};
const DeviceConfig saoimage_config{
    "SAOimage", 0.1583333f, 799, 799, Rounding::truncate_twice, saoimage_controls, false, false};
const DeviceConfig postscript_config{
    "PostScript", 1.0f, 6600, 5100, Rounding::nearest_once, postscript_controls, true, true};

// Clamps each coordinate into 0..max and clears inside when any was clamped: ix -5 with ixmax 799
// becomes 0 with inside 0.
void limit(std::int32_t& ix, std::int32_t ixmax, std::int32_t& iy, std::int32_t iymax,
           std::int32_t& inside) {
  inside = 1;
  if (ix < 0) { ix = 0; inside = 0; }
  if (ix > ixmax) { ix = ixmax; inside = 0; }
  if (iy < 0) { iy = 0; inside = 0; }
  if (iy > iymax) { iy = iymax; inside = 0; }
}

DevicePoint Interpreter::device_point(float x, float y, const Transform& t) const {
  DevicePoint p{0, 0, false};
  p.inside = to_device(x, y, t, p.x, p.y);
  return p;
}

// Returns whether the point fell inside the device window; the point itself is clamped into the
// window either way.
bool Interpreter::to_device(float x, float y, const Transform& t, std::int32_t& ix,
                            std::int32_t& iy) const noexcept {
  // Plotter position, then device units.  Everything in single precision;
  // a value that is not finite or too large saturates and ends up clamped.
  const float px = x * state_.scale + static_cast<float>(state_.origin_x);
  const float py = y * state_.scale + static_cast<float>(state_.origin_y);
  if (config_.rounding == Rounding::nearest_once && config_.factor == 1.0f && t.scale == 1.0f &&
      t.xoff == 0 && t.yoff == 0 && t.cosa == 1.0f && t.sina == 0.0f && std::isfinite(px) &&
      std::isfinite(py)) {
    // The router's identity on the print file: every step below leaves a
    // finite position as it is, so it is rounded at once.
    ix = support::nint<std::int32_t>(px);
    iy = support::nint<std::int32_t>(py);
    std::int32_t inside = 0;
    limit(ix, config_.xmax, iy, config_.ymax, inside);
    return inside == 1;
  }
  // The general path scales and shifts by the transform, multiplies by the device factor and then
  // rotates. With truncate_twice the values become whole numbers both before and after the
  // rotation; for example, x 1001 with factor 0.5 and an identity transform gives 500.5 before the
  // first conversion.
  const float dx = (px * t.scale - static_cast<float>(t.xoff)) * config_.factor;
  const float dy = (py * t.scale - static_cast<float>(t.yoff)) * config_.factor;
  if (config_.rounding == Rounding::truncate_twice) {
    const auto tx = static_cast<float>(support::saturate_cast<std::int32_t>(dx));
    const auto ty = static_cast<float>(support::saturate_cast<std::int32_t>(dy));
    ix = support::saturate_cast<std::int32_t>(tx * t.cosa - ty * t.sina);
    iy = support::saturate_cast<std::int32_t>(tx * t.sina + ty * t.cosa);
  } else {
    ix = support::nint<std::int32_t>(dx * t.cosa - dy * t.sina);
    iy = support::nint<std::int32_t>(dx * t.sina + dy * t.cosa);
  }
  std::int32_t inside = 0;
  limit(ix, config_.xmax, iy, config_.ymax, inside);
  return inside == 1;
}

// Moves are sent even when the point was clamped, so the pen lands on the window edge.
void Interpreter::move_to(float x, float y, const Transform& t) {
  std::int32_t ix = 0;
  std::int32_t iy = 0;
  to_device(x, y, t, ix, iy);
  device_.device_call(ix, iy, 3);
}

void Interpreter::draw_to(float x, float y, const Transform& t, bool only_inside) {
  std::int32_t ix = 0;
  std::int32_t iy = 0;
  const bool inside = to_device(x, y, t, ix, iy);
  // A line whose end lies outside the window is dropped entirely.
  if (inside || !only_inside) device_.device_call(ix, iy, 2);
}

void Interpreter::interpret(const PlotRecord& record, const TextHeader& header,
                            std::span<const char> text, const Transform& t) {
  switch (record.base_opcode()) {
    case opcode::end_of_stream:
      device_.end_of_stream();
      break;
    // The pen is stored from the record, and only configurations with page_end_calls then call
    // codes 15 and 4, in that order.
    case opcode::end_of_page:
      state_.pen_x = record.word1();
      state_.pen_y = record.word2();
      if (config_.page_end_calls) {
        device_.device_call(0, 0, 15);
        device_.device_call(0, 0, 4);
      }
      break;
    // Draw and move store the record's coordinates as the pen before converting them, so continued
    // text and markers start from there.
    case opcode::draw:
      state_.pen_x = record.word1();
      state_.pen_y = record.word2();
      draw_to(state_.pen_x, state_.pen_y, t, true);
      break;
    case opcode::move:
      state_.pen_x = record.word1();
      state_.pen_y = record.word2();
      move_to(state_.pen_x, state_.pen_y, t);
      break;
    case opcode::text:
      this->text(record, header, text, t);
      break;
    case opcode::scale:
      // A new scale applies to later positions and origin steps, not to the origin already stored.
      state_.scale = record.float_value();
      break;
    // An origin record either resets, or steps the origin by its words times the current scale:
    // origin 100 with w1 50 at scale 2 gives 200, kept in 16 bits.
    case opcode::origin: {
      const std::int16_t w1 = record.word1();
      const std::int16_t w2 = record.word2();
      if (w1 == origin_reset) {
        state_.origin_x = 0;
        state_.origin_y = 0;
      } else if (w1 == origin_reset_metric) {
        state_.origin_x = 0;
        state_.origin_y = 0;
        state_.scale *= metric_scale;
      } else {
        state_.origin_x = trunc16(static_cast<float>(state_.origin_x) +
                                  static_cast<float>(w1) * state_.scale);
        state_.origin_y = trunc16(static_cast<float>(state_.origin_y) +
                                  static_cast<float>(w2) * state_.scale);
      }
      break;
    }
    case opcode::marker_joined:
    case opcode::marker:
      marker(record, header, t);
      break;
    default:
      control(record, t);
      break;
  }
}

// Only the first entry for the opcode acts: its store runs first, then the first code, then the
// second code if one is set.
void Interpreter::control(const PlotRecord& record, const Transform& t) {
  const std::uint8_t op = record.base_opcode();
  for (const ControlAction& a : config_.controls) {
    if (a.opcode != op) continue;
    store(a.store, record, t);
    if (a.first_code >= 0) device_.device_call(0, 0, a.first_code);
    if (a.second_code >= 0) device_.device_call(0, 0, a.second_code);
    return;
  }
  // Opcode 6 and every opcode without an entry: no effect.
}

// Text starts at the header position, or at the pen when the record continues. The first textcnch
// call handles leading control codes and gives the first character's level offset; the sine goes
// in before the cosine, as textcnch expects.
void Interpreter::text(const PlotRecord& record, const TextHeader& header,
                       std::span<const char> chars, const Transform& t) {
  const std::int16_t height = record.word1();
  const std::int16_t n = record.word2();
  const float h = static_cast<float>(height);
  const auto [c, s] = cos_sin(header.angle);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(chars.data()),
                                            chars.size());
  const std::int32_t count =
      std::min<std::int32_t>(std::max<std::int32_t>(n, 0), static_cast<std::int32_t>(bytes.size()));

  TextState st;
  TextOffset off = textcnch(bytes, height, n, st, s, c);
  if (record.continues()) {
    state_.pen_x = static_cast<std::int16_t>(state_.pen_x + off.dx);
    state_.pen_y = static_cast<std::int16_t>(state_.pen_y + off.dy);
  } else {
    state_.pen_x = static_cast<std::int16_t>(header.x + off.dx);
    state_.pen_y = static_cast<std::int16_t>(header.y + off.dy);
  }
  move_to(state_.pen_x, state_.pen_y, t);

  // Each pass draws one character at the offset position, returns to the baseline keeping only the
  // backspace, handles the control codes that follow, then steps one 6-unit cell (84 record units
  // at height 100 and angle 0). A byte with no glyph still takes a cell.
  while (st.index <= count) {
    const std::uint8_t ch = bytes[static_cast<std::size_t>(st.index - 1)];
    symgen_static.current = ch;
    const std::span<const std::uint8_t> strokes = glyph_strokes(st.font, ch);

    // Lowered and raised characters of a printed text are drawn with a
    // thinner pen.
    const bool thin = config_.thin_level_text && st.level != TextLevel::normal;
    std::int32_t saved_width = 0;
    // A zero width is taken as 20 first, which gives a thin pen of 15. Code 12 tells the back-end
    // about the new width, and is called again after the width is restored.
    if (thin) {
      if (plot_penwidth == 0) plot_penwidth = 20;
      saved_width = plot_penwidth;
      plot_penwidth = support::saturate_cast<std::int32_t>(0.75f * static_cast<float>(saved_width));
      device_.device_call(0, 0, 12);
    }
    const float px = state_.pen_x;
    const float py = state_.pen_y;
    for (const std::uint8_t b : strokes) {
      const Stroke k = decode_stroke(b);
      const float sx = k.x;
      const float sy = k.y;
      // The stroke's grid point is rotated by the angle and scaled by 0.14 of the height times the
      // level size: (3, 2) at height 100, angle 0 and normal level lands 42 across and 28 up.
      const float x = px + ((sx * c - sy * s) * h) * grid_unit * off.size;
      const float y = py + ((sx * s + sy * c) * h) * grid_unit * off.size;
      if (k.pen_down) {
        draw_to(x, y, t, true);
      } else {
        move_to(x, y, t);
      }
    }
    if (thin) {
      plot_penwidth = saved_width;
      device_.device_call(0, 0, 12);
    }

    // Back to the baseline; a backspace stays.
    state_.pen_x = static_cast<std::int16_t>(state_.pen_x - off.dx + off.bx);
    state_.pen_y = static_cast<std::int16_t>(state_.pen_y - off.dy + off.by);
    ++st.index;
    st.backspaces = 0;
    off = textcnch(bytes, height, n, st, s, c);
    // The next character cell.
    state_.pen_x = trunc16(((6.0f * c) * h) * grid_unit + static_cast<float>(state_.pen_x) +
                           static_cast<float>(off.dx));
    state_.pen_y = trunc16(((6.0f * s) * h) * grid_unit + static_cast<float>(state_.pen_y) +
                           static_cast<float>(off.dy));
    move_to(state_.pen_x, state_.pen_y, t);
  }
}

// A marker is centred on the pen, or on the header position for a new marker. Its strokes are
// measured from grid point (3, 3), so (6, 3) at height 100 and angle 0 lies 42 right of the
// centre.
void Interpreter::marker(const PlotRecord& record, const TextHeader& header, const Transform& t) {
  const float h = static_cast<float>(record.word1());
  const std::int16_t number = record.word2();
  if (!record.continues()) {
    state_.pen_x = header.x;
    state_.pen_y = header.y;
  }
  const float px = state_.pen_x;
  const float py = state_.pen_y;
  // The centre's device point, where the pen arrives and returns.
  std::int32_t centre_x = 0;
  std::int32_t centre_y = 0;
  to_device(px, py, t, centre_x, centre_y);
  if (!record.continues()) {
    // The connecting line reaches the clamped point even when the symbol
    // lies outside the window.
    device_.device_call(centre_x, centre_y,
                        record.base_opcode() == opcode::marker_joined ? 2 : 3);
  }
  const auto [c, s] = cos_sin(header.angle);
  std::int32_t count = 0;
  // specsym records the marker as the selected glyph for the one-stroke readers vecsym and
  // vecsymgr.
  specsym(number, count);
  for (const std::uint8_t b : marker_strokes(number)) {
    const Stroke k = decode_stroke(b);
    const float sx = static_cast<float>(k.x - 3);
    const float sy = static_cast<float>(k.y - 3);
    const float x = px + ((sx * c - sy * s) * h) * grid_unit;
    const float y = py + ((sx * s + sy * c) * h) * grid_unit;
    if (k.pen_down) {
      draw_to(x, y, t, true);
    } else {
      move_to(x, y, t);
    }
  }
  // Moving back to the centre after the last stroke leaves the device pen on the marker's centre.
  device_.device_call(centre_x, centre_y, 3);
}

}  // namespace plot
