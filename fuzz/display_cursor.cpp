// The display's cursor reply: fuzzed replies in place of what the display
// program sends, read by sao_curn through the real pipe pair (FIFOs in the
// scratch folder, the display's ends held by the harness) and by the plot
// layer's `where` on the display device; the reply parse on its own too.
//
// Input: the frame configuration, the current map and the scaling slot, the
// number of maps and their placements (inside the frame unless the flag
// says otherwise), the plot factor, then replies: a mode byte (direct read,
// direct read with the report, `where` on device 13, the parse alone), a
// 16-bit length (at most the reply capacity; 0: the display hangs up) and
// the reply's bytes.
//
// Invariants: the key is a byte, or the end key exactly when the display
// hangs up; the reply is read to its first line feed or NUL; "EOF" ends
// the cursor input as "q", said once; the frame position is the reply's,
// or from a reply without one (DS9's) the position in the frame as an
// image; the cursor is found in the last map whose placement holds the
// floors of its frame position (in none before column or row 0), said
// when asked to and none holds it, with finite positions (inside the frame
// when the maps are); the position in inches is finite; no read waits for
// a reply that never comes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "display/cursor_and_graphics.hpp"
#include "display/packets.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "display/testing.hpp"
#include "fuzz/plot_harness_common.hpp"
#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"
#include "support/terminal.hpp"

namespace {

using plot_fuzz::check;

// The display's reader of the command pipe, open for the whole process.
int command_reader() {
  static const int fd = [] {
    const auto& dir = plot_fuzz::scratch_folder();
    const std::string in = (dir / ".imt1i").string();
    const std::string out = (dir / ".imt1o").string();
    if (::mkfifo(in.c_str(), 0600) != 0 || ::mkfifo(out.c_str(), 0600) != 0) {
      plot_fuzz::broken("cannot make the pipes");
    }
    const int r = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
    if (r < 0) plot_fuzz::broken("cannot open the command pipe");
    return r;
  }();
  return fd;
}

// Everything the link wrote so far, thrown away.
void drain_commands() {
  char buf[65536];
  while (::read(command_reader(), buf, sizeof buf) > 0) {
  }
}

// Whatever a read that never came left in the reply pipe, thrown away, so
// that the link's next read gets the next reply alone.
void drain_replies() {
  const int fd = display::pipe_descriptors().reply;
  char buf[65536];
  while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
  }
}

