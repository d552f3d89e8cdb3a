// Preparing the display: the frame-buffer size and the pipes (`saostart`),
// the frame reset (`saofirst`), the erase (`saoeras`) and the colour tables
// (`saoconvlt` for the display's own, `sao_load_vlt` for one of ours).
#pragma once

#include <cstdint>
#include <span>

namespace display {

// Asks "FRAME_BUFFER=" (1-13, default 1) when no configuration is chosen
// yet, sets the frame size from the configuration and opens the pipes, at
// every call.  0, or -1 when no display's pipes could be opened (said on
// the standard error stream): the caller finds out there that no display
// is running, and says what it gives up.
std::int32_t saostart();

// Frame select, the WCS text of the empty frame, slot 0, current map 1,
// then `saoeras`.
void saofirst();

// Erases the frame buffer and the display's graphics.
void saoeras();

// Selects the display's built-in colour table `table` (its low 16 bits).
void saoconvlt(std::int32_t table);

// Loads a colour table of 200 levels: blue, green and red intensities 0-255.
void sao_load_vlt(std::span<const std::int32_t, 200> blue, std::span<const std::int32_t, 200> green,
                  std::span<const std::int32_t, 200> red);

}  // namespace display
