// Lines the tests print themselves: to the terminal and then, identical, to
// the dialogue log.
#pragma once

#include <string_view>

namespace fitstool {

void print_line(std::string_view line);

}  // namespace fitstool
