// The pixel conversion kernels: stored big-endian bytes <-> values.
#include "fits/pixel_convert.hpp"
#include "fits/testing.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using fits::Scaling;

using Build = fits::PixelKernels;

// Gives each build the text used in the test names and in the skip message; "unknown" covers any
// value outside the four cases.
std::string build_name(Build b) {
  switch (b) {
    case Build::chosen: return "chosen";
    case Build::avx2: return "avx2";
    case Build::ssse3: return "ssse3";
    case Build::portable: return "portable";
  }
  return "unknown";
}

// Every test runs on each build of the kernels this processor runs, and on
// the one it chooses.
class PixelKernels : public ::testing::TestWithParam<Build> {
 protected:
  // use_pixel_kernels returns false when this processor cannot run the requested build, and the
  // test is then skipped rather than failed.
  void SetUp() override {
    if (!fits::use_pixel_kernels(GetParam())) GTEST_SKIP() << "no " << build_name(GetParam()) << " build here";
  }
  // Each test selects a build through use_pixel_kernels, and reset_for_tests is called after it.
  void TearDown() override { fits::reset_for_tests(); }
};

// Four instances per test; the lambda names each one by build_name, so results read as
// Builds/PixelKernels.Name/avx2 and so on.
INSTANTIATE_TEST_SUITE_P(Builds, PixelKernels,
                         ::testing::Values(Build::portable, Build::ssse3, Build::avx2, Build::chosen),
                         [](const auto& info) { return build_name(info.param); });

// Turns a list of small integers into bytes; the lists here hold only values 0 to 255.
std::vector<std::byte> bytes(std::initializer_list<int> list) {
  std::vector<std::byte> out;
  for (int b : list) out.push_back(static_cast<std::byte>(b));
  return out;
}

// Big-endian bytes of a value, built byte by byte from its bit pattern.
template <class T>
void append_big_endian(std::vector<std::byte>& out, T v) {
  // The value is bit_cast to the unsigned type of its size, so floats contribute their IEEE bits
  // and signed integers their two's complement, e.g. int16 -2 becomes 0xFFFE.
  std::uint64_t bits = 0;
  if constexpr (sizeof(T) == 1) bits = std::bit_cast<std::uint8_t>(v);
  if constexpr (sizeof(T) == 2) bits = std::bit_cast<std::uint16_t>(v);
  if constexpr (sizeof(T) == 4) bits = std::bit_cast<std::uint32_t>(v);
  if constexpr (sizeof(T) == 8) bits = std::bit_cast<std::uint64_t>(v);
  // Shifts out the most significant byte first: 0xFFFE gives the bytes FF then FE.
  for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i)
    out.push_back(static_cast<std::byte>((bits >> (8 * i)) & 0xFF));
}

// Compares bit patterns rather than values, so a NaN matches only a NaN with the same payload and
// -0 differs from +0, which == would hide.
template <class T>
std::uint64_t bits_of(T v) {
  if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(v);
  else return std::bit_cast<std::uint64_t>(v);
}

// --- reading: hand-made bytes against hand-computed values ----------------

struct DecodeCase {
  // Label passed to SCOPED_TRACE so a failure names its case.
  const char* name;
  // The cases use 8, 16 and 32 for integer pixels and -32 and -64 for floats.
  std::int32_t bitpix;
  std::vector<std::byte> stored;
  // Built as {bscale, bzero}; a pixel reads as bscale * stored + bzero.
  Scaling scaling;
  std::vector<double> expected;  // exact values (representable in float too)
};

