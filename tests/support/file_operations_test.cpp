// The file operations of the units beyond reading and writing (exclusive
// create in a folder, copies between units, sync, rename, remove,
// permission bits) and the seam that every operation passes: the Nth call
// of any kind fails with a chosen errno, a failing write may land part of
// its bytes, and each kind can be slowed down.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/units.hpp"
#include "tests/support/test_session.hpp"
#include "tests/unprivileged.hpp"

namespace {

namespace fs = std::filesystem;
using support::AccessMode;
using support::FileOp;
using support::FileStatus;

class FileOperations : public support_testing::WorkingFolder {
 protected:
  static std::error_code open(int unit, const std::string& name, FileStatus status,
                              AccessMode access = AccessMode::read_write) {
    support::OpenRequest r;
    r.name = name;
    r.status = status;
    r.access = access;
    return support::open_unit(unit, r);
  }
  static std::span<const std::byte> bytes(const std::string& s) {
    return std::as_bytes(std::span(s.data(), s.size()));
  }
  // A text of n bytes that differs at every offset from a shifted copy.
  static std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return s;
  }
  static unsigned mode_of(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  }
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileOperations, FreshFileInAFolderNeverTouchesAnExistingName) {
  fs::create_directory("sub dir");
  make("sub dir/copy.tmp", "user's own file");
  make("sub dir/copy-1.tmp", "another");
  fs::create_symlink("nowhere", "sub dir/copy-2.tmp");  // a dangling link is a name too
  ASSERT_FALSE(support::open_fresh_in_folder(21, "sub dir", "copy", ".tmp"));
  EXPECT_EQ(support::unit_name(21), "sub dir/copy-3.tmp");
  ASSERT_FALSE(support::write_at(21, 0, bytes("new")));
  ASSERT_FALSE(support::open_fresh_in_folder(22, "sub dir/", "copy", ".tmp"));
  EXPECT_EQ(support::unit_name(22), "sub dir/copy-4.tmp");
  ASSERT_FALSE(support::open_fresh_in_folder(23, ".", "only"));
  EXPECT_EQ(support::unit_name(23), "only");
  support::close_all_units();
  EXPECT_EQ(contents("sub dir/copy.tmp"), "user's own file");
  EXPECT_EQ(contents("sub dir/copy-1.tmp"), "another");
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(contents("sub dir/copy-3.tmp"), "new");
  // A folder that does not exist is an error, not a clash.
  EXPECT_EQ(support::open_fresh_in_folder(21, "missing", "copy"),
            std::errc::no_such_file_or_directory);
  EXPECT_FALSE(support::is_connected(21));
}

TEST_F(FileOperations, FreshFileGetsTheRequestedPermissions) {
  ASSERT_FALSE(support::open_fresh_in_folder(21, "", "private", "", AccessMode::read_write, 0600));
  EXPECT_EQ(mode_of("private"), 0600u);
}

TEST_F(FileOperations, CopiesBetweenUnitsInChunks) {
  // More than one chunk, at offsets that are not multiples of anything.
  const std::string data = pattern((std::size_t{8} << 20) * 2 + 12345);
  make("source", "head" + data + "tail");
  make("dest", "0123456789");
  ASSERT_FALSE(open(21, "source", FileStatus::old, AccessMode::read_only));
  ASSERT_FALSE(open(22, "dest", FileStatus::old));
  ASSERT_FALSE(support::copy_between_units(21, 4, 22, 3, static_cast<std::int64_t>(data.size())));
  ASSERT_FALSE(support::copy_between_units(21, 0, 22, 0, 0));  // nothing to copy
  support::close_all_units();
  EXPECT_EQ(contents("dest"), "012" + data);
  EXPECT_EQ(contents("source"), "head" + data + "tail");

  // Within one file (two ranges that do not overlap) and a short source.
  make("one", "abcdef------");
  ASSERT_FALSE(open(23, "one", FileStatus::old));
  ASSERT_FALSE(support::copy_between_units(23, 0, 23, 6, 6));
  EXPECT_EQ(support::copy_between_units(23, 10, 23, 0, 5), std::errc::io_error);
  EXPECT_EQ(support::copy_between_units(21, 0, 23, 0, 1), std::errc::bad_file_descriptor);
  support::close_all_units();
  EXPECT_EQ(contents("one").substr(0, 12).substr(6), "abcdef");
}

