/*
 * Exercises numbered units, which connect to files through open_unit or through a first write, and
 * carry text lines and blocks, framed sequential records, fixed-length direct records and byte
 * access at 64-bit offsets. The make and contents helpers come from the WorkingFolder fixture and
 * write and read files by name. Unit state persists inside support from one call to the next, so
 * tests close their units or call close_all_units. Several tests use inject_write_failure and
 * write_seam_calls to make the nth call that changes file bytes fail, once or for good, and check
 * that the error reaches some caller.
 */
#include "support/units.hpp"

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/terminal.hpp"
#include "tests/support/test_session.hpp"

namespace {

namespace fs = std::filesystem;
using support::AccessMode;
using support::CloseMode;
using support::FileStatus;
using support::OpenRequest;

// Adds two helpers to the fixture: open builds an OpenRequest with read-write access and record
// length 0 by default, and bytes views a string as bytes for the record and positioned writes.
class Units : public support_testing::WorkingFolder {
 protected:
  // The error from open_unit is returned unchanged, and an empty code means the unit is connected,
  // hence the ASSERT_FALSE calls.
  static std::error_code open(int unit, const std::string& name, FileStatus status,
                              AccessMode access = AccessMode::read_write, int reclen = 0) {
    OpenRequest r;
    r.name = name;
    r.status = status;
    r.access = access;
    r.record_length = reclen;
    return support::open_unit(unit, r);
  }
  // The span views s without copying, so the string must outlive every use of the result.
  static std::span<const std::byte> bytes(const std::string& s) {
    return std::as_bytes(std::span(s.data(), s.size()));
  }
};

// An unopened unit is connected to fort.N by its first write; trailing blanks in a line are kept,
// and an empty line still writes its line end, giving "first  \n\n".
TEST_F(Units, UnnamedUnitWrittenConnectsFortN) {
  EXPECT_EQ(support::default_unit_name(7), "fort.7");
  ASSERT_FALSE(support::is_connected(33));
  ASSERT_FALSE(support::write_line(33, "first  "));
  ASSERT_FALSE(support::write_line(33, ""));
  EXPECT_TRUE(support::is_connected(33));
  EXPECT_EQ(support::unit_name(33), "fort.33");
  // Closing disconnects the unit, so the next write to 33 connects it again from the start.
  ASSERT_FALSE(support::close_unit(33));
  EXPECT_FALSE(support::is_connected(33));
  EXPECT_EQ(contents("fort.33"), "first  \n\n");
  // A later write starts the file afresh, as the old run-time library did.
  ASSERT_FALSE(support::write_line(33, "again"));
  ASSERT_FALSE(support::close_unit(33));
  // Only "again\n" remains, because the second connection emptied what the first one wrote.
  EXPECT_EQ(contents("fort.33"), "again\n");
}

TEST_F(Units, ReadingAnUnnamedUnitNeverCreatesAFile) {
  std::error_code ec;
  // Reading an unconnected unit looks for fort.34 and reports no_such_file_or_directory instead of
  // creating the file.
  EXPECT_FALSE(support::read_line(34, &ec).has_value());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists("fort.34"));
  // Once fort.34 exists the same unit reads it, so the failed read left the unit free to connect.
  make("fort.34", "x\n");
  EXPECT_EQ(support::read_line(34, &ec), "x");
  EXPECT_FALSE(ec);
}

