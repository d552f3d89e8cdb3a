#include "support/edit_forms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using support::format_e;
using support::format_f;
using support::format_g;
using support::format_i;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

struct Case {
  char form;
  double value;
  int width;
  int digits;
  const char* expected;
};

std::string apply(const Case& c) {
  switch (c.form) {
    case 'F':
      return format_f(c.value, c.width, c.digits);
    case 'E':
      return format_e(c.value, c.width, c.digits);
    case 'G':
      return format_g(c.value, c.width, c.digits);
    default:
      return format_i(static_cast<std::int64_t>(c.value), c.width);
  }
}

// Each string is the exact field the old formatted output wrote.
const Case cases[] = {
    // Iw
    {'I', 42, 5, 0, "   42"},
    {'I', -42, 3, 0, "-42"},
    {'I', -420, 3, 0, "***"},
    {'I', 0, 1, 0, "0"},
    {'I', 2147483647, 10, 0, "2147483647"},
    {'I', 2147483647, 9, 0, "*********"},
    // Fw.d: rounding on the exact binary value, halves away from zero
    {'F', 0.5, 5, 2, " 0.50"},
    {'F', 0.5, 3, 2, ".50"},
    {'F', 0.5, 2, 2, "**"},
    {'F', -0.5, 5, 2, "-0.50"},
    {'F', -0.5, 4, 2, "-.50"},
    {'F', -0.001, 5, 2, "-0.00"},
    {'F', 0.0, 5, 2, " 0.00"},
    {'F', 0.125, 5, 2, " 0.13"},   // exactly half: away from zero
    {'F', -0.125, 5, 2, "-0.13"},
    {'F', 0.25, 4, 1, " 0.3"},
    {'F', 2.675, 5, 2, " 2.67"},   // 2.67499999999999982236431605997495353221893310546875
    {'F', 1.005, 5, 2, " 1.00"},   // just below the half
    {'F', 0.35, 4, 1, " 0.3"},
    {'F', 0.05, 4, 1, " 0.1"},     // just above the half
    {'F', 9.9951, 5, 2, "10.00"},  // carry into a new digit
    {'F', 9.9951, 4, 2, "****"},
    {'F', 123.456, 6, 2, "123.46"},
    {'F', 123.456, 5, 2, "*****"},
    {'F', 5.0, 3, 0, " 5."},
    {'F', 2.5, 3, 0, " 3."},
    {'F', -2.5, 3, 0, "-3."},
    {'F', 0.3, 3, 0, " 0."},
    {'F', 0.3, 1, 0, "*"},  // without decimals the zero stays
    {'F', 1e20, 25, 2, " 100000000000000000000.00"},
    {'F', 1e-30, 8, 3, "   0.000"},
    {'F', 0.0005, 6, 3, " 0.001"},  // 5.0000000000000001e-4
    {'F', 1.0 / 3.0, 12, 10, "0.3333333333"},
    {'F', -0.0, 5, 2, "-0.00"},  // the sign of a negative zero is written too
    // Ew.d
    {'E', 1.0, 12, 4, "  0.1000E+01"},
    {'E', -1.0, 11, 4, "-0.1000E+01"},
    {'E', -1.0, 10, 4, "-.1000E+01"},
    {'E', 1.0, 6, 4, "******"},
    {'E', 0.0, 12, 4, "  0.0000E+00"},
    {'E', 123456.0, 12, 3, "   0.123E+06"},
    {'E', 123500.0, 12, 3, "   0.124E+06"},  // exactly half
    {'E', 9.99995, 12, 5, " 0.10000E+02"},
    {'E', 0.001234, 12, 3, "   0.123E-02"},
    {'E', 1e-100, 12, 4, "  0.1000E-99"},
    {'E', 1e-101, 12, 4, "  0.1000-100"},
    {'E', 1e100, 12, 4, "  0.1000+101"},
    {'E', -2.5e-300, 12, 2, "   -0.25-299"},
    {'E', 4.9406564584124654e-324, 12, 4, "  0.4941-323"},  // the smallest subnormal
    {'E', 1.7976931348623157e308, 12, 4, "  0.1798+309"},
    // Gw.d: fixed point while the rounded value's exponent k is 0..d
    {'G', 1.0, 13, 6, "  1.00000    "},
    {'G', 1.0, 16, 9, "  1.00000000    "},
    {'G', 0.0, 13, 6, " 0.000000    "},
    {'G', 0.1, 13, 6, " 0.100000    "},
    {'G', 0.09999999, 13, 6, " 0.100000    "},  // rounds up into the fixed range
    {'G', 0.0999999, 13, 6, " 0.999999E-01"},
    {'G', 0.01, 13, 6, " 0.100000E-01"},
    {'G', 123.456, 13, 6, "  123.456    "},
    {'G', -1.5, 13, 6, " -1.50000    "},
    {'G', 999999.4, 13, 6, "  999999.    "},
    {'G', 999999.7, 13, 6, " 0.100000E+07"},  // rounds up out of the fixed range
    {'G', 1e10, 13, 6, " 0.100000E+11"},
    {'G', -1e-10, 13, 6, "-0.100000E-09"},
    {'G', 1.0, 8, 6, "********"},
    {'G', 3.0e38, 13, 6, " 0.300000E+39"},
    // Values that are not numbers
    {'F', nan, 5, 2, "  NaN"},
    {'F', nan, 2, 1, "**"},
    {'E', nan, 12, 4, "         NaN"},
    {'F', inf, 5, 2, "  Inf"},
    {'F', inf, 10, 2, "  Infinity"},
    {'F', -inf, 9, 2, "-Infinity"},
    {'F', -inf, 8, 2, "    -Inf"},
    {'F', -inf, 3, 2, "***"},
    {'G', inf, 13, 6, "     Infinity"},
    {'G', -inf, 13, 6, "    -Infinity"},
};