TEST_F(FileOperations, RenameOverRemoveSyncAndPermissions) {
  make("input", "old");
  make("copy", "new");
  fs::permissions("input", fs::perms(0640));
  ASSERT_FALSE(open(11, "input", FileStatus::old, AccessMode::read_only));
  ASSERT_FALSE(open(21, "copy", FileStatus::old));
  ASSERT_FALSE(support::write_line(21, "pending"));  // sequential bytes, flushed by the sync
  ASSERT_FALSE(support::sync_unit(21));
  ASSERT_FALSE(support::copy_permissions(11, 21));
  ASSERT_FALSE(support::rename_file("copy", "input"));
  ASSERT_FALSE(support::sync_folder("."));
  EXPECT_EQ(support::unit_name(21), "input");
  EXPECT_EQ(support::unit_identity(21), support::file_identity("input"));
  EXPECT_EQ(contents("input"), "pending\n");
  EXPECT_EQ(mode_of("input"), 0640u);
  EXPECT_FALSE(fs::exists("copy"));

  EXPECT_EQ(support::remove_file("copy"), std::errc::no_such_file_or_directory);
  ASSERT_FALSE(support::remove_file("input"));
  EXPECT_EQ(folder_names(), std::vector<std::string>{});
  EXPECT_EQ(support::folder_of("a/b/c.fits"), "a/b");
  EXPECT_EQ(support::folder_of("c.fits"), ".");
  EXPECT_EQ(support::folder_of("/c.fits"), "/");
}

// A file may be replaced when its user may write both the file and its
// folder.  Checked as an unprivileged user: root may write anything.
TEST_F(FileOperations, MayReplaceNeedsTheFileAndItsFolderWritable) {
  make("mine", "x");
  fs::create_directory("locked");
  make("locked/open", "y");
  fs::permissions("mine", fs::perms(0644));
  fs::permissions("locked/open", fs::perms(0666));
  ASSERT_EQ(unprivileged::hand_over(dir_, true), "");
  fs::permissions("locked", fs::perms(0555));
  EXPECT_TRUE(unprivileged::run([]() -> std::string {
    std::string wrong;
    if (!support::may_replace("mine")) wrong += "a file of one's own in one's folder refused; ";
    if (!support::may_replace("./mine")) wrong += "the same named with its folder refused; ";
    if (support::may_replace("locked/open"))
      wrong += "a file that may be written, in a folder that may not, allowed; ";
    fs::permissions("mine", fs::perms(0444));
    if (support::may_replace("mine")) wrong += "a file that may only be read allowed; ";
    if (support::may_replace("missing")) wrong += "a missing file allowed; ";
    return wrong;
  }));
  fs::permissions("locked", fs::perms(0755));
}

// Every kind of operation fails at its Nth call with the errno chosen, and
// is counted on its own.
TEST_F(FileOperations, EveryKindFailsWithItsChosenError) {
  struct Case {
    FileOp op;
    int error;
    std::function<std::error_code()> call;
  };
  make("a", "abcdef");
  const std::vector<Case> cases = {
      {FileOp::open, EACCES, [] { return open(21, "a", FileStatus::old); }},
      {FileOp::read, EIO,
       [] {
         std::array<std::byte, 2> b{};
         return support::read_at(21, 0, b);
       }},
      {FileOp::write, EDQUOT, [] { return support::write_at(21, 0, bytes("xy")); }},
      {FileOp::extend, EFBIG,
       [] {
         std::int64_t size = 0;
         (void)support::unit_size(21, size);
         return support::extend_unit(21, size + 10);
       }},
      {FileOp::truncate, EPERM, [] { return support::truncate_unit(21, 6); }},
      {FileOp::sync, EIO, [] { return support::sync_unit(21); }},
      {FileOp::rename, EXDEV, [] { return support::rename_file("a", "b"); }},
      {FileOp::remove, EBUSY, [] { return support::remove_file("nothing"); }},
      {FileOp::permissions, EPERM, [] { return support::copy_permissions(21, 21); }},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(open(21, "a", FileStatus::old));
    support::inject_failure(c.op, 2, c.error);
    EXPECT_EQ(support::seam_calls(c.op), 0);
    const std::error_code first = c.call();
    EXPECT_EQ(c.call(), std::error_code(c.error, std::generic_category()))
        << static_cast<int>(c.op);
    EXPECT_EQ(support::seam_calls(c.op), 2);
    if (c.op != FileOp::remove) {
      EXPECT_FALSE(first) << static_cast<int>(c.op);
    }
    if (c.op == FileOp::rename) {
      ASSERT_FALSE(support::rename_file("b", "a"));
    }
    support::inject_failure(c.op, 0, 0);
  }
  EXPECT_EQ(contents("a").substr(0, 2), "xy");
  // Persistent: every call from the Nth on.
  support::inject_failure(FileOp::sync, 1, EIO, true);
  EXPECT_TRUE(support::sync_folder("."));
  EXPECT_TRUE(support::sync_folder("."));
}