TEST_P(PixelKernels, DecodeEveryFormatWithScalingGivesTheDocumentedValues) {
  // Worked example, "I2 BSCALE 2 BZERO 100": 0x0004 is 4, so 2 * 4 + 100 = 108; 0xFFFF is -1, so 2
  // * -1 + 100 = 98.
  const std::vector<DecodeCase> cases = {
      {"I1 is unsigned", 8, bytes({200, 0, 255, 1}), {1.0, 0.0}, {200, 0, 255, 1}},
      {"I1 scaled", 8, bytes({200, 3}), {0.5, -10.0}, {90, -8.5}},
      {"I2 signed, big-endian", 16, bytes({0xFF, 0xFE, 0x01, 0x00, 0x80, 0x00, 0x7F, 0xFF}),
       {1.0, 0.0}, {-2, 256, -32768, 32767}},
      {"I2 with BZERO 32768 (unsigned form)", 16, bytes({0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF}),
       {1.0, 32768.0}, {0, 32768, 65535}},
      {"I2 BSCALE 2 BZERO 100", 16, bytes({0x00, 0x04, 0xFF, 0xFF}), {2.0, 100.0}, {108, 98}},
      {"I4 signed", 32, bytes({0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x01, 0x00, 0x00}), {1.0, 0.0},
       {-2, 65536}},
      {"I4 scaled", 32, bytes({0x00, 0x00, 0x00, 0x0A}), {0.25, 1.0}, {3.5}},
      {"R4", -32, bytes({0x3F, 0xC0, 0x00, 0x00, 0xC1, 0x20, 0x00, 0x00}), {1.0, 0.0}, {1.5, -10}},
      {"R4 scaled", -32, bytes({0x3F, 0xC0, 0x00, 0x00}), {4.0, -1.0}, {5.0}},
      {"R8", -64, bytes({0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}), {1.0, 0.0},
       {3.141592653589793}},
      {"R8 scaled", -64, bytes({0xC0, 0x00, 0, 0, 0, 0, 0, 0}), {-0.5, 3.0}, {4.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with -7 so that a pixel the decoder never writes shows up as a mismatch.
    std::vector<double> d(c.expected.size(), -7.0);
    fits::decode_pixels(c.bitpix, c.scaling, c.stored, std::span<double>(d));
    std::vector<float> f(c.expected.size(), -7.0f);
    // The same bytes decoded into float must give the expected values cast to float.
    fits::decode_pixels(c.bitpix, c.scaling, c.stored, std::span<float>(f));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(d[i], c.expected[i]) << "pixel " << i;
      EXPECT_EQ(f[i], static_cast<float>(c.expected[i])) << "pixel " << i;
    }
  }
}

TEST_P(PixelKernels, DecodeSinglePrecisionRoundsTheDoubleResultOnce) {
  // 16777217 is not a float: the double result rounds (to even) once.
  const auto stored = bytes({0x01, 0x00, 0x00, 0x01});  // I4 16777217
  float f = 0;
  fits::decode_pixels(32, {1.0, 0.0}, stored, std::span<float>(&f, 1));
  EXPECT_EQ(f, 16777216.0f);
  // BSCALE 0.1 is applied in double: 0.1 * 3 + 0 in double, then to float.
  const auto three = bytes({0x00, 0x03});
  fits::decode_pixels(16, {0.1, 0.0}, three, std::span<float>(&f, 1));
  EXPECT_EQ(f, static_cast<float>(0.1 * 3.0));
  // A fractional BZERO of bytes and 16-bit integers: -99.9 rounded once,
  // not the sum of the stored value and BZERO each rounded to float first
  // (-99.90002 and -99.89999).
  const struct {
    std::int32_t bitpix;
    std::vector<std::byte> stored;
    double bzero;
  } fractional[] = {{16, bytes({0xFB, 0xB4}), 1000.1}, {8, bytes({200}), -299.9}};
  // 0xFBB4 as a signed 16-bit value is -1100, and -1100 + 1000.1 = -99.9; the byte 200 gives 200 -
  // 299.9 = -99.9.
  for (const auto& c : fractional) {
    f = 0;
    fits::decode_pixels(c.bitpix, {1.0, c.bzero}, c.stored, std::span<float>(&f, 1));
    EXPECT_EQ(f, -99.9f) << c.bitpix;
    // In-place decoding reads the stored bytes from inside the float buffer itself, at the offset
    // in_place_stored_offset gives for this format, pixel width and count.
    std::vector<float> in_place(1);
    std::memcpy(reinterpret_cast<std::byte*>(in_place.data()) +
                    fits::in_place_stored_offset(c.bitpix, sizeof(float), 1),
                c.stored.data(), c.stored.size());
    ASSERT_TRUE(fits::decode_pixels_in_place(c.bitpix, {1.0, c.bzero}, std::span<float>(in_place)));
    EXPECT_EQ(in_place[0], -99.9f) << c.bitpix << " in place";
  }
}

// BITPIX 24 and 7 are not formats: the out-of-place reader leaves the output as it was, and the
// in-place reader returns false and leaves the buffer untouched.
TEST_P(PixelKernels, DecodeUnknownBitpixLeavesValuesUnchanged) {
  const auto stored = bytes({1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<float> f(2, 42.0f);
  fits::decode_pixels(24, {1.0, 0.0}, stored, std::span<float>(f));
  EXPECT_EQ(f, (std::vector<float>{42.0f, 42.0f}));
  EXPECT_FALSE(fits::decode_pixels_in_place(7, {1.0, 0.0}, std::span<float>(f)));
  EXPECT_EQ(f, (std::vector<float>{42.0f, 42.0f}));
}

// --- reading: every shortcut gives the bits of the general formula --------

// The general formula, written out per pixel.
template <class Value, class Raw>
Value formula(Raw raw, Scaling s) {
  // Reference result: multiply and add in double, then one conversion to Value, so a float result
  // is rounded only once.
  return static_cast<Value>(s.bscale * static_cast<double>(raw) + s.bzero);
}

// For integers: both limits, 0 and 1, then 3000 uniform draws; long long spans the range of every
// integer type used here.
template <class Raw>
std::vector<Raw> raw_samples(std::mt19937& gen) {
  std::vector<Raw> v;
  if constexpr (std::is_integral_v<Raw>) {
    v = {std::numeric_limits<Raw>::min(), std::numeric_limits<Raw>::max(), Raw(0), Raw(1)};
    std::uniform_int_distribution<long long> d(std::numeric_limits<Raw>::min(), std::numeric_limits<Raw>::max());
    for (int i = 0; i < 3000; ++i) v.push_back(static_cast<Raw>(d(gen)));
  } else {
    using L = std::numeric_limits<Raw>;
    // For floats: zeros of both signs, infinities, quiet and signalling NaNs, subnormals and
    // limits, then 3000 random bit patterns.
    v = {Raw(0), -Raw(0), L::infinity(), -L::infinity(), L::quiet_NaN(), L::signaling_NaN(),
         -L::quiet_NaN(), L::denorm_min(), -L::denorm_min(), L::max(), L::lowest(), L::min(), Raw(1.5)};
    using Bits = std::conditional_t<sizeof(Raw) == 4, std::uint32_t, std::uint64_t>;
    std::uniform_int_distribution<Bits> d;
    for (int i = 0; i < 3000; ++i) v.push_back(std::bit_cast<Raw>(d(gen)));  // NaN payloads included
  }
  return v;
}

template <class Raw, class Value>
void check_decode_matches_formula(std::int32_t bitpix, Scaling s, std::mt19937& gen) {
  // The raw samples are written big-endian and then read back through the kernels under test.
  const auto raw = raw_samples<Raw>(gen);
  std::vector<std::byte> stored;
  for (Raw r : raw) append_big_endian(stored, r);
  std::vector<Value> out(raw.size());
  fits::decode_pixels(bitpix, s, stored, std::span<Value>(out));

  // the same through the in-place form: stored bytes where the call expects them
  std::vector<Value> in_place(raw.size());
  // In place is only possible when the stored pixel is no wider than the value: eight-byte doubles
  // cannot be decoded into four-byte floats in the same memory.
  const bool fits_in_place = sizeof(Raw) <= sizeof(Value);
  if (fits_in_place) {
    // Stored bytes are copied to the position inside the value buffer where the in-place reader
    // expects to find them.
    const std::size_t at = fits::in_place_stored_offset(bitpix, sizeof(Value), raw.size());
    std::memcpy(reinterpret_cast<std::byte*>(in_place.data()) + at, stored.data(), stored.size());
    ASSERT_TRUE(fits::decode_pixels_in_place(bitpix, s, std::span<Value>(in_place)));
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const Value want = formula<Value>(raw[i], s);
    // Bit equality with the formula is required for every pixel, NaN payloads and signed zeros
    // included.
    ASSERT_EQ(bits_of(out[i]), bits_of(want)) << "BITPIX " << bitpix << " pixel " << i << " scale "
                                              << s.bscale << " zero " << s.bzero;
    if (fits_in_place) {
      ASSERT_EQ(bits_of(in_place[i]), bits_of(want)) << "in place, pixel " << i;
    }
  }
}

TEST_P(PixelKernels, DecodeShortcutsGiveTheFormulaBitForBit) {
  // A fixed seed makes a failing sample the same on every run.
  std::mt19937 gen(20261212);
  // The scalings mix the identity, a negative-zero BZERO, negative and fractional factors, BSCALE
  // 0, tiny and huge magnitudes, and fractional BZEROs.
  const std::vector<Scaling> scalings = {
      {1.0, 0.0},      {1.0, -0.0},  {1.0, 32768.0}, {1.0, -128.0},  {2.0, 100.0},   {-3.0, 7.0},
      {256.0, 1e6},    {512.0, 0.0}, {0.1, 0.0},     {2.5, -1.25},   {1e-30, 1e30},  {0.0, 5.0},
      {-1.0, 0.0},     {1.0, 0.5},   {1.0, 16777216.0}, {1.0, -16744448.0}, {1.0, 1000.1},
  };
  // Each scaling is checked for all five formats, each decoded into both float and double.
  for (const Scaling& s : scalings) {
    check_decode_matches_formula<std::uint8_t, float>(8, s, gen);
    check_decode_matches_formula<std::uint8_t, double>(8, s, gen);
    check_decode_matches_formula<std::int16_t, float>(16, s, gen);
    check_decode_matches_formula<std::int16_t, double>(16, s, gen);
    check_decode_matches_formula<std::int32_t, float>(32, s, gen);
    check_decode_matches_formula<std::int32_t, double>(32, s, gen);
    check_decode_matches_formula<float, float>(-32, s, gen);
    check_decode_matches_formula<float, double>(-32, s, gen);
    check_decode_matches_formula<double, float>(-64, s, gen);
    check_decode_matches_formula<double, double>(-64, s, gen);
  }
}

// --- writing --------------------------------------------------------------

struct EncodeCase {
  const char* name;
  std::int32_t bitpix;
  Scaling scaling;
  std::vector<double> values;
  std::vector<std::byte> stored;
};

TEST_P(PixelKernels, EncodeNearestIntegerSaturatingNanAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Worked examples for "I2": -2.5 rounds away from zero to -3 (0xFFFD), 2.5 to 3, 40000 saturates
  // to 0x7FFF, and NaN and -0.0 both write 0. With BSCALE 2 and BZERO 100, 107 gives (107 - 100) /
  // 2 = 3.5, which rounds to 4.
  const std::vector<EncodeCase> cases = {
      {"I1 rounds halves away from zero and saturates at 0 and 255", 8, {1.0, 0.0},
       {254.5, 255.5, 256.0, 1e9, -0.4, -0.5, -1.0, nan, 0.5, inf, -inf},
       bytes({255, 255, 255, 255, 0, 0, 0, 0, 1, 255, 0})},
      {"I2", 16, {1.0, 0.0},
       {-2.5, 2.5, 40000.0, -40000.0, 32767.4, -32768.6, nan, -0.0},
       bytes({0xFF, 0xFD, 0x00, 0x03, 0x7F, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0, 0, 0, 0})},
      {"I2 BSCALE 2 BZERO 100", 16, {2.0, 100.0}, {107.0, 106.0, 99.0},
       bytes({0x00, 0x04, 0x00, 0x03, 0xFF, 0xFF})},
      {"I4", 32, {1.0, 0.0}, {1e10, -1e10, 2147483646.5, -2.5, nan, inf},
       bytes({0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
              0xFF, 0xFD, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF})},
      {"I4 BZERO 2147483648", 32, {1.0, 2147483648.0}, {0.0, 4294967295.0},
       bytes({0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF})},
      {"R4", -32, {1.0, 0.0}, {1.5, -10.0}, bytes({0x3F, 0xC0, 0, 0, 0xC1, 0x20, 0, 0})},
      {"R4 scaled", -32, {4.0, -1.0}, {5.0}, bytes({0x3F, 0xC0, 0, 0})},
      {"R8", -64, {1.0, 0.0}, {3.141592653589793}, bytes({0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18})},
      {"R8 scaled", -64, {-0.5, 3.0}, {4.0}, bytes({0xC0, 0x00, 0, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Prefilled with 0xAA so any byte the writer skips shows up as a mismatch.
    std::vector<std::byte> from_double(c.stored.size(), std::byte{0xAA});
    fits::encode_pixels(c.bitpix, c.scaling, std::span<const double>(c.values), from_double);
    EXPECT_EQ(from_double, c.stored);
    // The inputs are converted to float; for BITPIX 32 and -64 the float-written bytes are not
    // compared, and pi, for one, changes when held as a float.
    std::vector<float> singles(c.values.begin(), c.values.end());
    std::vector<std::byte> from_float(c.stored.size(), std::byte{0xAA});
    fits::encode_pixels(c.bitpix, c.scaling, std::span<const float>(singles), from_float);
    if (c.bitpix != -64 && c.bitpix != 32) {
      EXPECT_EQ(from_float, c.stored);
    }
  }
}

// BITPIX 12 is not a format: every byte must keep its 0x55 fill.
TEST_P(PixelKernels, EncodeUnknownBitpixWritesNothing) {
  std::vector<std::byte> stored(8, std::byte{0x55});
  const std::vector<double> v{1.0, 2.0};
  fits::encode_pixels(12, {1.0, 0.0}, std::span<const double>(v), stored);
  EXPECT_EQ(stored, std::vector<std::byte>(8, std::byte{0x55}));
}

// Traced: 101 gives (101 - 100) / 2 = 0.5, which rounds to 1 and reads back as 102; 98.9 gives
// -0.55, which rounds to -1 and reads back as 98.
TEST_P(PixelKernels, EncodeWriteThenReadGivesTheNearestRepresentableValue) {
  // An I2 map with BSCALE 2 and BZERO 100: v comes back as 100 + 2n, n the
  // nearest integer to (v - 100) / 2.
  const Scaling s{2.0, 100.0};
  const std::vector<double> in{107.0, 106.0, 101.0, 99.0, 98.9};
  std::vector<std::byte> stored(in.size() * 2);
  fits::encode_pixels(16, s, std::span<const double>(in), stored);
  std::vector<double> back(in.size());
  fits::decode_pixels(16, s, stored, std::span<double>(back));
  EXPECT_EQ(back, (std::vector<double>{108.0, 106.0, 102.0, 98.0, 98.0}));
}

TEST_P(PixelKernels, EncodeFloatFormatsRoundTripExactly) {
  // Random 64-bit patterns cover subnormals, infinities and both signs; NaNs are dropped before
  // writing.
  std::mt19937 gen(7);
  std::uniform_int_distribution<std::uint64_t> d;
  std::vector<double> v;
  for (int i = 0; i < 2000; ++i) {
    const double x = std::bit_cast<double>(d(gen));
    if (!std::isnan(x)) v.push_back(x);
  }
  std::vector<std::byte> stored(v.size() * 8);
  fits::encode_pixels(-64, {1.0, 0.0}, std::span<const double>(v), stored);
  std::vector<double> back(v.size());
  fits::decode_pixels(-64, {1.0, 0.0}, stored, std::span<double>(back));
  for (std::size_t i = 0; i < v.size(); ++i)
    ASSERT_EQ(bits_of(back[i]), bits_of(v[i] == 0 ? 0.0 : v[i])) << i;  // -0 reads as +0
}

// Not parameterised by build. The source always starts at offset 3, the destination moves through
// offsets 0 to 16, and the lengths sit around 16 and 64.
TEST(PixelCopies, CopyPastCachesCopiesEveryByteAtEveryAlignment) {
  std::vector<std::byte> from(300), to(300);
  // Multiplying by the odd 7 gives 256 consecutive bytes distinct values, so a copy shifted by a
  // byte would not match.
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::byte>(i * 7 + 1);
  for (std::size_t at = 0; at < 17; ++at)
    for (std::size_t n : {0, 1, 15, 16, 17, 63, 64, 65, 130, 250}) {
      std::fill(to.begin(), to.end(), std::byte{0xEE});
      fits::copy_past_caches(std::span(from).subspan(3, n), std::span(to).subspan(at, n));
      // Every byte outside [at, at + n) must keep the 0xEE fill, so writing past either end fails;
      // the largest case, 16 + 250, stays inside the 300 bytes.
      for (std::size_t i = 0; i < to.size(); ++i) {
        const std::byte want = i >= at && i < at + n ? from[3 + i - at] : std::byte{0xEE};
        ASSERT_EQ(to[i], want) << "at " << at << " n " << n << " byte " << i;
      }
    }
}

// --- the builds against each other -----------------------------------------

// Values for the writers: every class (NaN, infinities, zeros of both
// signs, subnormals), halves and their neighbours, each format's limits and
// beyond, and plain random values.
std::vector<double> awkward_values(std::size_t n, std::mt19937_64& gen) {
  // 0.49999999999999994 is the largest double below 0.5, where careless rounding to nearest would
  // give 1.
  std::vector<double> v = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(), 0.49999999999999994, -0.49999999999999994};
  for (double limit : {0.0, 255.0, 32767.0, -32768.0, 2147483647.0, -2147483648.0})
    for (double d = -2.0; d <= 2.0; d += 0.5) {
      v.push_back(limit + d);
      v.push_back(std::nextafter(limit + d, 1e300));
      v.push_back(std::nextafter(limit + d, -1e300));
    }
  std::uniform_real_distribution<double> wide(-3e9, 3e9);
  std::uniform_real_distribution<double> narrow(-300.0, 300.0);
  // Random entries are added until n values exist, each of one of four kinds: raw bit patterns,
  // wide and narrow uniform values, and exact halves k + 0.5.
  while (v.size() < n) {
    switch (gen() % 4) {
      case 0: v.push_back(std::bit_cast<double>(gen())); break;
      case 1: v.push_back(wide(gen)); break;
      case 2: v.push_back(narrow(gen)); break;
      default: v.push_back(std::round(narrow(gen)) + 0.5); break;
    }
  }
  return v;
}

// What one build makes of the same inputs: every format and value type,
// through the out-of-place and in-place readers and both writers.
std::vector<std::byte> everything_converted(const std::vector<std::byte>& stored, const std::vector<double>& values,
                                            const std::vector<Scaling>& scalings) {
  // Outputs are appended as raw bytes in a fixed order, so two builds can be compared byte for
  // byte, NaN payloads included.
  std::vector<std::byte> out;
  const auto keep = [&out](const auto& v) {
    const auto* p = reinterpret_cast<const std::byte*>(v.data());
    out.insert(out.end(), p, p + v.size() * sizeof(v[0]));
  };
  const std::vector<float> singles(values.begin(), values.end());
  for (const Scaling& s : scalings)
    for (std::int32_t bitpix : {8, 16, 32, -32, -64}) {
      const std::size_t w = fits::stored_pixel_bytes(bitpix);
      // n comes from the widest format, so every BITPIX reads the same n pixels from the front of
      // the same buffer.
      const std::size_t n = stored.size() / 8;  // pixels of the widest format
      std::vector<float> f(n);
      std::vector<double> d(n);
      fits::decode_pixels(bitpix, s, std::span(stored).first(n * w), std::span<float>(f));
      fits::decode_pixels(bitpix, s, std::span(stored).first(n * w), std::span<double>(d));
      keep(f);
      keep(d);
      // In place, into double and (where the pixel fits) into float.
      std::vector<double> dv(n);
      // Every format fits in place in a double, since no stored pixel is wider than eight bytes.
      std::memcpy(reinterpret_cast<std::byte*>(dv.data()) + fits::in_place_stored_offset(bitpix, 8, n),
                  stored.data(), n * w);
      fits::decode_pixels_in_place(bitpix, s, std::span<double>(dv));
      keep(dv);
      // Float in-place decoding is only possible for formats up to four bytes wide.
      if (w <= 4) {
        std::vector<float> fv(n);
        std::memcpy(reinterpret_cast<std::byte*>(fv.data()) + fits::in_place_stored_offset(bitpix, 4, n),
                    stored.data(), n * w);
        fits::decode_pixels_in_place(bitpix, s, std::span<float>(fv));
        keep(fv);
      }
      if (s.bscale == 0.0) continue;  // the writers refuse it before the kernels
      // Output buffers are sized for this BITPIX at values.size() pixels.
      std::vector<std::byte> from_double(values.size() * w), from_float(values.size() * w);
      fits::encode_pixels(bitpix, s, std::span<const double>(values), from_double);
      fits::encode_pixels(bitpix, s, std::span<const float>(singles), from_float);
      keep(from_double);
      keep(from_float);
    }
  return out;
}

TEST(PixelKernelBuilds, EveryBuildGivesThePortableResultsBitForBit) {
  std::mt19937_64 gen(20261213);
  // The seed is fixed, so the bytes and values are the same on every run.
  std::vector<std::byte> stored(8 * 20011);  // an odd count: every vector loop has a tail
  for (auto& b : stored) b = static_cast<std::byte>(gen());  // every bit pattern, NaNs included
  const std::vector<double> values = awkward_values(20011, gen);
  const std::vector<Scaling> scalings = {{1.0, 0.0}, {1.0, -0.0},   {1.0, 32768.0}, {2.5, -100.25},
                                         {-3.0, 7.0}, {1e-30, 1e30}, {0.0, 5.0},     {1.0, 2147483648.0}};
  // The portable results are the reference, and selecting that build must succeed.
  ASSERT_TRUE(fits::use_pixel_kernels(Build::portable));
  const std::vector<std::byte> portable = everything_converted(stored, values, scalings);
  int builds = 0;
  // Each other build runs only when the processor allows it; builds counts how many were compared.
  for (Build b : {Build::ssse3, Build::avx2}) {
    if (!fits::use_pixel_kernels(b)) continue;
    ++builds;
    const std::vector<std::byte> got = everything_converted(stored, values, scalings);
    ASSERT_EQ(got.size(), portable.size());
    std::size_t differing = 0;
    // Differing bytes are counted rather than asserted one by one, so a mismatch gives one message
    // per build.
    for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] != portable[i];
    EXPECT_EQ(differing, 0u) << build_name(b) << " differs from the portable build";
  }
  // The selection is reset before the possible skip below, which ends the test.
  fits::reset_for_tests();
  // With only the portable build, nothing was compared, so the test reports a skip rather than a
  // pass.
  if (builds == 0) GTEST_SKIP() << "only the portable build runs here";
}

}  // namespace