TEST_F(Units, FileStatusRules) {
  make("there", "old\n");
  // Status old needs the file to exist and fresh needs it to be absent; a refusal leaves the unit
  // unconnected and the file unchanged.
  EXPECT_EQ(open(40, "missing", FileStatus::old), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(support::is_connected(40));
  EXPECT_FALSE(fs::exists("missing"));
  EXPECT_EQ(open(40, "there", FileStatus::fresh), std::errc::file_exists);
  EXPECT_EQ(contents("there"), "old\n");

  // unknown opens an existing file at its start without changing it, and creates one that is
  // missing.
  ASSERT_FALSE(open(40, "there", FileStatus::unknown));
  EXPECT_EQ(support::read_line(40), "old");
  ASSERT_FALSE(open(41, "new", FileStatus::unknown));
  EXPECT_TRUE(fs::exists("new"));
  ASSERT_FALSE(open(42, "brand", FileStatus::fresh));
  EXPECT_TRUE(fs::exists("brand"));
  // replace empties an existing file, here from four bytes and next from one.
  ASSERT_FALSE(open(43, "there", FileStatus::replace));
  EXPECT_EQ(contents("there"), "");
  make("one byte", "x");
  ASSERT_FALSE(open(43, "one byte", FileStatus::replace));
  EXPECT_EQ(contents("one byte"), "");

  fs::create_directory("folder");
  // A folder is refused with is_a_directory even for read-only access.
  EXPECT_EQ(open(44, "folder", FileStatus::old, AccessMode::read_only), std::errc::is_a_directory);
  EXPECT_FALSE(support::is_connected(44));
}

// A unit of records (every FITS file) is read at positions: a pipe or a
// device is refused before it is opened, whatever the status and access
// (opening a FIFO to read would wait for a writer); a text unit may still
// be one, and a folder is refused as ever.
TEST_F(Units, AUnitOfRecordsMustBeARegularFile) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_directory("folder");
  // 2880 bytes, the record length the requests below use.
  make("plain", std::string(2880, ' '));
  for (const FileStatus status : {FileStatus::old, FileStatus::unknown, FileStatus::replace}) {
    // Read-write first: should the check be missing, the test fails there
    // instead of waiting in the opening of the FIFO to read.
    for (const AccessMode access : {AccessMode::read_write, AccessMode::read_only}) {
      for (const char* name : {"pipe", "/dev/null"}) {
        // Record length 2880 makes this a unit of records; /dev/null is a device, so it is refused
        // with the same error as the pipe.
        support::OpenRequest request{name, status, access, 2880};
        ASSERT_EQ(support::open_unit(45, request), support::not_a_regular_file()) << name;
        EXPECT_FALSE(support::is_connected(45));
      }
      support::OpenRequest folder{"folder", status, access, 2880};
      EXPECT_EQ(support::open_unit(45, folder), std::errc::is_a_directory);
    }
  }
  // The error code from not_a_regular_file carries this fixed message.
  EXPECT_EQ(support::not_a_regular_file().message(), "Not a regular file");
  support::OpenRequest plain{"plain", FileStatus::old, AccessMode::read_only, 2880};
  ASSERT_FALSE(support::open_unit(45, plain));
  // With record length 0 the same FIFO is accepted, since only units of records must be regular
  // files.
  support::OpenRequest text{"pipe", FileStatus::old, AccessMode::read_write, 0};
  EXPECT_FALSE(support::open_unit(46, text));
}

TEST_F(Units, BadUnitsAndModes) {
  // -1 and 100 are outside the accepted units and 5 and 6 belong to the terminal, so each open
  // fails; only a non-empty error is checked.
  for (int unit : {-1, 100, 5, 6}) {
    EXPECT_TRUE(open(unit, "x", FileStatus::unknown)) << unit;
  }
  EXPECT_TRUE(support::write_line(100, "x"));
  EXPECT_TRUE(support::write_line(-3, "x"));
  std::byte b[1]{};
  // Positioned access does not fall back to fort.N for an unconnected unit: it reports
  // bad_file_descriptor.
  EXPECT_EQ(support::read_at(50, 0, b), std::errc::bad_file_descriptor);
  EXPECT_EQ(support::write_at(50, 0, b), std::errc::bad_file_descriptor);
  make("ro", "abc");
  // A read-only unit refuses every kind of write, and the file keeps its three bytes afterwards.
  ASSERT_FALSE(open(50, "ro", FileStatus::old, AccessMode::read_only));
  EXPECT_TRUE(support::write_at(50, 0, b));
  EXPECT_TRUE(support::write_line(50, "x"));
  EXPECT_TRUE(support::extend_unit(50, 100));
  EXPECT_TRUE(support::truncate_unit(50, 0));
  EXPECT_EQ(contents("ro"), "abc");
  EXPECT_FALSE(support::close_unit(99));  // not connected: nothing to do
}

