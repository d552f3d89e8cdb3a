// Measuring and tidying fixed-length character areas.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace support {

// Works on the nelem x len characters at the start of `text`.
//   mode 1: nchar = position (from 1) of the last character neither NUL nor
//           blank (1 when none); nout = nchar / len; nrem = nout*len - nchar
//   mode 2: every NUL becomes a blank
//   mode 3: as mode 1, less the plot-text control codes 2, 8-12 up to nchar
//   mode 4: words to elements; nout = number of words (at most nelem)
//   mode 5: a point after every word that lacks one
// Other modes do nothing.
void alpha(std::span<char> text, int nelem, int len, int& nchar, int& nout, int& nrem, int mode);

// Position of the last character that is not a blank (NUL counts as not
// blank); 1 when every character is a blank or the text is empty.
int get_len_nonblank(std::string_view text) noexcept;

// `text` with its control bytes made visible, so that text from input or a
// file never drives the terminal: bytes below 32 as ^@ .. ^_ (ESC as ^[),
// 127 as ^?, 128 to 159 as M-^@ .. M-^_ (0x9B, a one-byte ESC [, as M-^[).
// Every other byte is kept.
std::string visible_text(std::string_view text);

}  // namespace support
