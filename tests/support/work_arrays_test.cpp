// Work arrays.
#include "support/work_arrays.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "tests/support/dialogue_session.hpp"

namespace {

using dialogue_testing::DialogueSession;

class WorkArrays : public DialogueSession {};

TEST_F(WorkArrays, AllocateUseAndRelease) {
  for (const char* code : {"  R4", "  R8", "  I4"}) {
    void* p = nullptr;
    support::dynamic(p, 1000, code, 1);
    ASSERT_NE(p, nullptr);
    const std::size_t bytes = 1000U * static_cast<std::size_t>(code[3] - '0');
    std::memset(p, 0x11, bytes);  // the whole block is ours (checked under the sanitizer)
    support::dynamic(p, 1000, code, 0);
    EXPECT_EQ(p, nullptr);
  }
}

TEST_F(WorkArrays, SizesAreSixtyFourBit) {
  // 3e9 bytes do not fit in 32 bits; the request must not wrap to a small block.
  void* p = nullptr;
  support::dynamic_c(p, std::int64_t{3} * 1000 * 1000 * 1000);
  if (p != nullptr) {
    static_cast<unsigned char*>(p)[2999999999LL] = 1;
    support::release_memory_c(p);
  }
  EXPECT_EQ(p, nullptr);
}

TEST_F(WorkArrays, BadRequestsAreFatal) {
  struct Case {
    std::int64_t count;
    const char* code;
  };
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
  EXPECT_NE(out.find(" FATAL ERROR:  DYNAMIC_C failed in DYNAMIC\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" FATAL ERROR:  ILLEGAL ELEMENT CODE \"  RX\" IN DYNAMIC\n"),
            std::string::npos);
}

}  // namespace