TEST_F(Units, NamesLoseTrailingBlanks) {
  // Trailing blanks are stripped before the name is used, both for the unit's name and for the
  // file created.
  ASSERT_FALSE(open(12, "name.fits      ", FileStatus::fresh));
  EXPECT_EQ(support::unit_name(12), "name.fits");
  EXPECT_TRUE(fs::exists("name.fits"));
  // A name from a text area filled with NULs after the answer.
  ASSERT_FALSE(open(13, std::string("nul.fits\0 \0\0", 12), FileStatus::fresh));
  EXPECT_EQ(support::unit_name(13), "nul.fits");
  EXPECT_TRUE(fs::exists("nul.fits"));
}

TEST_F(Units, ReopeningAConnectedUnitClosesTheOldFile) {
  // Opening a connected unit again closes its old file first, which flushes the pending line into
  // a, then connects b.
  ASSERT_FALSE(open(20, "a", FileStatus::replace));
  ASSERT_FALSE(support::write_line(20, "kept"));
  ASSERT_FALSE(open(20, "b", FileStatus::replace));
  EXPECT_EQ(contents("a"), "kept\n");
  EXPECT_EQ(support::unit_name(20), "b");
}

TEST_F(Units, CloseKeepsOrRemoves) {
  ASSERT_FALSE(open(21, "gone", FileStatus::replace));
  ASSERT_FALSE(support::write_line(21, "x"));
  // CloseMode::remove deletes the file as the unit closes.
  ASSERT_FALSE(support::close_unit(21, CloseMode::remove));
  EXPECT_FALSE(fs::exists("gone"));
  // A file someone else removed first: what was asked is done, no error.
  ASSERT_FALSE(open(21, "taken", FileStatus::replace));
  fs::remove("taken");
  EXPECT_FALSE(support::close_unit(21, CloseMode::remove));

  ASSERT_FALSE(open(22, "marked", FileStatus::replace));
  ASSERT_FALSE(open(23, "plain", FileStatus::replace));
  ASSERT_FALSE(support::write_line(23, "flushed at the end"));
  // The removal is deferred to the unit's close; close_all_units performs it here, and also
  // flushes and disconnects unit 23.
  support::mark_delete_on_close(22);
  support::close_all_units();
  EXPECT_FALSE(fs::exists("marked"));
  EXPECT_EQ(contents("plain"), "flushed at the end\n");
  EXPECT_FALSE(support::is_connected(22));
  EXPECT_FALSE(support::is_connected(23));
}

TEST_F(Units, TextLinesRoundTripAndLastLineWithoutEnd) {
  // The reader drops a \r before \n, keeps trailing blanks and still returns a last line that has
  // no \n.
  make("in", "one\r\n\ntwo  \nlast");
  ASSERT_FALSE(open(24, "in", FileStatus::old, AccessMode::read_only));
  EXPECT_EQ(support::read_line(24), "one");
  EXPECT_EQ(support::read_line(24), "");
  EXPECT_EQ(support::read_line(24), "two  ");
  EXPECT_EQ(support::read_line(24), "last");
  // ec starts as an error so that the check shows read_line clears it at end of file.
  std::error_code ec = std::make_error_code(std::errc::io_error);
  EXPECT_FALSE(support::read_line(24, &ec).has_value());
  EXPECT_FALSE(ec);  // end of file is not an error
  // Reading past the end again gives nothing, and rewind_unit returns to the first line.
  EXPECT_FALSE(support::read_line(24).has_value());
  ASSERT_FALSE(support::rewind_unit(24));
  EXPECT_EQ(support::read_line(24), "one");
}