TEST(EditForms, ExactFields) {
  for (const Case& c : cases) {
    const std::string got = apply(c);
    EXPECT_EQ(got, c.expected) << c.form << c.width << "." << c.digits << " of " << c.value;
    EXPECT_EQ(got.size(), static_cast<std::size_t>(c.width)) << c.expected;
  }
}

// A huge value in full: every digit of its exact binary value.
TEST(EditForms, HugeFixedPointIsExact) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.1f", 1e300);  // an integer: no rounding involved
  EXPECT_EQ(format_f(1e300, 303, 1), buf);
  EXPECT_EQ(format_f(1e300, 302, 1), std::string(302, '*'));
}

// A count of decimals or digits wider than the field can only give its
// asterisks, at the cost of the field, whatever the count (it once grew a
// buffer of the count's size, or overflowed at the largest counts).
TEST(EditForms, CountsWiderThanTheFieldGiveAsterisks) {
  constexpr int huge = std::numeric_limits<int>::max();
  for (const int count : {11, 12, 1000, 100000000, huge - 2, huge - 1, huge}) {
    for (const double v : {0.0, -1.5, 123.456, 1e300, 4.9e-324}) {
      EXPECT_EQ(format_f(v, 11, count), std::string(11, '*')) << v << " " << count;
      EXPECT_EQ(format_e(v, 11, count), std::string(11, '*')) << v << " " << count;
      EXPECT_EQ(format_g(v, 11, count), std::string(11, '*')) << v << " " << count;
    }
  }
  // Just inside the field the digits are still written.
  EXPECT_EQ(format_f(0.25, 11, 10), ".2500000000");
  EXPECT_EQ(format_e(0.25, 11, 6), ".250000E+00");
  EXPECT_EQ(format_g(0.25, 11, 6), ".250000    ");
  EXPECT_EQ(format_f(0.25, 11, 11), std::string(11, '*'));
  EXPECT_EQ(format_e(0.25, 11, 7), std::string(11, '*'));
  EXPECT_EQ(format_g(0.25, 11, 7), std::string(11, '*'));
}

// The echo of a 32-bit default: a blank, G13.6 and two blanks.
TEST(EditForms, DefaultEchoOfOne) {
  EXPECT_EQ(" " + format_g(1.0f, 13, 6) + "  ", "   1.00000      ");
}

