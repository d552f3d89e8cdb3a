// Blank-padded fixed-width text.
#include "support/fixed_text.hpp"

#include <utility>

namespace support {

// Cuts with substr when s is longer than n, then resize pads with fill when shorter: "ABCDE" with
// n = 3 gives "ABC", and "AB" with n = 4 gives "AB  ".
std::string padded(std::string_view s, std::size_t n, char fill) {
  std::string r(s.substr(0, n));
  r.resize(n, fill);
  return r;
}

std::string_view trim_right(std::string_view s) noexcept {
  const std::size_t last = s.find_last_not_of(' ');
  // Only the blank character counts as padding, and a text of only blanks gives an empty view.
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

std::string_view trim(std::string_view s) noexcept {
  const std::size_t first = s.find_first_not_of(' ');
  // A text of only blanks is empty here too, so trim_right is never reached with it.
  if (first == std::string_view::npos) return {};
  return trim_right(s.substr(first));
}

bool equal_padded(std::string_view a, std::string_view b) noexcept {
  // Only the views are swapped; with equal sizes the check reduces to plain equality.
  if (a.size() < b.size()) std::swap(a, b);
  // a is the longer side: its extra characters must all be blanks.
  return a.substr(0, b.size()) == b &&
         a.find_first_not_of(' ', b.size()) == std::string_view::npos;
}

std::string to_upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

}  // namespace support