// The display sends `reply` and closes its end: the link's one read gets it
// whole, a later read sees the end of the pipe.
void send_reply(const std::string& reply) {
  const std::string path = (plot_fuzz::scratch_folder() / ".imt1i").string();
  const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (w < 0) plot_fuzz::broken("cannot open the reply pipe");
  if (!reply.empty() &&
      ::write(w, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) {
    plot_fuzz::broken("reply not written whole");
  }
  ::close(w);
}

void place_maps(plot_fuzz::Bytes& in, bool inside) {
  auto& s2 = display::saofacts_integer2;
  auto& s4 = display::saofacts_integer4;
  s4.configuration = in.pick(14);
  const display::FrameSize f = display::frame_size_of(s4.configuration);
  s2.frame_width = f.width;
  s2.frame_height = f.height;
  s4.slot = in.pick(4);
  const int maps = in.pick(display::map_count + 1);
  s2.current_map = static_cast<std::int16_t>(in.pick(display::map_count + 2));
  for (int k = 0; k < maps; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (inside) {
      if (f.width == 0) continue;  // no frame: no map placed
      s2.nx[i] = static_cast<std::int16_t>(1 + in.u16() % f.width);
      s2.ny[i] = static_cast<std::int16_t>(1 + in.u16() % f.height);
      s2.x0[i] = static_cast<std::int16_t>(in.u16() % (f.width - s2.nx[i] + 1));
      s2.y1[i] = static_cast<std::int16_t>(s2.ny[i] - 1 + in.u16() % (f.height - s2.ny[i] + 1));
    } else {
      s2.nx[i] = in.i16();
      s2.ny[i] = in.i16();
      s2.x0[i] = in.i16();
      s2.y1[i] = in.i16();
    }
    s4.xorg[i][static_cast<std::size_t>(s4.slot)] = in.i16();
    s4.yorg[i][static_cast<std::size_t>(s4.slot)] = in.i16();
  }
}

void check_key(std::int32_t key) {
  check(key == display::end_key || (key >= 0 && key <= 255), "cursor key");
}

// The last map (of those up to the current one) whose placement holds the
// frame column and row the position lies in: the floors of the frame
// position, so that a position just before column or row 0 is in none.
int map_under(float fx, float fy) {
  const double column = std::floor(static_cast<double>(fx));
  const double row = std::floor(static_cast<double>(fy));
  const int last = std::min<int>(display::saofacts_integer2.current_map, display::map_count);
  int found = 0;
  for (int k = 1; k <= last; ++k) {
    const display::MapPlacement p = display::placement_of(k);
    if (column >= p.x0 && column <= p.x0 + p.nx - 1 && row >= p.y1 - p.ny + 1 && row <= p.y1) {
      found = k;
    }
  }
  return found;
}

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void direct_read(const std::string& reply, bool report, bool inside) {
  // The reply is one line: up to its first line feed or NUL.
  const std::string_view text =
      std::string_view(reply).substr(0, reply.find_first_of(std::string_view("\n\0", 2)));
  (void)support::terminal::take_output();
  display::CursorRead c;
  display::sao_curn(c, report ? 1 : 0);
  const std::string screen = support::terminal::take_output();
  check_key(c.key);
  check((c.key == display::end_key) == reply.empty(), "the end key without a hang-up");
  if (c.key == display::end_key) {
    check(c.map == 0, "a map without a reply");
    return;
  }
  if (text == "EOF") {
    check(c.key == 'q' && c.map == 0 && c.ended, "an EOF reply does not end the cursor input");
    check(screen.find("SAOimage ended the cursor input (EOF)") != std::string::npos,
          "the end of the cursor input not said");
    return;
  }
  check(!c.ended, "the cursor input ended without an EOF reply");
  // The frame position: the reply's own, or (DS9's replies have none) the
  // position in the frame as an image, x = column + 1 and y = height - row
  // at a pixel's middle.  Whether the frame fields come three columns later
  // depends on the key's form, or on the reply before when the key is bad.
  bool matched = false;
  for (const int shift : {0, 3}) {
    int s = shift;
    const display::CursorReply r = display::parse_cursor_reply(text, s);
    const float height = static_cast<float>(display::saofacts_integer2.frame_height);
    const float fx = r.frame_ok ? r.frame_x : r.x - 0.5f;
    const float fy = r.frame_ok ? r.frame_y : height + 0.5f - r.y;
    check(c.key == r.key, "cursor key not the reply's");
    matched = matched || (same(c.fx, fx) && same(c.fy, fy));
  }
  check(matched, "frame position not the reply's");
  const int expected = map_under(c.fx, c.fy);
  if (c.map != expected) {
    std::fprintf(stderr, "map %d at (%g, %g), expected %d\n", c.map, static_cast<double>(c.fx),
                 static_cast<double>(c.fy), expected);
    plot_fuzz::broken("cursor in another map than the one its position lies in");
  }
  check((screen.find("Cursor not in a map") != std::string::npos) == (report && c.map == 0),
        "a cursor outside every map said when not asked, or not said");
  if (c.map == 0) return;
  check(display::is_display_map(c.map) && c.map <= display::saofacts_integer2.current_map,
        "cursor map");
  check(std::isfinite(c.fx) && std::isfinite(c.fy), "frame position not finite");
  check(std::isfinite(c.px) && std::isfinite(c.py), "map position not finite");
  if (inside) {
    const auto& s2 = display::saofacts_integer2;
    const double column = std::floor(static_cast<double>(c.fx));
    const double row = std::floor(static_cast<double>(c.fy));
    check(column >= 0 && column < s2.frame_width && row >= 0 && row < s2.frame_height,
          "cursor outside the frame");
  }
}

void plot_read() {
  plot::plot_chan.code = 13;
  float x = 0.0f;
  float y = 0.0f;
  std::int32_t key = 0;
  plot::where(x, y, key);
  check_key(key);
  check(std::isfinite(x) && std::isfinite(y), "cursor inches not finite");
}

void parse_alone(const std::string& reply, int shift) {
  int s = shift;
  const display::CursorReply r = display::parse_cursor_reply(reply, s);
  check(s == 0 || s == 3 || s == shift, "reply shift");
  check(r.key_ok ? (r.key >= 0 && r.key <= 255) : r.key == 0, "parsed key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const plot_fuzz::InScratch in_scratch;
  plot_fuzz::Bytes in(data, size);
  (void)command_reader();
  plot_fuzz::fresh_libraries("");
  display::reset_for_tests();
  const bool inside = (in.byte() & 1) == 0;
  place_maps(in, inside);
  static constexpr float factors[] = {1.0f, 1.4f, 1.45f, 0.5f, 2.0f, 0.0f};
  const float factor = factors[in.pick(6)];

  plot_fuzz::until_stop([&] {
    check(display::si_open_namedpipe() == 0, "pipes not opened");
    plot::factor(factor);
    for (int n = 0; n < 8 && !in.empty(); ++n) {
      const int mode = in.pick(4);
      const std::string reply = in.text(in.u16() % (display::reply_capacity + 1));
      if (mode == 3) {
        parse_alone(reply, in.pick(2) * 3);
        continue;
      }
      drain_replies();
      send_reply(reply);
      if (mode == 2) {
        plot_read();
      } else {
        direct_read(reply, mode == 1, inside);
      }
      drain_commands();
    }
  });
  display::si_close_namedpipe();
  drain_commands();
  plot_fuzz::close_libraries();
  return 0;
}
