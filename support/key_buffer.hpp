// The key buffer of preset answers and the save file of given answers.
//
// The key buffer is a text of entries "(KEYWORD=value KEYWORD=value ...)";
// the keyword prompt takes a preset answer from it instead of asking and
// consumes the entry.  The save file (unit 49, "fort.49" unless named)
// records every answer given, so that a dialogue can be replayed: `restr`
// loads a save file back into the key buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace support {

inline constexpr std::size_t key_buffer_size = 4096;

// The buffer becomes "()" for a text of 2 characters or fewer, else the
// text (cut or blank-filled to 4096 characters).
void strkey(std::string_view text);
// Inserts `text` before the buffer's last ")": glued on when the character
// in front of it is "=", else after a blank.  "PARAMETER BUFFER HAS
// OVERFLOWED" (level -3) when the closing ")" no longer fits.
void addkey(std::string_view text);
// n = -1 when `keyword` is not in the buffer; else n = the length of its
// value, which is copied to `bkey`, and a non-empty entry is removed.
void getkey(std::string_view keyword, int& n);
// How many preset answers getkey has taken out of the buffer so far.
std::uint64_t presets_taken() noexcept;
// The key buffer as it stands (4096 characters).
std::string_view key_buffer() noexcept;

// Connects the save file (unit 49) to `file`.
void save(std::string_view file);
// Loads the save file `file` into the key buffer, one addkey a line.
void restr(std::string_view file);
// Closes the save file, deleting it when `status` is "DELETE".
void savec(std::string_view status);
// Writes the save-file lines of one answer of length n (its text is the
// first n characters of `bkey`): n < 1 the keyword alone; 1 to 49 the
// keyword and the answer; 50 or more the keyword, then a line a word.
void savep(std::string_view keyword, int n);

// The lines an answer is logged as: " KEYWORD=answer" for fewer than 50
// characters, else " KEYWORD=" followed by " word" for each blank-separated
// word (the last word runs to the end of the answer).
std::vector<std::string> answer_lines(std::string_view keyword, std::string_view answer);

}  // namespace support
