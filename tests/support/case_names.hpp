// Readable names for parameterised cases.  A test name may hold only
// letters, digits and underscores, so the other characters of a case's text
// are spelled out: "1:10:2" is named 1to10to2, "-.5 E" minuspoint5_E.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace support_testing {

inline std::string name_from_text(std::string_view text) {
  if (text.empty()) return "empty";
  std::string name;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      name.push_back(c);
      continue;
    }
    switch (c) {
      case ' ':
        name += '_';
        break;
      case ':':
        name += "to";
        break;
      case '.':
        name += "point";
        break;
      case '-':
        name += "minus";
        break;
      case '+':
        name += "plus";
        break;
      case ',':
        name += "comma";
        break;
      case '$':
        name += "dollar";
        break;
      case '&':
        name += "amp";
        break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "x%02X", static_cast<unsigned char>(c));
        name += hex;
      }
    }
  }
  return name;
}

}  // namespace support_testing
