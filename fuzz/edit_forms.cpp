// The I, F, E and G edit forms and the plot annotation `number` against a
// reference written here from the exact decimal expansion of the double
// (long arithmetic), and each written field read back by the field
// readers.
//
// Input: [0] the form (flags 0x80 a wide field, 0x40 the raw count),
// [1..2] the width (mostly small, up to 4096), [3..6] the decimal count (a
// small one, or the raw 32-bit value), [7..14] the value's bits (or an
// integer for I).
//
// Invariants: the field equals the reference character for character; a
// field that is not asterisks reads back as the rounded decimal it shows;
// a count wider than the field costs no more than the field (the memory
// and time limits of the fuzzer see to that).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plot/primitives.hpp"
#include "support/edit_forms.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The exact decimal expansion of a finite a > 0: a = 0.digits x 10^exp.
struct Exact {
  std::string digits;  // no leading or trailing zero
  int exp = 0;
};

// A natural number in base 10^9, least significant limb first.
using Big = std::vector<std::uint64_t>;
constexpr std::uint64_t limb = 1000000000;

void multiply(Big& n, std::uint64_t factor) {  // factor < 2^32
  std::uint64_t carry = 0;
  for (std::uint64_t& d : n) {
    const std::uint64_t p = d * factor + carry;
    d = p % limb;
    carry = p / limb;
  }
  while (carry != 0) {
    n.push_back(carry % limb);
    carry /= limb;
  }
}

std::string decimal(const Big& n) {
  std::string s = std::to_string(n.back());
  for (std::size_t i = n.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(n[i]);
    s += std::string(9 - part.size(), '0') + part;
  }
  return s;
}

Exact exact(double a) {
  int e2 = 0;
  const double m = std::frexp(a, &e2);  // a = m x 2^e2, 0.5 <= m < 1
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 53));
  e2 -= 53;
  while (mantissa % 2 == 0) {
    mantissa /= 2;
    ++e2;
  }
  Big n{mantissa % limb, mantissa / limb};
  if (n.back() == 0) n.pop_back();
  int point = 0;  // a = n x 10^point
  if (e2 >= 0) {
    int k = e2;
    for (; k >= 31; k -= 31) multiply(n, std::uint64_t{1} << 31);
    multiply(n, std::uint64_t{1} << k);
  } else {
    int k = -e2;  // m / 2^k = m x 5^k / 10^k
    for (; k >= 13; k -= 13) multiply(n, 1220703125);  // 5^13
    for (; k > 0; --k) multiply(n, 5);
    point = e2;
  }
  Exact r;
  r.digits = decimal(n);
  r.exp = static_cast<int>(r.digits.size()) + point;
  r.digits.erase(r.digits.find_last_not_of('0') + 1);
  return r;
}