TEST_F(Units, ReadingFlushesPendingWritesAndLongLines) {
  ASSERT_FALSE(open(25, "f", FileStatus::replace));
  // A 200000-byte line checks that read_line has no fixed line limit.
  const std::string long_line(200000, 'x');
  ASSERT_FALSE(support::write_line(25, "a"));
  ASSERT_FALSE(support::write_line(25, long_line));
  for (int i = 0; i < 10000; ++i) ASSERT_FALSE(support::write_line(25, std::to_string(i)));
  // Rewinding straight after the writes checks that pending output reaches the file before reading
  // starts.
  ASSERT_FALSE(support::rewind_unit(25));
  EXPECT_EQ(support::read_line(25), "a");
  EXPECT_EQ(support::read_line(25), long_line);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(support::read_line(25), std::to_string(i));
  EXPECT_FALSE(support::read_line(25).has_value());
}

TEST_F(Units, SequentialWriteEndsTheFile) {
  make("f", "line1\nline2\nline3\n");
  ASSERT_FALSE(open(26, "f", FileStatus::unknown));
  EXPECT_EQ(support::read_line(26), "line1");
  // A write after reading in the middle of the file ends the file after the written line, so line2
  // and line3 are gone.
  ASSERT_FALSE(support::write_line(26, "X"));
  ASSERT_FALSE(support::close_unit(26));
  EXPECT_EQ(contents("f"), "line1\nX\n");
  // Down to the last byte: one byte more after the write goes too.
  make("g", "line1\nXY\n");
  ASSERT_FALSE(open(26, "g", FileStatus::unknown));
  EXPECT_EQ(support::read_line(26), "line1");
  ASSERT_FALSE(support::write_line(26, "X"));
  ASSERT_FALSE(support::close_unit(26));
  // "X\n" is 2 bytes where "XY\n" was 3, so the file ends one byte earlier than before.
  EXPECT_EQ(contents("g"), "line1\nX\n");
}

TEST_F(Units, FramedRecords) {
  // An empty name with replace connects to fort.79, as an unnamed unit would.
  ASSERT_FALSE(open(79, "", FileStatus::replace));
  EXPECT_EQ(support::unit_name(79), "fort.79");
  const std::string a = "abc";
  // Each record is framed by its length in four bytes, both before and after the data.
  ASSERT_FALSE(support::write_record(79, bytes(a)));
  ASSERT_FALSE(support::write_record(79, {}));
  std::string big(70000, '\x5a');
  ASSERT_FALSE(support::write_record(79, bytes(big)));
  ASSERT_FALSE(support::flush_unit(79));
  const std::string file = contents("fort.79");
  // "abc" takes 4+3+4 = 11 bytes and the empty record 4+0+4 = 8, so the big record starts at
  // offset 19.
  EXPECT_EQ(file.substr(0, 19), std::string("\0\0\0\3abc\0\0\0\3\0\0\0\0\0\0\0\0", 19));
  EXPECT_EQ(file.substr(19, 4), std::string("\0\1\x11\x70", 4));  // 70000 big-endian
  // The big record adds its two 4-byte frames to its 70000 bytes.
  EXPECT_EQ(file.size(), 19u + 8u + 70000u);

  ASSERT_FALSE(support::rewind_unit(79));
  auto r = support::read_record(79);
  ASSERT_TRUE(r);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->data()), r->size()), "abc");
  r = support::read_record(79);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  r = support::read_record(79);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 70000u);
  std::error_code ec;
  // After the last record there is no record and no error.
  EXPECT_FALSE(support::read_record(79, &ec));
  EXPECT_FALSE(ec);
}

