// Coded plot messages: a 32-bit code looked up in "dsperrs.dat" (upper
// half 8002) or "ploterrs.dat" (8004), files of 80-byte records.
#pragma once

#include <array>
#include <cstdint>

namespace plot {

// Named global record `lu_def`: default units for terminal input, terminal
// output, the dialogue log and a fourth use.
inline constexpr std::array<std::int32_t, 4> lu_def_at_start{5, 6, 7, 4};
extern std::array<std::int32_t, 4> lu_def;

inline constexpr std::int32_t msg_bad_pen = static_cast<std::int32_t>(0x8004800Cu);
inline constexpr std::int32_t msg_plot_2a = static_cast<std::int32_t>(0x8004802Au);

void prtmsg(std::int32_t code, std::int32_t n);
// Also writes the text to unit lu (-1: lu_def[2], the dialogue log).
void prtmsg_lu(std::int32_t code, std::int32_t n, std::int32_t lu);
void prtmsg_();
void str_ludef();

}  // namespace plot