// Every value of a dense sweep agrees with a direct computation of the
// rounded decimal (away from zero on the exact value).
TEST(EditForms, FixedAgreesWithExactRounding) {
  for (int i = -20000; i <= 20000; ++i) {
    const double v = i / 1024.0;  // v * 100 is exact, with many exact halves
    const std::string got = format_f(v, 8, 2);
    const double scaled = std::round(std::fabs(v) * 100.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.2f", std::signbit(v) ? "-" : "", scaled / 100.0);
    std::string want = buf;
    want.insert(0, 8 - want.size(), ' ');
    EXPECT_EQ(got, want) << v;
  }
}

TEST(FieldReaders, Integers) {
  EXPECT_EQ(support::read_field_i("   42 "), 42);
  EXPECT_EQ(support::read_field_i("-7"), -7);
  EXPECT_EQ(support::read_field_i("+7"), 7);
  EXPECT_EQ(support::read_field_i("     "), 0);
  EXPECT_EQ(support::read_field_i(""), 0);
  EXPECT_EQ(support::read_field_i("-9223372036854775808"),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(support::read_field_i("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  for (const char* bad : {"9223372036854775808", "4 2", "4.2", "x", "-", "1e3", "--1"}) {
    EXPECT_FALSE(support::read_field_i(bad).has_value()) << bad;
  }
}

TEST(FieldReaders, Reals) {
  struct R {
    const char* text;
    int decimals;
    double value;
  };
  const R ok[] = {
      {"  1.5  ", 0, 1.5},   {"-2", 0, -2.0},       {"   ", 0, 0.0},      {"1.5E3", 0, 1500.0},
      {"1.5e-3", 0, 0.0015}, {"2.5D2", 0, 250.0},   {"2.5d+2", 0, 250.0}, {"1.5+3", 0, 1500.0},
      {"1.5-3", 0, 0.0015},  {".5", 0, 0.5},        {"5.", 0, 5.0},       {"12345", 2, 123.45},
      {"5", 3, 0.005},       {"1.25", 3, 1.25},     {"12E1", 1, 12.0},    {"0.1", 0, 0.1},
      {"-0", 0, -0.0},       {"3.4028235E38", 0, 3.4028235e38},            {"1e-400", 0, 0.0},
  };
  for (const R& r : ok) {
    const auto v = support::read_field_f(r.text, r.decimals);
    ASSERT_TRUE(v.has_value()) << r.text;
    EXPECT_EQ(*v, r.value) << r.text;
  }
  for (const char* bad : {"abc", "1.5E", "E5", ".", "1..2", "1.5 E3", "nan", "inf", "1e999", "+"}) {
    EXPECT_FALSE(support::read_field_f(bad).has_value()) << bad;
  }
}

// Iw written in place: the same field as printf's %*lld where it fits,
// asterisks where it does not, the number in full for a width of 0 or
// less; not a byte written past its room of max(width, 20) characters.
// format_i gives the same field as a string.
TEST(EditForms, IntegerFieldsWrittenInPlace) {
  const std::int64_t values[] = {0,      7,       -7,      42,         -42,         99999,
                                 9,      10,      99,      100,        999,         1000,
                                 9999,   10000,   12345,   90001,      -1,          -99999,
                                 -9999,  100000,  -10000,  6600,       5100,        2147483647,
                                 -2147483647 - 1, std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  const int widths[] = {-1, 0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 19, 20, 21, 25, 40};
  for (const std::int64_t v : values) {
    for (const int w : widths) {
      char reference[64];
      const int n = std::snprintf(reference, sizeof reference, "%*lld", std::max(w, 0),
                                  static_cast<long long>(v));
      std::string expected(reference, static_cast<std::size_t>(n));
      if (w > 0 && n > w) expected.assign(static_cast<std::size_t>(w), '*');

      char out[72];
      std::fill(std::begin(out), std::end(out), '#');
      const char* end = support::format_i_to(out, v, w);
      EXPECT_EQ(std::string(static_cast<const char*>(out), end), expected) << v << " I" << w;
      const char* room_end = out + std::max(w, 20);
      EXPECT_LE(end, room_end);
      EXPECT_TRUE(std::all_of(room_end, static_cast<const char*>(std::end(out)),
                              [](char c) { return c == '#'; }))
          << v << " I" << w;
      EXPECT_EQ(format_i(v, w), expected) << v << " I" << w;
    }
  }
  EXPECT_EQ(format_i(-3, 70), std::string(68, ' ') + "-3");
}

}  // namespace
