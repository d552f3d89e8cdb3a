// Work arrays.
#include "support/work_arrays.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include <malloc.h>

#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "tests/support/test_session.hpp"

namespace {

using support_testing::DialogueSession;

// DialogueSession supplies screen(), the captured terminal output checked below.
class WorkArrays : public DialogueSession {};

TEST_F(WorkArrays, AllocateUseAndRelease) {
  for (const char* code : {"  R4", "  R8", "  I4"}) {
    void* p = nullptr;
    // Action 1 allocates count elements of the size named by the code and action 0 frees the block
    // and sets the pointer to null.
    support::dynamic(p, 1000, code, 1);
    ASSERT_NE(p, nullptr);
    // The element size is the code's fourth character: "  R8" gives 1000 × 8 = 8000 bytes.
    const std::size_t bytes = 1000U * static_cast<std::size_t>(code[3] - '0');
    EXPECT_GE(::malloc_usable_size(p), bytes) << code;
    std::memset(p, 0x11, bytes);  // the whole block is ours (checked under the sanitizer)
    support::dynamic(p, 1000, code, 0);
    EXPECT_EQ(p, nullptr);
  }
}

TEST_F(WorkArrays, SizesAreSixtyFourBit) {
  // 750,000,001 four-byte elements are 3,000,000,004 bytes, beyond 32 bits:
  // the request must not wrap to a block of 4 bytes.
  constexpr std::int64_t count = 750'000'001;
  void* p = nullptr;
  try {
    // A refusal surfaces as StopRequested, so the test skips instead of failing.
    support::dynamic(p, count, "  R4", 1);
  } catch (const support::StopRequested&) {
    GTEST_SKIP() << "this machine cannot give 3 GB: " << screen();
  }
  ASSERT_NE(p, nullptr);
  EXPECT_GE(::malloc_usable_size(p), static_cast<std::size_t>(count) * 4U);
  static_cast<unsigned char*>(p)[count * 4 - 1] = 1;  // the last byte is ours
  support::dynamic(p, count, "  R4", 0);
  EXPECT_EQ(p, nullptr);
}

TEST_F(WorkArrays, BadRequestsAreFatal) {
  struct Case {
    std::int64_t count;
    const char* code;
  };
  // A bad code letter, a code too short, a negative count and a count whose byte total overflows
  // must each stop with status 1.
  for (const Case& c : {Case{10, "  RX"}, Case{10, "R"}, Case{-1, "  R4"},
                        Case{std::numeric_limits<std::int64_t>::max() / 2, "  R8"}}) {
    void* p = reinterpret_cast<void*>(1);
    try {
      support::dynamic(p, c.count, c.code, 1);
      ADD_FAILURE() << c.code << " " << c.count << " returned";
    } catch (const support::StopRequested& stop) {
      EXPECT_EQ(stop.status, 1);
    }
  }
  const std::string out = screen();
  // Both messages appear on the captured screen, one for the failed allocation and one for the
  // illegal code.
  EXPECT_NE(out.find(" FATAL ERROR:  DYNAMIC_C failed in DYNAMIC\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" FATAL ERROR:  ILLEGAL ELEMENT CODE \"  RX\" IN DYNAMIC\n"),
            std::string::npos);
}

}  // namespace