// An extension that fails after part of the room was had (a disk filling
// up on the way) leaves the file at its old size and bytes.
TEST_F(FileOperations, AFailedExtensionIsUndone) {
  make("f", "0123456789");
  ASSERT_FALSE(open(21, "f", FileStatus::old));
  support::inject_failure(FileOp::extend, 1, ENOSPC, false, 5000);
  EXPECT_EQ(support::extend_unit(21, 2880 * 4), std::errc::no_space_on_device);
  std::int64_t size = 0;
  ASSERT_FALSE(support::unit_size(21, size));
  EXPECT_EQ(size, 10);
  support::close_all_units();
  EXPECT_EQ(contents("f"), "0123456789");
}

TEST_F(FileOperations, AFailingWriteCanLandPartOfItsBytes) {
  make("f", "..........");
  ASSERT_FALSE(open(21, "f", FileStatus::old));
  support::inject_write_failure(1, false, 3);
  EXPECT_EQ(support::write_at(21, 2, bytes("abcdef")), std::errc::no_space_on_device);
  EXPECT_EQ(contents("f"), "..abc.....");
  // Never the whole write: a partial failure of 3 bytes lands 2 of them.
  support::inject_failure(FileOp::write, 1, EIO, false, 100);
  EXPECT_EQ(support::write_at(21, 0, bytes("XYZ")), std::errc::io_error);
  EXPECT_EQ(contents("f"), "XYabc.....");
  // A copy lands part of its chunk the same way.
  make("g", "0123456789");
  ASSERT_FALSE(open(22, "g", FileStatus::old, AccessMode::read_only));
  support::inject_write_failure(1, false, 4);
  EXPECT_EQ(support::copy_between_units(22, 0, 21, 0, 10), std::errc::no_space_on_device);
  EXPECT_EQ(contents("f"), "0123c.....");
}

TEST_F(FileOperations, EachKindCanBeSlowedDown) {
  make("f", "0123456789");
  ASSERT_FALSE(open(21, "f", FileStatus::old));
  support::set_seam_delay(FileOp::write, std::chrono::milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(support::write_at(21, 0, bytes("a")));
  ASSERT_FALSE(support::write_at(21, 1, bytes("b")));
  std::array<std::byte, 2> b{};
  ASSERT_FALSE(support::read_at(21, 0, b));  // reads are not slowed
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  support::reset_seam();
  const auto again = std::chrono::steady_clock::now();
  ASSERT_FALSE(support::write_at(21, 0, bytes("a")));
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(30));
}

