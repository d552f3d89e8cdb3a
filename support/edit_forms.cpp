// The number edit forms I, F, E and G and the fixed-column field readers.
//
// Rounding is decided on the exact decimal expansion of the binary value,
// halves away from zero, as the old formatted output did: the C library
// gives correctly rounded digits to some precision; when the digit after the
// last one kept reads as a 5 followed only by zeros (the one case where the
// library's own rounding could hide which side of the half the value lies),
// the digits are taken again with enough precision to be exact.
//
// Values that are not numbers fill the field as the old run-time library
// did: NaN is written "NaN", an infinity "Infinity" (or "-Infinity") when
// the field has room for it and "Inf" ("-Inf") otherwise, right-aligned;
// a field too narrow even for that is filled with asterisks.
#include "support/edit_forms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace support {
namespace {

using edit_forms_detail::max_integer_chars;

// A double has at most 767 significant digits in its exact decimal
// expansion; this precision always gives them all.
constexpr int exact_precision = 800;

struct Digits {
  std::string digits;  // significant digits d1 d2 ... (no leading zero)
  int exp = 0;         // value = 0.d1d2... x 10^exp
};

// The first `precision` significant digits of a > 0, as the C library
// rounds them.
Digits scientific(double a, int precision) {
  char buf[exact_precision + 32];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, a);
  Digits r;
  r.digits.reserve(static_cast<std::size_t>(precision));
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') r.digits.push_back(*p);
  }
  r.exp = std::atoi(p + 1) + 1;
  return r;
}

// a > 0 and finite.  Rounds a half away from zero, keeping the digits whose
// place value is at least 10^-decimals (by_decimals) or the first `count`
// significant digits.  The result has exactly the kept digits (one more
// after a carry, with exp raised by one); it is empty when a rounds to 0.
// The callers bound `count` by the field width, so the work is too.
Digits round_value(double a, bool by_decimals, int count) {
  int precision = 24;
  for (;;) {
    Digits s = scientific(a, precision);
    const long long keep = by_decimals ? static_cast<long long>(s.exp) + count : count;
    if (keep + 2 > precision && precision < exact_precision) {
      precision = static_cast<int>(std::min<long long>(keep + 24, exact_precision));
      continue;
    }
    if (keep < 0) return {{}, s.exp};
    const auto k = static_cast<std::size_t>(keep);
    const char next = k < s.digits.size() ? s.digits[k] : '0';
    if (next == '5' && precision < exact_precision &&
        s.digits.find_first_not_of('0', k + 1) == std::string::npos) {
      precision = exact_precision;  // a 5 and zeros: look at the exact value
      continue;
    }
    Digits r{s.digits.substr(0, std::min(k, s.digits.size())), s.exp};
    r.digits.resize(k, '0');
    if (next >= '5') {
      std::size_t i = r.digits.size();
      while (i > 0 && r.digits[i - 1] == '9') r.digits[--i] = '0';
      if (i == 0) {
        r.digits.insert(r.digits.begin(), '1');
        ++r.exp;
      } else {
        ++r.digits[i - 1];
      }
    }
    return r;
  }
}

std::string stars(int width) {
  return std::string(static_cast<std::size_t>(std::max(width, 0)), '*');
}

std::string right_aligned(const std::string& s, int width) {
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string not_finite(double v, int width) {
  if (std::isnan(v)) return right_aligned("NaN", width);
  const std::string sign = std::signbit(v) ? "-" : "";
  if (width >= static_cast<int>(sign.size()) + 8) return right_aligned(sign + "Infinity", width);
  return right_aligned(sign + "Inf", width);
}

// Fits a number into the field: the leading zero of "0." is dropped when
// only that makes it fit.
std::string fit(const std::string& sign, const std::string& body, int width) {
  std::string s = sign + body;
  if (static_cast<int>(s.size()) > width && body.size() > 1 && body[0] == '0' && body[1] == '.') {
    s = sign + body.substr(1);
  }
  return right_aligned(s, width);
}

}  // namespace

std::string format_i(std::int64_t value, int width) {
  std::string s(static_cast<std::size_t>(std::max(width, max_integer_chars)), ' ');
  s.resize(static_cast<std::size_t>(format_i_to(s.data(), value, width) - s.data()));
  return s;
}


