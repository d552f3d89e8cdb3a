// The program's start-up: the menu of 17 tests, the choice of one, the
// opening of the FITS file for the tests that work on one file in place,
// the test itself, and the stop.  One run performs one test.
#pragma once

#include <cstdint>

namespace fitstool {

// The FITS unit of the file tests.
inline constexpr int file_unit = 11;

// Writes the 19 menu lines.
void show_menu();

// Runs the whole program: menu, "ITEST=", the chosen test, and the stop
// (status 0; 1 after a fatal error or at end of input).
[[noreturn]] void run_fitstool();

// Runs the chosen test (after the menu and "ITEST=") and stops.
[[noreturn]] void run_test(std::int32_t itest);

}  // namespace fitstool