TEST_F(Units, MalformedFramesAreErrorsNotCrashes) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"tail differs", std::string("\0\0\0\2ab\0\0\0\3", 10)},
      {"cut short", std::string("\0\0\0\5ab", 6)},
      {"huge length", std::string("\x7f\xff\xff\xff" "abcd", 8)},
      {"partial header", std::string("\0\0", 2)},
  };
  for (const auto& c : cases) {
    make("bad", c.bytes);
    // Unit 30 is opened again in each round, which closes the previous file first.
    ASSERT_FALSE(open(30, "bad", FileStatus::old, AccessMode::read_only));
    std::error_code ec;
    // Each case named in what must give bad_message and no record, instead of a crash.
    EXPECT_FALSE(support::read_record(30, &ec)) << c.what;
    EXPECT_EQ(ec, std::errc::bad_message) << c.what;
  }
}

TEST_F(Units, DirectRecords) {
  // With record length 4, record n starts at byte 4(n-1); writing record 3 first leaves the bytes
  // before it as zeros, and "A" is padded to four bytes, making 12 in all.
  ASSERT_FALSE(open(99, "msgs", FileStatus::replace, AccessMode::read_write, 4));
  const std::string rec3 = "CCCC", rec1 = "A";
  ASSERT_FALSE(support::write_direct(99, 3, bytes(rec3)));
  ASSERT_FALSE(support::write_direct(99, 1, bytes(rec1)));  // completed with zeros
  EXPECT_EQ(contents("msgs"), std::string("A\0\0\0\0\0\0\0CCCC", 12));
  std::byte out[4];
  ASSERT_FALSE(support::read_direct(99, 3, out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 4), "CCCC");
  // Record 4 lies past the 12-byte end, an io_error; records are numbered from 1, so 0 is
  // invalid_argument.
  EXPECT_EQ(support::read_direct(99, 4, out), std::errc::io_error);
  EXPECT_EQ(support::read_direct(99, 0, out), std::errc::invalid_argument);
  const std::string too_long = "12345";
  // A record longer than the record length is refused, as is any direct write to a unit opened
  // without one.
  EXPECT_EQ(support::write_direct(99, 1, bytes(too_long)), std::errc::invalid_argument);
  ASSERT_FALSE(open(98, "norec", FileStatus::replace));
  EXPECT_EQ(support::write_direct(98, 1, bytes(rec1)), std::errc::invalid_argument);
}

TEST_F(Units, PositionedBytesWith64BitOffsets) {
  ASSERT_FALSE(open(11, "big.fits", FileStatus::fresh));
  const std::int64_t far = (std::int64_t{5} << 30) + 7;  // beyond 32 bits
  const std::string x = "xyz";
  // far is 5·2^30+7 = 5368709127; writing there leaves a hole before it, and the size becomes
  // far+3.
  ASSERT_FALSE(support::write_at(11, far, bytes(x)));
  std::int64_t size = 0;
  ASSERT_FALSE(support::unit_size(11, size));
  EXPECT_EQ(size, far + 3);
  std::byte out[3];
  ASSERT_FALSE(support::read_at(11, far, out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 3), "xyz");
  // Reading 3 bytes from far+1 runs one byte past the end, which is an io_error rather than a
  // short read.
  EXPECT_EQ(support::read_at(11, far + 1, out), std::errc::io_error);
  EXPECT_EQ(support::read_at(11, -1, out), std::errc::invalid_argument);
  // truncate_unit cuts the file to exactly 10 bytes.
  ASSERT_FALSE(support::truncate_unit(11, 10));
  ASSERT_FALSE(support::unit_size(11, size));
  EXPECT_EQ(size, 10);
}

TEST_F(Units, ExtendGivesZerosOrLeavesTheFileAsItWas) {
  ASSERT_FALSE(open(12, "f", FileStatus::fresh));
  const std::string head = "HEAD";
  ASSERT_FALSE(support::write_at(12, 0, bytes(head)));
  ASSERT_FALSE(support::extend_unit(12, 2880));
  // The file grows with zero bytes: 2880 less the 4 bytes of HEAD gives 2876 zeros.
  EXPECT_EQ(contents("f"), head + std::string(2876, '\0'));
  ASSERT_FALSE(support::extend_unit(12, 100));  // never shrinks
  EXPECT_EQ(fs::file_size("f"), 2880u);

  // The next byte-changing call fails with no_space_on_device, and the size stays at 2880, so a
  // failed extend leaves no partly grown file.
  support::inject_write_failure(1);
  EXPECT_EQ(support::extend_unit(12, 5760), std::errc::no_space_on_device);
  EXPECT_EQ(fs::file_size("f"), 2880u);
  EXPECT_FALSE(support::extend_unit(12, 5760));  // the failure was transient
  EXPECT_EQ(fs::file_size("f"), 5760u);
}

