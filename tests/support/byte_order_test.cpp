// Host byte order and the reordering of data arrays.
#include "support/byte_order.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(ByteOrder, GetEndianKnowsThisHost) {
  // get_endian sets sys_endian to 'L' on a little-endian host and 'B' on a big-endian one.
  support::get_endian();
  EXPECT_EQ(support::sys_endian, std::endian::native == std::endian::little ? 'L' : 'B');
}

// ibmi2 swaps the two bytes of each 16-bit value, so 0x0102 becomes 0x0201 and 0x80FF becomes
// 0xFF80.
TEST(ByteOrder, IntegerSwaps) {
  const std::array<std::int16_t, 2> in2{0x0102, static_cast<std::int16_t>(0x80FF)};
  std::array<std::int16_t, 2> out2{};
  support::ibmi2(in2.data(), out2.data(), 2);
  EXPECT_EQ(out2[0], 0x0201);
  EXPECT_EQ(out2[1], static_cast<std::int16_t>(0xFF80));

  std::array<std::int32_t, 1> v4{0x01020304};
  // ibmi4 reverses the four bytes of each 32-bit value and works with input and output at the same
  // address.
  support::ibmi4(v4.data(), v4.data(), 1);  // in place
  EXPECT_EQ(v4[0], 0x04030201);
  support::ibmi4(v4.data(), v4.data(), 0);  // n of 0 does nothing
  EXPECT_EQ(v4[0], 0x04030201);
}

// routine takes the data, an element count and two flags. expected is the byte layout after one
// call.
struct ReorderCase {
  const char* routine_name;
  void (*routine)(void*, int, int, int) noexcept;
  int f1;
  int f2;
  Bytes in;
  Bytes expected;
};

std::string case_name(const ReorderCase& c) {
  return std::string(c.routine_name) + "_f1_" + std::to_string(c.f1) + "_f2_" +
         std::to_string(c.f2);
}

void PrintTo(const ReorderCase& c, std::ostream* os) { *os << case_name(c); }

class Reorder : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(Reorder, MovesBytesAndUndoesItself) {
  const ReorderCase& c = GetParam();
  Bytes data = c.in;
  // Elements are 4 bytes wide for ieee2unix and unix2ieee and 8 for the 64-bit routines, so the 8
  // bytes are two elements or one.
  const int width = c.routine == support::ieee2unix || c.routine == support::unix2ieee ? 4 : 8;
  c.routine(data.data(), static_cast<int>(data.size()) / width, c.f1, c.f2);
  EXPECT_EQ(data, c.expected);
  // A second call with the same flags must restore the input, so each reordering in the table
  // undoes itself.
  c.routine(data.data(), static_cast<int>(data.size()) / width, c.f1, c.f2);
  EXPECT_EQ(data, c.in);
}

// Two 32-bit words, or one 64-bit word, of the bytes 1 to 8.
const Bytes b1to8{1, 2, 3, 4, 5, 6, 7, 8};

// Routine and its name, for the table below.
#define ROUTINE(r) #r, support::r

// From the table: for ieee2unix, f1 alone swaps the bytes of each 16-bit pair, f2 alone swaps the
// two halves of each word, and both together reverse the word. unix2ieee makes these moves with f1
// and f2 the other way round. Flags 2 and 7 leave the data unchanged. The 64-bit routines reverse
// all 8 bytes when both flags are set.
INSTANTIATE_TEST_SUITE_P(
    Flags, Reorder,
    ::testing::Values(ReorderCase{ROUTINE(ieee2unix), 1, 0, b1to8, {2, 1, 4, 3, 6, 5, 8, 7}},
                      ReorderCase{ROUTINE(ieee2unix), 0, 1, b1to8, {3, 4, 1, 2, 7, 8, 5, 6}},
                      ReorderCase{ROUTINE(ieee2unix), 1, 1, b1to8, {4, 3, 2, 1, 8, 7, 6, 5}},
                      ReorderCase{ROUTINE(ieee2unix), 2, 7, b1to8, b1to8},
                      ReorderCase{ROUTINE(unix2ieee), 1, 0, b1to8, {3, 4, 1, 2, 7, 8, 5, 6}},
                      ReorderCase{ROUTINE(unix2ieee), 0, 1, b1to8, {2, 1, 4, 3, 6, 5, 8, 7}},
                      ReorderCase{ROUTINE(unix2ieee), 1, 1, b1to8, {4, 3, 2, 1, 8, 7, 6, 5}},
                      ReorderCase{ROUTINE(ieee2unix64), 1, 1, b1to8, {8, 7, 6, 5, 4, 3, 2, 1}},
                      ReorderCase{ROUTINE(ieee2unix64), 0, 1, b1to8, {7, 8, 5, 6, 3, 4, 1, 2}},
                      ReorderCase{ROUTINE(ieee2unix64), 1, 0, b1to8, {2, 1, 4, 3, 6, 5, 8, 7}},
                      ReorderCase{ROUTINE(unix2ieee64), 0, 1, b1to8, {2, 1, 4, 3, 6, 5, 8, 7}},
                      ReorderCase{ROUTINE(unix2ieee64), 1, 0, b1to8, {7, 8, 5, 6, 3, 4, 1, 2}},
                      ReorderCase{ROUTINE(unix2ieee64), 1, 1, b1to8, {8, 7, 6, 5, 4, 3, 2, 1}}),
    [](const ::testing::TestParamInfo<ReorderCase>& info) { return case_name(info.param); });
#undef ROUTINE

TEST(ByteOrder, ReverseEachWholeArrays) {
  // Width 3 is included, and each array holds five whole elements plus one extra byte.
  for (std::size_t width : {2U, 4U, 8U, 3U}) {
    std::vector<std::byte> data(width * 5 + 1);
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::byte>(k);
    support::reverse_each(data, width);
    // Byte b of element e must end up holding e*width+width-1-b. With width 4, element 0 goes from
    // 0,1,2,3 to 3,2,1,0.
    for (std::size_t e = 0; e < 5; ++e) {
      for (std::size_t b = 0; b < width; ++b) {
        EXPECT_EQ(data[e * width + b], static_cast<std::byte>(e * width + width - 1 - b))
            << "width " << width;
      }
    }
    // A trailing partial element is left alone.
    EXPECT_EQ(data.back(), static_cast<std::byte>(width * 5));
  }
}

// Reversing each 4 bytes of three floats must give the same 12 bytes as ieee2unix with both flags
// set.
TEST(ByteOrder, ReverseEachMatchesTheNamedRoutines) {
  std::vector<float> a{1.5F, -2.25F, 3e10F};
  std::vector<float> b = a;
  support::reverse_each(std::as_writable_bytes(std::span<float>(a)), 4);
  support::ieee2unix(b.data(), 3, 1, 1);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), 12), 0);
}

}  // namespace
