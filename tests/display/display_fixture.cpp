// Helpers of the display tests' fixture.
#include "tests/display/display_fixture.hpp"

#include <cstdio>

namespace display_testing {

// Builds one cursor reply line, ending in a line feed, with the key placed between the y field and
// value 3.
std::string cursor_reply(float x, float y, const std::string& key, float v3, float v4, float fx,
                         float fy) {
  char head[32];
  // Ten columns, a blank, ten columns and five blanks make 26 characters, so the key begins in
  // column 27.
  std::snprintf(head, sizeof head, "%10.3f %10.3f     ", static_cast<double>(x), static_cast<double>(y));
  char tail[64];
  std::snprintf(tail, sizeof tail, "%10.3f %10.3f %10.3f %10.3f", static_cast<double>(v3),
                static_cast<double>(v4), static_cast<double>(fx), static_cast<double>(fy));
  return std::string(head) + key + " " + tail + "\n";
}

}  // namespace display_testing
