// fitstool where its dialogue log ("fort.7") and save file ("fort.49")
// cannot be kept: in a folder the user may not write (run as an ordinary
// user, since root may write anywhere) and with no room for any byte (a
// file size limit of 0).  One rule for both: each file's failure is said
// once, the test does its work as it would anywhere, and the status is
// that of the test itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

// An R4 image of 4 x 3 whose pixel (c, r) is 1000 r + c; `cut` leaves its
// data out after the first row.
std::string small_image(bool cut = false) {
  std::string bytes = ramp_image_file(4, 3);
  if (cut) bytes.resize(2880 + 16);
  return bytes;
}

struct LogCase {
  const char* name;
  std::vector<std::string> limits;  // options of run_limited
  int error;                        // what each write of the logs meets
  bool cut;                         // the image is cut short: test 1 itself fails
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

std::string said_once(const std::string& file, int error) {
  return " WARNING!  CANNOT WRITE " + file + ": " +
         std::error_code(error, std::generic_category()).message() + "\n Execution continues\n";
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class UnkeptLogs : public ::testing::TestWithParam<LogCase> {};

TEST_P(UnkeptLogs, AreSaidOnceAndLeaveTheStatusToTheTest) {
  E2E_REQUIRE("fitstool");
  E2E_REQUIRE("run_limited");
  const LogCase& c = GetParam();
  const std::string image = small_image(c.cut);
  const std::string input = "1\nt.fits\n2\n1 3\n";
  // The same test where the logs can be kept.
  const auto kept = run_fitstool({{"t.fits", image}}, input);
  const int status = c.cut ? 1 : 0;
  ASSERT_TRUE(kept.exited_with(status)) << kept.describe();

  e2e::RunOptions o;
  o.program = "run_limited";
  o.args = c.limits;
  o.args.push_back(e2e::program_path("fitstool"));
  o.files = {{"t.fits", image}};
  o.input = input;
  const auto r = e2e::run(o);
  std::error_code ec;
  std::filesystem::permissions(r.dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  EXPECT_TRUE(r.exited_with(status)) << r.describe();
  EXPECT_EQ(r.err, "");
  std::string out = r.out;
  for (const std::string file : {"fort.7", "fort.49"}) {
    const std::string warning = said_once(file, c.error);
    EXPECT_EQ(count_of(out, warning), 1u) << file << "\n" << out;
    if (const auto at = out.find(warning); at != std::string::npos) out.erase(at, warning.size());
  }
  EXPECT_FALSE(has(out, "fort.")) << out;
  // Nothing else differs: the same listing (or the same failure).
  EXPECT_EQ(out, kept.out);
  EXPECT_EQ(r.file("t.fits"), image);
  EXPECT_EQ(r.file("fort.7"), c.error == EACCES ? "<missing fort.7>" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnkeptLogs,
    ::testing::Values(
        LogCase{"read_only_folder", {"--read-only-folder", "--unprivileged"}, EACCES, false},
        LogCase{"no_room", {"--file-size=0"}, EFBIG, false},
        LogCase{"read_only_folder_and_a_file_cut_short",
                {"--read-only-folder", "--unprivileged"}, EACCES, true},
        LogCase{"no_room_and_a_file_cut_short", {"--file-size=0"}, EFBIG, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The run as an ordinary user really meets the folder's permissions.
TEST(UnkeptLogs, TheUnprivilegedRunMayNotWriteTheFolder) {
  E2E_REQUIRE("run_limited");
  e2e::RunOptions o;
  o.program = "run_limited";
  o.args = {"--read-only-folder", "--unprivileged", "/usr/bin/touch", "new.txt"};
  const auto r = e2e::run(o);
  std::error_code ec;
  std::filesystem::permissions(r.dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(has(r.err, "Permission denied")) << r.err;
  EXPECT_FALSE(r.files.count("new.txt"));
}

}  // namespace