// The whole sequence of a save by copy: a working copy made exclusively
// beside the input, filled by a chunked copy, synced, given the input's
// permission bits and renamed over it.  Fault loops over every change (the
// classic write seam, partial writes too) and over each kind of operation
// on its own: every failure reaches the caller, the input is untouched and
// the copy is removed, until a run no longer reaches the fault.
class SaveByCopy : public FileOperations {
 protected:
  // Returns the first error; on error removes the copy as a caller would.
  std::error_code save(const std::string& data) {
    std::error_code ec = open(11, "input", FileStatus::old, AccessMode::read_only);
    if (ec) return ec;
    if ((ec = support::open_fresh_in_folder(21, ".", "input", ".copy"))) return ec;
    const std::string copy = support::unit_name(21);
    const auto steps = {
        std::function<std::error_code()>(
            [&] { return support::copy_between_units(11, 0, 21, 0, 4); }),
        std::function<std::error_code()>([&] { return support::write_at(21, 4, bytes(data)); }),
        std::function<std::error_code()>([&] { return support::truncate_unit(21, 4 + 6); }),
        std::function<std::error_code()>([&] { return support::sync_unit(21); }),
        std::function<std::error_code()>([&] { return support::copy_permissions(11, 21); }),
        std::function<std::error_code()>([&] { return support::rename_file(copy, "input"); }),
        std::function<std::error_code()>([&] { return support::sync_folder("."); }),
    };
    for (const auto& step : steps) {
      if ((ec = step())) break;
    }
    if (ec && support::unit_name(21) == copy) {
      // The removal itself may be the failing call; then try once more.
      if (support::close_unit(21, support::CloseMode::remove)) (void)support::remove_file(copy);
    }
    support::close_all_units();
    return ec;
  }

  void reset() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    make("input", "head-old-tail");
    fs::permissions("input", fs::perms(0604));
  }

  // One run with the fault armed by `arm`; false when the fault was not
  // reached (the save then succeeded).
  bool run(const std::function<void()>& arm, const std::function<int()>& calls, int n, int error) {
    reset();
    arm();
    const std::error_code ec = save("NEWNEW");
    const bool reached = calls() >= n;
    support::reset_seam();
    support::inject_write_failure(0);
    if (!reached) {
      EXPECT_FALSE(ec) << ec.message();
      EXPECT_EQ(contents("input"), "headNEWNEW");
      EXPECT_EQ(mode_of("input"), 0604u);
      EXPECT_EQ(folder_names(), std::vector<std::string>{"input"});
      return false;
    }
    EXPECT_EQ(ec, std::error_code(error, std::generic_category())) << "failure " << n;
    // The rename is the commit: once it is done the save stands.
    const std::string now = contents("input");
    EXPECT_TRUE(now == "head-old-tail" || now == "headNEWNEW") << n << ": " << now;
    EXPECT_EQ(folder_names(), std::vector<std::string>{"input"}) << "failure " << n;
    return true;
  }
};

TEST_F(SaveByCopy, FailAnyChangeAndTheInputStandsAlone) {
  for (std::size_t partial : {std::size_t{0}, std::size_t{2}}) {
    int n = 1;
    while (run([&] { support::inject_write_failure(n, false, partial); },
               [] { return support::write_seam_calls(); }, n, ENOSPC)) {
      ++n;
    }
    EXPECT_GE(n, 7) << "the loop ended early";
  }
}

TEST_F(SaveByCopy, FailEachKindOfOperation) {
  for (const FileOp op : {FileOp::open, FileOp::read, FileOp::write, FileOp::truncate, FileOp::sync,
                          FileOp::rename, FileOp::permissions}) {
    int n = 1;
    while (run([&] { support::inject_failure(op, n, EIO); },
               [&] { return support::seam_calls(op); }, n, EIO)) {
      ++n;
    }
    EXPECT_GE(n, 2) << "operation " << static_cast<int>(op) << " never reached";
  }
}

// A removal happens only after a failure: the copy's write fails, and then
// the Nth removal too.  The second try still leaves the folder clean.
TEST_F(SaveByCopy, AFailedRemovalIsTriedAgain) {
  for (int n = 1; n <= 2; ++n) {
    reset();
    support::inject_failure(FileOp::write, 1, ENOSPC, true);
    support::inject_failure(FileOp::remove, n, EBUSY);
    EXPECT_EQ(save("NEWNEW"), std::errc::no_space_on_device);
    EXPECT_EQ(support::seam_calls(FileOp::remove), n == 1 ? 2 : 1);
    support::reset_seam();
    EXPECT_EQ(contents("input"), "head-old-tail");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"input"}) << n;
  }
}

}  // namespace
