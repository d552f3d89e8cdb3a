// The file-opening dialogue of the column plot program: `opencf` asks for a
// file name (or takes the one placed in `cfile`), makes sure a file about to
// be created destroys nothing without consent, and connects a unit to it;
// `does_file_exist` is its existence test.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/fixed_text.hpp"

namespace colplot {

// Named global record `cfile`: the file name of the dialogues (80
// characters).  In: a name placed by the caller or the "last entry"; out:
// the name used (with its numbered extension), or "FOR0NN.DAT" for a unit
// opened without a name.
extern support::FixedText<80> cfile;
// Every NUL of `cfile` (a text answer fills the rest of its area with
// NULs) becomes a blank.
void cfile_nuls_to_blanks() noexcept;

// Named global record `oldfile`: the answer to "OLD=" (1 yes, 0 no).
extern std::int32_t oldfile;
// Named global record `grinprompt`: while non-zero `opencf` asks nothing.
extern std::int32_t grinprompt;

// File names are at most this long; a longer answer is refused with
// `long_name_refusal` and asked again.
inline constexpr int max_name_length = 40;
inline constexpr std::string_view long_name_refusal =
    "A file name may have at most 40 characters";

// Connects `unit` to a file.  The ones digit of `mode`: 0 ask "OLD=" (yes
// appends, no creates), 1 append to an existing file, 2 create a new file,
// 3 read an existing file, 4-9 open nothing; modes 10-13 act as 0-3 with
// the file open for reading and writing.  `nameflag`: 0 the name is asked
// (an answer required), -1 asked with the present `cfile` as default, >= 1
// placed in `cfile` by the caller (in mode 2 a numbered extension .01-.99
// is added), below -1 `cfile` used as it is.  A file that cannot be opened
// the way asked is a fatal error naming it.
void opencf(int unit, int mode, std::string_view keyword, int nameflag);

// Whether name(1:nchar) exists.  `again` := 1 when the caller must find
// another name (the file exists and `ask` is 0, or the user declined to
// write over it), else 0.  With `ask` non-zero an existing file brings the
// question "WRITE_OVER_FILE=" (default yes).
void does_file_exist(int unit, std::string_view name, int nchar, int ask, int& again);

}  // namespace colplot
