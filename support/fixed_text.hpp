// Blank-padded fixed-width text, as the programs' files and dialogues use it:
// assignment cuts or pads with blanks, comparison pads the shorter side with
// blanks, and the helpers measure and trim.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// s cut or padded with `fill` to exactly n characters.
std::string padded(std::string_view s, std::size_t n, char fill = ' ');

// s without its trailing blanks.
std::string_view trim_right(std::string_view s) noexcept;

// s without leading and trailing blanks.
std::string_view trim(std::string_view s) noexcept;

// Equality as fixed-length text compares: the shorter side is taken as
// padded with blanks ("AB" equals "AB  ").
bool equal_padded(std::string_view a, std::string_view b) noexcept;

// Upper-case copy (ASCII letters only).
std::string to_upper(std::string_view s);

template <std::size_t N>
class FixedText {
 public:
  FixedText() noexcept { c_.fill(' '); }
  FixedText(std::string_view s) noexcept { assign(s); }  // NOLINT: implicit by design

  void assign(std::string_view s) noexcept {
    const std::size_t n = std::min(N, s.size());
    std::copy_n(s.data(), n, c_.data());
    std::fill(c_.begin() + static_cast<std::ptrdiff_t>(n), c_.end(), ' ');
  }
  FixedText& operator=(std::string_view s) noexcept {
    assign(s);
    return *this;
  }

  static constexpr std::size_t size() noexcept { return N; }
  char* data() noexcept { return c_.data(); }
  const char* data() const noexcept { return c_.data(); }
  char& operator[](std::size_t i) noexcept { return c_[i]; }
  char operator[](std::size_t i) const noexcept { return c_[i]; }

  // All N characters.
  std::string_view view() const noexcept { return {c_.data(), N}; }
  // Without trailing blanks.
  std::string_view trimmed() const noexcept { return trim_right(view()); }
  std::string str() const { return std::string(view()); }

  friend bool operator==(const FixedText& a, std::string_view b) noexcept {
    return equal_padded(a.view(), b);
  }
  template <std::size_t M>
  friend bool operator==(const FixedText& a, const FixedText<M>& b) noexcept {
    return equal_padded(a.view(), b.view());
  }

 private:
  std::array<char, N> c_;
};

}  // namespace support