// Rounded half away from zero to `keep` digits (counted from the first
// digit of x); the result has exactly `keep` digits (exp raised on carry);
// empty when the value rounds to nothing (keep < 0 or keep 0 below half).
Exact round_to(const Exact& x, long keep) {
  Exact r{"", x.exp};
  if (keep < 0) return r;
  const auto k = static_cast<std::size_t>(keep);
  r.digits = x.digits.substr(0, std::min(k, x.digits.size()));
  r.digits.resize(k, '0');
  const char next = k < x.digits.size() ? x.digits[k] : '0';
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

std::string stars(int w) { return std::string(static_cast<std::size_t>(std::max(w, 0)), '*'); }

std::string right(const std::string& s, int w) {
  if (static_cast<long>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// A number in w positions, "0." shortened to "." when only that fits.
std::string fitted(const std::string& sign, const std::string& body, int w, bool may_drop) {
  if (static_cast<long>(sign.size() + body.size()) > w && may_drop && body.rfind("0.", 0) == 0) {
    return right(sign + body.substr(1), w);
  }
  return right(sign + body, w);
}

std::string not_finite(double v, int w) {
  if (std::isnan(v)) return right("NaN", w);
  const std::string sign = std::signbit(v) ? "-" : "";
  return right(sign + (w >= static_cast<int>(sign.size()) + 8 ? "Infinity" : "Inf"), w);
}

std::string ref_f(double v, int w, int d) {
  if (w <= 0) return {};
  if (!std::isfinite(v)) return not_finite(v, w);
  d = std::max(d, 0);
  if (d >= w && d > 0) return stars(w);  // the point and decimals alone overflow
  std::string n;  // the digits of the rounded value times 10^d
  if (v != 0.0) {
    const Exact x = exact(std::fabs(v));
    const Exact r = round_to(x, static_cast<long>(x.exp) + d);
    // r.digits hold the places from 10^(r.exp-1) down to 10^-d.
    n = r.digits;
  }
  n.erase(0, std::min(n.find_first_not_of('0'), n.size()));
  const auto dd = static_cast<std::size_t>(d);
  if (n.size() <= dd) n.insert(0, dd + 1 - n.size(), '0');
  const std::string body = n.substr(0, n.size() - dd) + "." + n.substr(n.size() - dd);
  return fitted(std::signbit(v) ? "-" : "", body, w, d > 0);
}

std::string ref_e(double v, int w, int d) {
  if (w <= 0) return {};
  if (!std::isfinite(v)) return not_finite(v, w);
  if (d <= 0 || d > w) return stars(w);
  Exact r{std::string(static_cast<std::size_t>(d), '0'), 0};
  if (v != 0.0) r = round_to(exact(std::fabs(v)), d);
  r.digits.resize(static_cast<std::size_t>(d));
  const int mag = std::abs(r.exp);
  if (mag > 999) return stars(w);
  std::string e = mag <= 99 ? "E" : "";
  e += r.exp < 0 ? '-' : '+';
  const std::string m = std::to_string(mag);
  e += std::string((mag <= 99 ? 2 : 3) - m.size(), '0') + m;
  return fitted(std::signbit(v) ? "-" : "", "0." + r.digits + e, w, true);
}

std::string ref_g(double v, int w, int d) {
  if (w <= 0) return {};
  if (!std::isfinite(v)) return not_finite(v, w);
  if (d <= 0 || d > w) return stars(w);
  const int k = v == 0.0 ? 0 : round_to(exact(std::fabs(v)), d).exp;
  if (k < 0 || k > d) return ref_e(v, w, d);
  if (w <= 4) return stars(w);
  const std::string f = ref_f(v, w - 4, d - k);
  if (f.find('*') != std::string::npos) return stars(w);
  return f + "    ";
}

// The value a shown field stands for, as the nearest double.
double shown_value(const std::string& field) {
  std::string t;
  for (const char c : field) {
    if (c == ' ') continue;
    t += c;
  }
  // A three-digit exponent is written as a sign alone: 0.1+123.
  const std::size_t sign = t.find_first_of("+-", 1);
  if (sign != std::string::npos && t.find('E') == std::string::npos) t.insert(sign, "E");
  return std::strtod(t.c_str(), nullptr);
}

// A field that is not asterisks or a word reads back as what it shows.
void check_read_back(const std::string& field, int d) {
  if (field.empty() || field.find('*') != std::string::npos) return;
  if (field.find_first_of("NI") != std::string::npos) return;
  const auto back = support::read_field_f(field, d);
  const double shown = shown_value(field);
  if (std::isinf(shown)) {
    check(!back.has_value());
    return;
  }
  check(back.has_value());
  check(*back == shown);
}

template <typename T>
T take(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 15) return 0;
  const unsigned form = (data[0] & 0x3F) % 5;
  const int width = (data[0] & 0x80) != 0 ? take<std::uint16_t>(data + 1) % 4097 : data[1] % 48;
  const auto raw = take<std::int32_t>(data + 3);
  const int count = (data[0] & 0x40) != 0 ? raw : raw % 40;
  const double v = take<double>(data + 7);

  switch (form) {
    case 0: {
      const auto i = take<std::int64_t>(data + 7);
      const std::string field = support::format_i(i, width);
      const std::string digits = std::to_string(i);
      check(field == (width <= 0 ? digits : right(digits, width)));
      if (field.find('*') == std::string::npos) check(support::read_field_i(field) == i);
      break;
    }
    case 1: {
      const std::string field = support::format_f(v, width, count);
      check(field == ref_f(v, width, count));
      check_read_back(field, count);
      break;
    }
    case 2: {
      const std::string field = support::format_e(v, width, count);
      check(field == ref_e(v, width, count));
      check_read_back(field, 0);
      break;
    }
    case 3: {
      const std::string field = support::format_g(v, width, count);
      check(field == ref_g(v, width, count));
      check_read_back(field, 0);
      break;
    }
    default: {
      // `number`: the field of 11 left-trimmed (and cut for ndec < -1).
      const std::string text = plot::number_text(v, count);
      check(text.size() <= 11);
      if (count > 0 && std::isfinite(v) && text.find('*') == std::string::npos &&
          std::isfinite(shown_value(text))) {
        const auto back = support::read_field_f(text, count);
        check(back.has_value());
        check(std::fabs(*back - v) <= std::fabs(v) * 1e-2 + std::pow(10.0, -count));
      }
      if (count > 11 && std::isfinite(v)) check(text == std::string(11, '*'));
      break;
    }
  }
  return 0;
}
