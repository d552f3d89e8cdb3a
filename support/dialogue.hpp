// The keyword prompt: every question the programs ask.
//
// A question is a line of prompt text, then the keyword ("ITEST=") on the
// next line; the user types one line (its first 80 characters are the
// answer; the rest of a longer line is read and dropped, never kept), which
// is echoed to the dialogue log (unit 7), recorded in the save file (unit
// 49), decoded by the type letter and stored in the value area.  The log
// and the save file are written out before each read and after each answer
// is recorded.  A typed line that holds a NUL character, and a numeric
// answer longer than 80 characters, are refused with a message before they
// are echoed, and the question is asked again.  Modes: 0 an answer is
// required; 1 an empty answer keeps the default (echoed); 3 as 1, default
// not echoed on the terminal; 2 and 4 ask nothing (the default stays; 2
// echoes it).
//
// Numeric answers are lists of values and ranges first:last[:step]; a list
// shorter than the area is closed with an end marker.  Text answers are
// copied to the area and the rest of it is filled with NUL characters.
//
// A numeric answer the program cannot use is refused with a message and the
// question is asked again, the value area left as it was: a token that is
// not a number ("$" and "&" stand for the current do-loop values, and only
// while a do-loop step is current), a colon without a number on each side
// or a third colon ("ERROR IN DO-LOOP"), more than 10 ranges, a value out of
// the element's range, more values than elements ("NUMBER OF ARRAYELEMENTS
// EXCEEDED").  An answer of only blanks and commas is an empty answer.  End
// of input at a prompt is fatal (" FATAL ERROR:  END OF INPUT", status 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Named global record: the text of the current answer (4096 characters).
extern std::string bkey;

// The general entry: `area` holds nelem elements of `len` bytes each; `type`
// is "F", "I", "L" or "A" (any other letter is "F").
void usrinp(std::span<std::byte> area, int nelem, std::string_view type, int len, int mode,
            std::string_view keyword, std::string_view text);
void usrinp_char(int nelem, std::string_view type, int len, int mode, std::string_view keyword,
                 std::string_view text, std::span<char> area);

// Typed forms of the common cases (element count = values.size()).
void usrinp(std::span<float> values, int mode, std::string_view keyword, std::string_view text);
void usrinp(std::span<double> values, int mode, std::string_view keyword, std::string_view text);
void usrinp(std::span<std::int32_t> values, int mode, std::string_view keyword,
            std::string_view text);
void usrinp(std::span<std::int16_t> values, int mode, std::string_view keyword,
            std::string_view text);
// One 32-bit logical (1 true, 0 false).
void usrinp_logical(std::int32_t& value, int mode, std::string_view keyword,
                    std::string_view text);
// One text of `area.size()` characters (one element), NUL-filled after the
// answer.
void usrinp_char(std::span<char> area, int mode, std::string_view keyword, std::string_view text);

// A question for a file name (text, as usrinp_char): an answer longer than
// `name` holds (a typed line beyond the 80 characters of an answer, or a
// preset answer beyond the area) is refused with "The file name is longer
// than N characters" and the question is asked again, with the default
// `name` held at the call: a name cut short could name another file.
void usrinp_file_name(std::span<char> name, int mode, std::string_view keyword,
                      std::string_view text);

// True when the answer to the last question lost its end: a typed line
// longer than the 80 characters of an answer, or a text answer longer than
// its value area.
bool last_answer_cut() noexcept;

// Writes one line to the dialogue log (unit 7) or the save file (unit 49).
// A write that fails is reported as a warning, once for a run of failures:
// the next failure after lines have reached the file is reported again.
void write_dialogue_line(int unit, std::string_view line);

// Writes out what the dialogue log and the save file hold in their buffers
// (their layout is unchanged: only the moment of writing).  The prompt
// calls it before it reads an answer and once the answer is recorded, so
// that every line answered is in the files whatever ends the program.
void flush_dialogue_files();

// Closes the dialogue log and the save file as the program ends.  They
// record the dialogue, not what the run was asked to do: their failures
// never decide its status.  Returns the failures still to be said, each as
// "NAME: reason" (a failure already reported at a write is not said
// again).
std::vector<std::string> close_dialogue_files();

}  // namespace support
