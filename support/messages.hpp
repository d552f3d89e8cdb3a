// Levelled messages: every diagnostic and informational line of the
// programs.  Levels: 0 warning, -1 and -3 error, -2 possible error (waits
// for a typed line), -4 fatal (stops the program with status 1).
#pragma once

#include <cstdint>
#include <string_view>

namespace support {

// Named global record: while zero, the keyword prompt and `message` also
// write to the dialogue log and answers go to the save file.  Zero at start;
// no routine of the programs changes it.
extern std::int32_t write_files;

void error(int level, std::string_view text);

// A fatal error: the level -4 message, then the program stops with status
// 1.  Never returns, whatever the stop level: the caller cannot go on.
[[noreturn]] void fatal(std::string_view text);
void setlev(int level);
void message(std::string_view text);
void bell();

// " FATAL ERROR:  END OF INPUT" and stop with status 1: what every read of
// an answer does at end of input.
[[noreturn]] void end_of_input();

}  // namespace support