TEST_F(Units, WriteSeamCountsAndFailsTheNthCall) {
  ASSERT_FALSE(open(13, "f", FileStatus::fresh));
  const std::string d = "data";
  // An argument of 0 turns faults off, but write_seam_calls still counts each call that changes
  // file bytes from this point.
  support::inject_write_failure(0);
  ASSERT_FALSE(support::write_at(13, 0, bytes(d)));     // 1
  ASSERT_FALSE(support::extend_unit(13, 100));          // 2
  ASSERT_FALSE(support::truncate_unit(13, 50));         // 3
  // An empty direct write is refused before it reaches the counter, so the count stays at 3.
  EXPECT_EQ(support::write_direct(13, 1, {}), std::errc::invalid_argument);  // refused first
  EXPECT_EQ(support::write_seam_calls(), 3);

  // Transient: only the third call fails.
  support::inject_write_failure(3);
  // The count restarts with each inject_write_failure call: these are calls 1, 2 and 3.
  EXPECT_FALSE(support::write_at(13, 0, bytes(d)));
  EXPECT_FALSE(support::write_at(13, 4, bytes(d)));
  EXPECT_EQ(support::write_at(13, 8, bytes(d)), std::errc::no_space_on_device);
  EXPECT_FALSE(support::write_at(13, 8, bytes(d)));
  // Persistent: the second call and every later one fail.
  support::inject_write_failure(2, true);
  EXPECT_FALSE(support::write_at(13, 0, bytes(d)));
  EXPECT_TRUE(support::write_at(13, 0, bytes(d)));
  EXPECT_TRUE(support::truncate_unit(13, 0));
  // The refused truncate left the size set earlier, 50 bytes.
  EXPECT_EQ(fs::file_size("f"), 50u);
  // Zero clears the persistent fault.
  support::inject_write_failure(0);
  EXPECT_FALSE(support::truncate_unit(13, 0));
}

TEST_F(Units, FailedTextFlushIsReportedAndNothingIsLost) {
  ASSERT_FALSE(open(14, "log", FileStatus::replace));
  ASSERT_FALSE(support::write_line(14, "one"));
  support::inject_write_failure(1);
  // A failed flush keeps the buffered line: nothing reaches the file, and the later close writes
  // both lines in order.
  EXPECT_EQ(support::flush_unit(14), std::errc::no_space_on_device);
  EXPECT_EQ(contents("log"), "");
  ASSERT_FALSE(support::write_line(14, "two"));
  ASSERT_FALSE(support::close_unit(14));  // the transient failure has passed
  EXPECT_EQ(contents("log"), "one\ntwo\n");

  ASSERT_FALSE(open(14, "log2", FileStatus::replace));
  ASSERT_FALSE(support::write_line(14, "lost"));
  support::inject_write_failure(1, true);
  // Under a persistent fault, close reports the error yet still disconnects the unit.
  EXPECT_EQ(support::close_unit(14), std::errc::no_space_on_device);
  EXPECT_FALSE(support::is_connected(14));
}

