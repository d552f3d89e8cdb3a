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
// Invariants: the key is a byte or the end key; a cursor found in a map is
// inside that map's placement (and so inside the frame when the map is),
// with finite positions; the position in inches is finite; no read waits
// for a reply that never comes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "display/cursor_and_graphics.hpp"
#include "display/packets.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "display/testing.hpp"
#include "fuzz/plot_harness_common.hpp"
#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"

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

void direct_read(bool report, bool inside) {
  display::CursorRead c;
  display::sao_curn(c, report ? 1 : 0);
  check_key(c.key);
  if (c.key == display::end_key) {
    check(c.map == 0, "a map without a reply");
    return;
  }
  if (c.map == 0) return;
  check(display::is_display_map(c.map) && c.map <= display::saofacts_integer2.current_map,
        "cursor map");
  check(std::isfinite(c.fx) && std::isfinite(c.fy), "frame position not finite");
  check(std::isfinite(c.px) && std::isfinite(c.py), "map position not finite");
  // The frame column and row the map is found by: the integer parts of
  // the reply's frame position.
  const auto column = static_cast<std::int64_t>(c.fx);
  const auto row = static_cast<std::int64_t>(c.fy);
  const display::MapPlacement p = display::placement_of(c.map);
  if (!(column >= p.x0 && column <= p.x0 + p.nx - 1 && row >= p.y1 - p.ny + 1 && row <= p.y1)) {
    std::fprintf(stderr, "map %d at (%g, %g): x0 %d nx %d y1 %d ny %d\n", c.map,
                 static_cast<double>(c.fx), static_cast<double>(c.fy), p.x0, p.nx, p.y1, p.ny);
    plot_fuzz::broken("cursor outside the map it was found in");
  }
  if (inside) {
    const auto& s2 = display::saofacts_integer2;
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
      send_reply(reply);
      if (mode == 2) {
        plot_read();
      } else {
        direct_read(mode == 1, inside);
      }
      drain_commands();
    }
  });
  display::si_close_namedpipe();
  drain_commands();
  plot_fuzz::close_libraries();
  return 0;
}
