// Frame set-up and colour tables (see frame.hpp).
#include "display/frame.hpp"

#include <array>

#include "display/cursor_and_graphics.hpp"
#include "display/packets.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "support/dialogue.hpp"
#include "support/messages.hpp"

namespace display {
namespace {

// Printed before the first FRAME_BUFFER prompt; each number is a configuration that frame_size_of
// turns into a width and height.
constexpr std::array<const char*, 14> size_menu = {
    "Select a frame buffer size:",
    "                1 =  512 X 512 (default)",
    "                2 =  800 X 800",
    "                3 = 1024 X 1024",
    "                4 = 1600 X 1600",
    "                5 = 2048 X 2048",
    "                6 = 4096 X 4096",
    "                7 = 4096 X 1024",
    "                8 = 1024 X 4096",
    "                9 = 1144 X  880",
    "               10 = 1144 X  764",
    "               11 =  128 X  128",
    "               12 =  256 X  256",
    "               13 =   90 X   90",
};

// Repeats the prompt until the answer has a size, so `configuration` always leaves holding one
// whose width is not 0.
void ask_configuration(std::int32_t& configuration) {
  for (const char* line : size_menu) support::message(line);
  for (;;) {
    // Set before every prompt, so 1 is the value the answer starts from, the default.
    configuration = 1;
    support::usrinp(std::span(&configuration, 1), 1, "FRAME_BUFFER=", " ");
    // Any other answer would leave the frame without a size.
    if (frame_size_of(configuration).width != 0) return;
    support::error(-1, "The frame buffer size must be one of 1 to 13");
  }
}

}  // namespace

std::int32_t saostart() {
  SaofactsInteger4& s4 = saofacts_integer4;
  // A configuration already chosen, such as one kept from an earlier call, is used without asking.
  if (s4.configuration == 0) ask_configuration(s4.configuration);
  const FrameSize size = frame_size_of(s4.configuration);
  // A configuration with no size leaves the frame width and height as they were.
  if (size.width != 0) {
    saofacts_integer2.frame_width = size.width;
    saofacts_integer2.frame_height = size.height;
  }
  return si_open_namedpipe();
}

void saofirst() {
  send_packet(frame_select_header(), zero_body);
  send_packet(frame_wcs_header(saofacts_integer4.configuration),
              frame_wcs_text(saofacts_integer2.frame_height));
  // Slot 0 and current map 1 are set before the erase, so later drawing starts from map 1.
  saofacts_integer4.slot = 0;
  saofacts_integer2.current_map = 1;
  saoeras();
}

void saoeras() {
  // The body is one word, 0x8000, in the host's byte order like the header.
  const std::array<std::uint8_t, 16> word = header_bytes(Header{0x8000});
  // Only the first two bytes of that encoding are sent: the one 16-bit word.
  send_packet(frame_erase_header(saofacts_integer4.configuration), std::span(word).first(2));
  // Flag 1 sets the erase kind to 10, which later sao_erase_cursor calls with a flag other than 0
  // or 1 repeat.
  sao_erase_cursor(1);
}

void saoconvlt(std::int32_t table) { send_packet(colour_table_header(table), zero_body); }

void sao_load_vlt(std::span<const std::int32_t, 200> blue, std::span<const std::int32_t, 200> green,
                  std::span<const std::int32_t, 200> red) {
  // The tables are passed in red, green, blue order, the reverse of this function's parameters.
  send_packet(lookup_table_header(), lookup_table_text(red, green, blue));
}

}  // namespace display
