// Views of a file's bytes in place: a file cut short by another program
// while it is seen gives zeros and an error, never the end of the program;
// a SIGBUS that is not the guard's still ends the program.
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/units.hpp"
#include "tests/support/test_session.hpp"

namespace {

constexpr int unit = 12;
constexpr std::size_t page = 4096;

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

class MappedViews : public support_testing::WorkingFolder {
 protected:
  void make(const std::string& name, const std::string& bytes) {
    support::OpenRequest r;
    r.name = name;
    r.status = support::FileStatus::replace;
    ASSERT_FALSE(support::open_unit(unit, r));
    ASSERT_FALSE(support::write_at(unit, 0, std::as_bytes(std::span(bytes.data(), bytes.size()))));
  }
  static std::string view(std::int64_t offset, std::size_t n, std::error_code& ec) {
    std::string seen;
    ec = support::view_at(unit, offset, n, [&](std::span<const std::byte> b) {
      seen.assign(reinterpret_cast<const char*>(b.data()), b.size());
    });
    return seen;
  }
};

TEST_F(MappedViews, AFileCutShortWhileSeenGivesZerosAndAnError) {
  const std::string bytes = pattern(16 * page);
  make("cut", bytes);
  std::error_code ec;
  ASSERT_EQ(view(0, bytes.size(), ec), bytes);  // the file is mapped now
  ASSERT_FALSE(ec);

  // Another program cuts the file to two and a half pages while it is seen.
  const std::size_t kept = 2 * page + page / 2;
  std::string seen;
  ec = support::view_at(unit, 0, bytes.size(), [&](std::span<const std::byte> b) {
    const int other = ::open("cut", O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::ftruncate(other, static_cast<off_t>(kept)), 0);
    ::close(other);
    seen.assign(reinterpret_cast<const char*>(b.data()), b.size());
  });
  EXPECT_EQ(ec, std::errc::io_error);
  ASSERT_EQ(seen.size(), bytes.size());
  EXPECT_EQ(seen.substr(0, kept), bytes.substr(0, kept));
  EXPECT_EQ(seen.substr(kept), std::string(bytes.size() - kept, '\0'));

  // What is left is seen again; what is gone is not offered.
  EXPECT_EQ(view(0, kept, ec), bytes.substr(0, kept));
  EXPECT_FALSE(ec);
  EXPECT_EQ(view(0, kept + 1, ec), "");
  EXPECT_EQ(ec, std::errc::io_error);
  // Reads tell the same.
  std::string buffer(kept + 1, '#');
  EXPECT_EQ(support::read_at(unit, 0, std::as_writable_bytes(std::span(buffer))), std::errc::io_error);
}

TEST_F(MappedViews, WritesAndGrowthAreSeenAtOnce) {
  make("grow", pattern(3 * page));
  std::error_code ec;
  (void)view(0, page, ec);
  ASSERT_FALSE(ec);
  const std::string more = pattern(5 * page).substr(1);
  ASSERT_FALSE(support::write_at(unit, 2 * page, std::as_bytes(std::span(more.data(), more.size()))));
  EXPECT_EQ(view(2 * page, more.size(), ec), more);
  EXPECT_FALSE(ec);
}

TEST_F(MappedViews, ViewsStandAsideWhileTestsWatchReads) {
  make("watched", pattern(page));
  std::error_code ec;
  support::inject_failure(support::FileOp::read, 1, EIO);
  EXPECT_EQ(view(0, 10, ec), "");
  EXPECT_EQ(ec, std::errc::operation_not_supported);
  EXPECT_EQ(support::seam_calls(support::FileOp::read), 0);
  support::reset_seam();
  support::allow_views(false);
  EXPECT_EQ(view(0, 10, ec), "");
  EXPECT_EQ(ec, std::errc::operation_not_supported);
  support::reset_seam();
  EXPECT_EQ(view(0, 10, ec), pattern(10));
  EXPECT_FALSE(ec);
}

// A SIGBUS that no view caused ends the program as it would without the
// guard (under a sanitizer, its own handler ends it).
bool ended_by_the_fault(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

TEST_F(MappedViews, OtherBusErrorsStillEndTheProgram) {
  make("guarded", pattern(page));
  std::error_code ec;
  (void)view(0, 10, ec);
  ASSERT_FALSE(ec);  // the guard stands now
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A mapping of the program's own, beyond its file's end.
        const int fd = ::open("other", O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, page) != 0) std::_Exit(0);
        auto* p = static_cast<volatile char*>(::mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, fd, 0));
        if (p == MAP_FAILED) std::_Exit(0);
        (void)p[page + 1];
        std::_Exit(0);
      },
      ended_by_the_fault, "");
  EXPECT_EXIT(
      {
        ::raise(SIGBUS);
        std::_Exit(0);
      },
      ended_by_the_fault, "");
}

}  // namespace