std::string format_f(double value, int width, int decimals) {
  if (width <= 0) return {};
  if (!std::isfinite(value)) return not_finite(value, width);
  decimals = std::max(decimals, 0);
  // The decimals and their point alone are wider than the field.
  if (decimals > 0 && decimals >= width) return stars(width);
  // The digits of the nearest multiple of 10^-decimals.
  std::string n = "0";
  if (value != 0.0) {
    Digits r = round_value(std::fabs(value), true, decimals);
    if (!r.digits.empty()) n = r.digits;
  }
  const auto d = static_cast<std::size_t>(decimals);
  if (n.size() <= d) n.insert(0, d + 1 - n.size(), '0');
  std::string body = n.substr(0, n.size() - d) + "." + n.substr(n.size() - d);
  // The sign of a negative value is kept even when it rounds to zero.
  const std::string sign = std::signbit(value) ? "-" : "";
  if (decimals == 0) return right_aligned(sign + body, width);
  return fit(sign, body, width);
}

std::string format_e(double value, int width, int decimals) {
  if (width <= 0) return {};
  if (!std::isfinite(value)) return not_finite(value, width);
  if (decimals <= 0) return stars(width);
  // ".", the digits and a four-character exponent are wider than the field.
  if (decimals > width - 5) return stars(width);
  Digits r;
  if (value == 0.0) {
    r.digits.assign(static_cast<std::size_t>(decimals), '0');
    r.exp = 0;
  } else {
    r = round_value(std::fabs(value), false, decimals);
    r.digits.resize(static_cast<std::size_t>(decimals));  // drops a carry's extra 0
  }
  const int e = r.exp;
  const int mag = std::abs(e);
  char exp_text[8];
  if (mag <= 99) {
    std::snprintf(exp_text, sizeof exp_text, "E%c%02d", e < 0 ? '-' : '+', mag);
  } else if (mag <= 999) {
    std::snprintf(exp_text, sizeof exp_text, "%c%03d", e < 0 ? '-' : '+', mag);
  } else {
    return stars(width);
  }
  const std::string sign = std::signbit(value) ? "-" : "";
  return fit(sign, "0." + r.digits + exp_text, width);
}

std::string format_g(double value, int width, int digits) {
  if (width <= 0) return {};
  if (!std::isfinite(value)) return not_finite(value, width);
  if (digits <= 0) return stars(width);
  // Either form needs the digits, a point and four more characters.
  if (digits > width - 5) return stars(width);
  int k = 0;
  if (value != 0.0) k = round_value(std::fabs(value), false, digits).exp;
  if (k < 0 || k > digits) return format_e(value, width, digits);
  if (width <= 4) return stars(width);
  const std::string f = format_f(value, width - 4, digits - k);
  if (f.find('*') != std::string::npos) return stars(width);
  return f + "    ";
}

// --- field readers -----------------------------------------------------------

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

std::string_view strip(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> read_field_i(std::string_view field) {
  std::string_view s = strip(field);
  if (s.empty()) return 0;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate negatively so that the most negative value reads too.
  std::int64_t v = 0;
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    const int digit = c - '0';
    if (v < (lo + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (!negative) {
    if (v == lo) return std::nullopt;
    v = -v;
  }
  return v;
}

std::optional<double> read_field_f(std::string_view field, int decimals) {
  std::string_view s = strip(field);
  if (s.empty()) return 0.0;
  std::string text;
  if (s.front() == '+' || s.front() == '-') {
    if (s.front() == '-') text.push_back('-');
    s.remove_prefix(1);
  }
  std::string int_digits, frac_digits;
  bool point = false;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit(c)) {
      (point ? frac_digits : int_digits).push_back(c);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (int_digits.empty() && frac_digits.empty()) return std::nullopt;
  // Exponent: E or D with an optional sign, or a sign alone.
  long exponent = 0;
  if (i < s.size()) {
    std::size_t j = i;
    const char c = s[j];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++j;
    bool exp_negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      exp_negative = s[j] == '-';
      ++j;
    } else if (j == i) {
      return std::nullopt;  // neither a letter nor a sign
    }
    if (j >= s.size()) return std::nullopt;
    for (; j < s.size(); ++j) {
      if (!is_digit(s[j])) return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
    }
    if (exp_negative) exponent = -exponent;
  }
  if (!point && decimals > 0) {
    // Implied decimal point: the last `decimals` digits are the fraction.
    const auto d = static_cast<std::size_t>(decimals);
    if (int_digits.size() < d) int_digits.insert(0, d - int_digits.size(), '0');
    frac_digits = int_digits.substr(int_digits.size() - d);
    int_digits.resize(int_digits.size() - d);
  }
  text += int_digits.empty() ? "0" : int_digits;
  text += '.';
  text += frac_digits.empty() ? "0" : frac_digits;
  text += 'e';
  text += std::to_string(exponent);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || std::isinf(v)) return std::nullopt;
  return v;
}

}  // namespace support
