#include "plot/key_input.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

#include "plot/backend.hpp"
#include "plot/devices.hpp"
#include "plot/tek_driver.hpp"
#include "support/signal_hold.hpp"
#include "support/terminal.hpp"

namespace plot {

namespace {

// ---------------------------------------------------------------------------
// Raw mode itself is the terminal's (support::terminal); here are the
// signal handlers that restore it when a signal that asks the program to
// end (support::ending_signals: Ctrl-C, Ctrl-\, SIGTERM, SIGHUP) arrives
// while a key is awaited.

struct HandlerState {
  bool installed = false;
  volatile std::sig_atomic_t held = 0;  // SignalsRestoreTheTerminal objects alive
  struct sigaction previous[support::ending_signals.size()]{};
  // Written first by the handler: the bytes that take a terminal in
  // graphics back to text (its text window on an Xterm).
  char leave[16]{};
  volatile std::sig_atomic_t leave_length = 0;
};

HandlerState& handler_state() {
  static HandlerState s;
  return s;
}

constexpr auto restored_signals = support::ending_signals;
constexpr std::size_t restored_count = restored_signals.size();

// The terminal back as it was.  While a SignalsRestoreTheTerminal lives the
// signal is noted, and the program ends at its next wait for input, the
// stop finishing the page; otherwise the signal's previous disposition, and
// the signal again: the program ends (or goes on) as it would have without
// raw mode.  Only async-signal-safe calls.
void on_signal(int sig) {
  const int saved_errno = errno;
  HandlerState& s = handler_state();
  if (const std::sig_atomic_t n = s.leave_length; n > 0)
    (void)::write(STDOUT_FILENO, s.leave, static_cast<std::size_t>(n));
  support::terminal::leave_raw_mode_in_signal();
  if (s.held > 0) {
    support::terminal::note_interruption(sig);
    errno = saved_errno;
    return;
  }
  for (std::size_t i = 0; i < restored_count; ++i) {
    if (restored_signals[i] == sig) ::sigaction(sig, &s.previous[i], nullptr);
  }
  ::raise(sig);
}

// What the handler writes for the device served now: the graphics of a
// terminal that has been initialised are left.
void note_leave_bytes() {
  HandlerState& s = handler_state();
  const std::string bytes = plot_tekused != 0 ? leave_graphics_bytes() : std::string();
  s.leave_length = 0;
  const std::size_t n = std::min(bytes.size(), sizeof s.leave);
  std::copy_n(bytes.begin(), n, s.leave);
  s.leave_length = static_cast<std::sig_atomic_t>(n);
}

void install_handlers() {
  HandlerState& s = handler_state();
  note_leave_bytes();
  if (s.installed) return;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (std::size_t i = 0; i < restored_count; ++i)
    ::sigaction(restored_signals[i], &sa, &s.previous[i]);
  s.installed = true;
}

void remove_handlers() {
  HandlerState& s = handler_state();
  if (!s.installed || s.held > 0) return;
  for (std::size_t i = 0; i < restored_count; ++i)
    ::sigaction(restored_signals[i], &s.previous[i], nullptr);
  s.installed = false;
}

// Raw mode for the lifetime of the guard: undone also when a stop unwinds.
class RawMode {
 public:
  RawMode() { sys_keyset(1); }
  ~RawMode() { sys_keyset(0); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

// ---------------------------------------------------------------------------
// Units and the state `where` keeps.

constexpr float display_units_per_inch = 95.0f;        // the image display's plot device
constexpr float graphics_units_per_inch = 47.90625f;  // device codes 8 and -8

// The last position read from the image display's cursor.
struct DisplayPosition {
  std::int32_t column = 0;
  std::int32_t row = 0;
  float scale = 0.0f;  // 0: none read yet
};
DisplayPosition display_position;

}  // namespace

SignalsRestoreTheTerminal::SignalsRestoreTheTerminal() {
  HandlerState& s = handler_state();
  s.held = s.held + 1;
  install_handlers();
}

SignalsRestoreTheTerminal::~SignalsRestoreTheTerminal() {
  HandlerState& s = handler_state();
  s.held = s.held - 1;
  if (!support::terminal::raw_mode_on()) remove_handlers();
}

bool raw_mode_active() noexcept { return support::terminal::raw_mode_on(); }

void sys_keyset(std::int32_t flag) {
  if (flag != 0) {
    if (support::terminal::raw_mode_on()) return;
    if (!support::terminal::input_is_tty()) return;
    install_handlers();
    if (!support::terminal::enter_raw_mode()) remove_handlers();
    // What the program wrote before the key appears once keys are read
    // raw, so a key typed in answer to it is never echoed.
    support::terminal::flush();
  } else {
    support::terminal::leave_raw_mode();
    remove_handlers();
  }
}

void sys_keyin(std::int32_t& key) { key = support::terminal::read_byte(); }

void keyboard(std::int32_t& key) {
  RawMode raw;
  sys_keyin(key);
  if (key < 0) key = end_key;
}

void crosshair(std::int32_t& ix, std::int32_t& iy, std::int32_t& key) {
  tek_byte(0x1B);  // ESC SUB: show the crosshair
  tek_byte(0x1A);
  std::int32_t report[5] = {};
  bool complete = true;
  {
    RawMode raw;
    for (std::int32_t& b : report) {
      sys_keyin(b);
      if (b < 0) {
        complete = false;
        break;
      }
    }
  }
  if (!complete) {
    key = end_key;
    ix = 0;
    iy = 0;
  } else {
    key = report[0] & 127;
    ix = 32 * (report[1] & 31) + (report[2] & 31);
    iy = 32 * (report[3] & 31) + (report[4] & 31);
  }
  if (plot_chan.code == code_value(DeviceCode::microterm)) {
    tek_byte(0x1B);
    tek_byte('*');
    tek_byte(0x1D);
    support::terminal::write_line("  ");
  }
}

void where(float& x, float& y, std::int32_t& key) {
  const std::int32_t code = plot_chan.code;
  // A device with a back-end: its first family's back-end reads the cursor.
  if (const Families families = families_of(code); !families.empty()) {
    if (Backend* b = backend_of(*families.begin())) {
      b->read_cursor(x, y, key);
    } else {
      key = end_key;
    }
    return;
  }
  switch (code) {
    case 3: {  // a key typed as a line
      const std::optional<std::string> line = support::terminal::read_line();
      if (!line) {
        key = end_key;
        return;
      }
      key = line->empty() ? ' ' : static_cast<unsigned char>((*line)[0]);
      x = 0.0f;
      y = 7.5f;
      return;
    }
    case 8:
    case -8:
      // The position of the last display read; these devices deliver no key.
      if (display_position.scale != 0.0f) {
        const float units = graphics_units_per_inch * display_position.scale;
        x = static_cast<float>(display_position.column) / units;
        y = static_cast<float>(display_position.row) / units;
      }
      key = end_key;
      return;
    default:  // no key can come from this device (12 and -12 among them)
      key = end_key;
      return;
  }
}

void display_cursor_inches(std::int32_t column, std::int32_t row, float scale, float& x,
                           float& y) {
  if (scale == 0.0f) return;
  display_position = DisplayPosition{column, row, scale};
  x = static_cast<float>(column) / (display_units_per_inch * scale);
  y = static_cast<float>(row) / (display_units_per_inch * scale);
}

void reset_key_input_for_tests() {
  remove_handlers();
  display_position = DisplayPosition{};
}

}  // namespace plot