// Fault loop: fail the 1st, 2nd, ... change of file bytes in a sequence
// that uses every kind of write; each failure must reach the caller of some
// operation, and nothing may crash.  Ends when a run no longer reaches the
// fault.
TEST_F(Units, EveryInjectedFailureIsReported) {
  const std::string rec = "record";
  for (int n = 1; n < 100; ++n) {
    make("existing", "old contents\n");
    // Fault n hits the nth byte-changing call in the sequence below; note keeps only the first
    // error reported.
    support::inject_write_failure(n);
    std::error_code first;
    const auto note = [&](std::error_code ec) {
      if (ec && !first) first = ec;
    };
    note(open(60, "existing", FileStatus::replace));
    note(support::write_line(60, "a line"));
    note(support::flush_unit(60));
    note(open(61, "records", FileStatus::replace));
    note(support::write_record(61, bytes(rec)));
    note(open(62, "direct", FileStatus::replace, AccessMode::read_write, 8));
    note(support::write_direct(62, 2, bytes(rec)));
    note(open(63, "raw", FileStatus::replace));
    note(support::write_at(63, 0, bytes(rec)));
    note(support::extend_unit(63, 4096));
    note(support::truncate_unit(63, 100));
    for (int unit : {60, 61, 62, 63}) note(support::close_unit(unit));
    // Read before inject_write_failure(0), which restarts the count.
    const int calls = support::write_seam_calls();
    support::inject_write_failure(0);
    // Closing every unit with faults off leaves nothing open for the next round.
    support::close_all_units();
    // Fewer calls than n means that fault n was never reached; EXPECT_GT checks that more than
    // eight faults were reached before this happened.
    if (calls < n) {
      EXPECT_FALSE(first) << "no fault was injected, yet: " << first.message();
      EXPECT_GT(n, 8);
      return;
    }
    EXPECT_EQ(first, std::errc::no_space_on_device) << "failure " << n << " went unreported";
  }
  // Reached only if every n up to 99 hit a write, so the sequence never finished cleanly.
  FAIL() << "the loop never ran past the last write";
}

TEST_F(Units, ReplaceTruncationGoesThroughTheSeam) {
  make("keep", "precious");
  support::inject_write_failure(1);
  // The emptying done by replace is itself a counted write: when it fails the open fails, the unit
  // stays unconnected and the file keeps its bytes.
  EXPECT_EQ(open(15, "keep", FileStatus::replace), std::errc::no_space_on_device);
  EXPECT_FALSE(support::is_connected(15));
  EXPECT_EQ(contents("keep"), "precious");
}

TEST_F(Units, SameFileUnderAnotherName) {
  make("a.fits", "x");
  fs::create_symlink("a.fits", "link.fits");
  fs::create_directory("sub");
  // Units are matched by file identity rather than by name: a symlink, a path through sub/.. and
  // an absolute path all find the unit connected to a.fits.
  EXPECT_FALSE(support::unit_connected_to("a.fits"));
  ASSERT_FALSE(open(17, "a.fits", FileStatus::old, AccessMode::read_only));
  ASSERT_FALSE(open(12, "./sub/../a.fits", FileStatus::old, AccessMode::read_only));
  // While units 12 and 17 share the file, 12 is returned; once 12 is closed, 17 is found.
  EXPECT_EQ(support::unit_connected_to("a.fits"), 12);
  // Trailing blanks are trimmed from the name here too.
  EXPECT_EQ(support::unit_connected_to("link.fits   "), 12);
  EXPECT_EQ(support::unit_identity(12), support::file_identity("link.fits"));
  EXPECT_FALSE(support::unit_connected_to("missing.fits"));
  ASSERT_FALSE(support::close_unit(12));
  EXPECT_EQ(support::unit_connected_to(dir_.string() + "/a.fits"), 17);
  ASSERT_FALSE(support::close_unit(17));
  EXPECT_FALSE(support::unit_connected_to("a.fits"));
  // The last unit too.
  ASSERT_FALSE(open(99, "a.fits", FileStatus::old, AccessMode::read_only));
  EXPECT_EQ(support::unit_connected_to("link.fits"), 99);
}

// Blocks of lines formatted by the caller land as they stand, in order with
// lines written one by one, on files, on units not yet connected and on the
// terminal; a reader into one reused string gives the same lines.
TEST_F(Units, TextBlocksAndLinesReadIntoOneString) {
  ASSERT_FALSE(open(27, "f", FileStatus::replace));
  ASSERT_FALSE(support::write_line(27, "first"));
  // write_text writes a block as given, so a block without a final \n joins the next line written.
  ASSERT_FALSE(support::write_text(27, "a\nbb\n\nccc\n"));
  ASSERT_FALSE(support::write_text(27, ""));
  ASSERT_FALSE(support::write_text(27, "no end"));
  ASSERT_FALSE(support::write_line(27, " joined\r"));
  // More than a buffer's worth in blocks: all of it, in order.
  std::string expected = "first\na\nbb\n\nccc\nno end joined\r\n";
  for (int i = 0; i < 20000; ++i) {
    const std::string block =
        std::to_string(i) + "\n" + std::string(static_cast<std::size_t>(i % 7), 'x') + "\n";
    ASSERT_FALSE(support::write_text(27, block));
    expected += block;
  }
  ASSERT_FALSE(support::flush_unit(27));
  EXPECT_EQ(contents("f"), expected);

  ASSERT_FALSE(support::rewind_unit(27));
  // line starts non-empty to show that each read replaces its contents.
  std::string line = "left over";
  std::error_code ec = std::make_error_code(std::errc::io_error);
  const char* const first[] = {"first", "a", "bb", "", "ccc", "no end joined"};
  for (const char* want : first) {
    // This overload returns a bool and clears ec on success.
    ASSERT_TRUE(support::read_line(27, line, &ec)) << want;
    EXPECT_EQ(line, want);
    EXPECT_FALSE(ec);
  }
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(support::read_line(27, line));
    ASSERT_EQ(line, std::to_string(i));
    ASSERT_TRUE(support::read_line(27, line));
    ASSERT_EQ(line, std::string(static_cast<std::size_t>(i % 7), 'x'));
  }
  ec = std::make_error_code(std::errc::io_error);
  EXPECT_FALSE(support::read_line(27, line, &ec));
  // At end of file the line is emptied and ec is cleared.
  EXPECT_TRUE(line.empty());
  EXPECT_FALSE(ec);  // end of file is not an error

  // A unit not yet connected: fort.N.
  ASSERT_FALSE(support::write_text(34, "x\ny\n"));
  ASSERT_FALSE(support::close_unit(34));
  EXPECT_EQ(contents("fort.34"), "x\ny\n");
  // The same unit rules as write_line apply: 100 is out of range and 5 is the terminal input.
  EXPECT_TRUE(support::write_text(100, "x\n"));
  EXPECT_TRUE(support::write_text(5, "x\n"));

  // A unit that cannot be read: false, the error, an empty line.
  line = "left over";
  EXPECT_FALSE(support::read_line(35, line, &ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(line.empty());

  // use_memory feeds "typed\n" to unit 5 and captures what goes to unit 6 until use_real;
  // take_output returns the captured text.
  support::terminal::use_memory("typed\n");
  ASSERT_FALSE(support::write_text(6, " one\n two\n"));
  EXPECT_TRUE(support::read_line(5, line));
  EXPECT_EQ(line, "typed");
  // After the one typed line, terminal input is at its end.
  EXPECT_FALSE(support::read_line(5, line));
  EXPECT_EQ(support::terminal::take_output(), " one\n two\n");
  support::terminal::use_real();
}

TEST_F(Units, TerminalUnits) {
  support::terminal::use_memory("typed\n");
  // Units 5 and 6 count as connected without any open.
  EXPECT_TRUE(support::is_connected(5));
  EXPECT_TRUE(support::is_connected(6));
  ASSERT_FALSE(support::write_line(6, " prompt"));
  EXPECT_EQ(support::read_line(5), "typed");
  EXPECT_FALSE(support::read_line(5).has_value());
  EXPECT_EQ(support::terminal::take_output(), " prompt\n");
  support::terminal::use_real();
}

}  // namespace
