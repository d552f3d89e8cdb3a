// Units in memory: each operation gives what it gives on a file, and the
// failure seam can aim at one unit.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/testing.hpp"
#include "support/units.hpp"
#include "tests/support/test_session.hpp"

namespace {

using support::FileOp;
using support::OpenRequest;

// The file unit and the memory unit get the same record length, so every direct-access step
// addresses the same records on both.
constexpr int file_unit = 12;
constexpr int memory_unit = 13;
// The script's six-byte direct write and its refused seventeen-byte write are measured against
// these sixteen bytes.
constexpr int record_length = 16;

// Copies the text's bytes into an owned vector, the form write_direct, write_record and
// open_memory_unit take here.
std::vector<std::byte> as_bytes(std::string_view s) {
  const auto b = std::as_bytes(std::span(s.data(), s.size()));
  return {b.begin(), b.end()};
}

// Uses the pointer-and-length constructor, so zero bytes from gaps and extensions stay in the text
// instead of ending it.
std::string as_text(std::span<const std::byte> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// What one operation gave: its error, and what it read or measured.
struct Outcome {
  // The defaulted equality compares both members, so a step passes only when both units give the
  // same error code and the same text.
  std::error_code error;
  std::string got;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Lets gtest print both outcomes when a step's results differ.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{" << o.error.message() << ", \"" << o.got << "\"}";
}

Outcome read_at(int unit, std::int64_t offset, std::size_t n) {
  // The buffer starts filled with '#'. On error the text is dropped, so whatever a failed read
  // left in the buffer never enters the comparison.
  std::string buffer(n, '#');
  const auto ec = support::read_at(unit, offset, std::as_writable_bytes(std::span(buffer)));
  return {ec, ec ? std::string() : buffer};
}

// The bytes a view shows, and whether it was called at all.
Outcome view_at(int unit, std::int64_t offset, std::size_t n) {
  // A view that is never called keeps this text, which tells it apart from a view of zero bytes,
  // whose text is empty.
  std::string seen = "not called";
  const auto ec = support::view_at(unit, offset, n, [&](std::span<const std::byte> bytes) { seen = as_text(bytes); });
  return {ec, seen};
}

Outcome write_at(int unit, std::int64_t offset, std::string_view text) {
  // A write has no text, so only its error is compared.
  return {support::write_at(unit, offset, std::as_bytes(std::span(text.data(), text.size()))), {}};
}

Outcome size_of(int unit) {
  // Starts at -1 and is reported even on error, so a failed size call must leave the same value on
  // both units.
  std::int64_t size = -1;
  const auto ec = support::unit_size(unit, size);
  return {ec, std::to_string(size)};
}

Outcome read_direct(int unit, std::int64_t record) {
  // Reads one whole record of record_length bytes; as in read_at, the text is empty on error.
  std::string buffer(record_length, '#');
  const auto ec = support::read_direct(unit, record, std::as_writable_bytes(std::span(buffer)));
  return {ec, ec ? std::string() : buffer};
}

Outcome read_line(int unit) {
  std::error_code ec;
  const auto line = support::read_line(unit, &ec);
  // The prefix keeps an empty line apart from "none", the result when no line comes back.
  return {ec, line ? "line:" + *line : "none"};
}

Outcome read_record(int unit) {
  std::error_code ec;
  const auto record = support::read_record(unit, &ec);
  // As in read_line, the prefix separates an empty record from no record at all.
  return {ec, record ? "record:" + as_text(*record) : "none"};
}

// One named operation, run once on each unit by the comparison test.
struct Step {
  const char* name;
  std::function<Outcome(int unit)> run;
};

// One script of operations; each unit starts from "0123456789".
const std::vector<Step>& script() {
  // Steps build on the ones before. From "0123456789" the inside write gives "012abc6789", and the
  // write at 8 makes the length 12. "gap" at 20 then leaves zeros at 12 to 19 and a length of 23,
  // which the read over the gap (10 plus 13) and the 23-byte view reach exactly. Extending to 40,
  // cutting to 30 and growing to 33 set up the later views at 20, 30 and 25.
  static const std::vector<Step> steps{
      {"size at the start", [](int u) { return size_of(u); }},
      {"read inside", [](int u) { return read_at(u, 2, 5); }},
      {"read of nothing at the end", [](int u) { return read_at(u, 10, 0); }},
      {"read across the end", [](int u) { return read_at(u, 8, 5); }},
      {"read beyond the end", [](int u) { return read_at(u, 100, 1); }},
      {"read at a negative offset", [](int u) { return read_at(u, -1, 1); }},
      {"view inside", [](int u) { return view_at(u, 2, 5); }},
      {"view of nothing at the end", [](int u) { return view_at(u, 10, 0); }},
      {"view across the end", [](int u) { return view_at(u, 8, 5); }},
      {"view at a negative offset", [](int u) { return view_at(u, -1, 1); }},
      {"write inside", [](int u) { return write_at(u, 3, "abc"); }},
      {"write across the end", [](int u) { return write_at(u, 8, "XYZW"); }},
      {"write leaving a gap of zeros", [](int u) { return write_at(u, 20, "gap"); }},
      {"write at a negative offset", [](int u) { return write_at(u, -5, "no"); }},
      {"size after the writes", [](int u) { return size_of(u); }},
      {"read over the gap", [](int u) { return read_at(u, 10, 13); }},
      {"view shows the writes and reaches the new end", [](int u) { return view_at(u, 0, 23); }},
      {"extend", [](int u) { return Outcome{support::extend_unit(u, 40), {}}; }},
      {"extend never shrinks", [](int u) { return Outcome{support::extend_unit(u, 5), {}}; }},
      {"size after extending", [](int u) { return size_of(u); }},
      {"view of the zeros beyond the old end", [](int u) { return view_at(u, 20, 20); }},
      {"truncate", [](int u) { return Outcome{support::truncate_unit(u, 30), {}}; }},
      {"truncate to a negative size", [](int u) { return Outcome{support::truncate_unit(u, -1), {}}; }},
      {"view beyond the cut", [](int u) { return view_at(u, 30, 4); }},
      {"truncate grows with zeros", [](int u) { return Outcome{support::truncate_unit(u, 33), {}}; }},
      {"view after the cut and growth", [](int u) { return view_at(u, 25, 8); }},
      {"direct record 2 written short",
       [](int u) {
         // "direct" is six bytes, shorter than the sixteen-byte record, so the compared bytes show
         // how each unit handles the rest of the record.
         return Outcome{support::write_direct(u, 2, as_bytes("direct")), {}};
       }},
      {"direct record 1 read", [](int u) { return read_direct(u, 1); }},
      {"direct record 2 read", [](int u) { return read_direct(u, 2); }},
      {"direct record beyond the end", [](int u) { return read_direct(u, 9); }},
      {"direct record 0 refused", [](int u) { return read_direct(u, 0); }},
      {"direct record too long refused",
       [](int u) {
         // Seventeen bytes, one over record_length.
         return Outcome{support::write_direct(u, 1, as_bytes(std::string(record_length + 1, 'x'))), {}};
       }},
      {"sync", [](int u) { return Outcome{support::sync_unit(u), {}}; }},
      {"rewind", [](int u) { return Outcome{support::rewind_unit(u), {}}; }},
      {"first line", [](int u) { return read_line(u); }},
      {"rewind again", [](int u) { return Outcome{support::rewind_unit(u), {}}; }},
      {"text line written (buffered)", [](int u) { return Outcome{support::write_line(u, "line one"), {}}; }},
      {"framed record written", [](int u) { return Outcome{support::write_record(u, as_bytes("rec")), {}}; }},
      {"view flushes the buffered output", [](int u) { return view_at(u, 0, 22); }},
      {"size flushes and the file ends there", [](int u) { return size_of(u); }},
      {"rewind for reading", [](int u) { return Outcome{support::rewind_unit(u), {}}; }},
      {"text line read", [](int u) { return read_line(u); }},
      {"framed record read", [](int u) { return read_record(u); }},
      {"end of file", [](int u) { return read_record(u); }},
      {"flush", [](int u) { return Outcome{support::flush_unit(u), {}}; }},
  };
  // Built once and kept, so every call gives the same steps in the same order.
  return steps;
}

class MemoryUnits : public support_testing::WorkingFolder {
 protected:
  // Gives both units the same start bytes and record length, so outcomes can differ only by where
  // the unit keeps its bytes.
  static void open_both(std::string_view start) {
    make_file(start);
    OpenRequest r;
    r.name = "mem";
    r.record_length = record_length;
    ASSERT_FALSE(support::open_memory_unit(memory_unit, as_bytes(start), r));
  }
  static void make_file(std::string_view start) {
    OpenRequest r;
    r.name = "f";
    // FileStatus::replace opens "f" afresh even if it exists already.
    r.status = support::FileStatus::replace;
    r.record_length = record_length;
    ASSERT_FALSE(support::open_unit(file_unit, r));
    ASSERT_FALSE(support::write_at(file_unit, 0, as_bytes(start)));
  }
  // The memory unit's bytes (its pending output flushed first).
  static std::string memory() {
    // Flushing first makes lines and records still held in the unit's output part of the compared
    // bytes. A unit that is not in memory gives "<not in memory>" instead.
    EXPECT_FALSE(support::flush_unit(memory_unit));
    const auto bytes = support::memory_unit_bytes(memory_unit);
    return bytes ? as_text(*bytes) : "<not in memory>";
  }
  std::string file() {
    // The file is flushed the same way, so both sides are compared at the same point.
    EXPECT_FALSE(support::flush_unit(file_unit));
    return contents("f");
  }
};

TEST_F(MemoryUnits, EveryOperationGivesWhatItGivesOnAFile) {
  open_both("0123456789");
  // Each step runs on the file unit and then the memory unit, and both units' bytes are compared
  // after every step, so a difference is reported at the step that caused it.
  for (const Step& step : script()) {
    const Outcome on_file = step.run(file_unit);
    const Outcome in_memory = step.run(memory_unit);
    EXPECT_EQ(in_memory, on_file) << step.name;
    EXPECT_EQ(memory(), file()) << "after: " << step.name;
  }
  // The script met every kind of outcome it is meant to compare.
  EXPECT_EQ(read_at(file_unit, 100, 1).error, std::errc::io_error);
}

TEST_F(MemoryUnits, CopiesBetweenFilesAndMemoryGiveTheSameBytes) {
  open_both("0123456789");
  // Copies take the source unit and offset, then the destination unit and offset, then a count.
  // File bytes 2 to 6, "23456", land at 12 in the ten-byte memory unit, leaving zeros at 10 and 11
  // and a length of 17.
  ASSERT_FALSE(support::copy_between_units(file_unit, 2, memory_unit, 12, 5));
  // Memory bytes 0 to 3, "0123", go to the file's end at 10, giving the fourteen bytes checked
  // below.
  ASSERT_FALSE(support::copy_between_units(memory_unit, 0, file_unit, 10, 4));
  // 15 plus 5 reaches 20, past the memory unit's 17 bytes, so the copy fails and the file keeps
  // its fourteen bytes.
  EXPECT_EQ(support::copy_between_units(memory_unit, 15, file_unit, 0, 5), std::errc::io_error);
  // Source and destination may be one unit: "012" lands at 20, after zeros at 17 to 19.
  ASSERT_FALSE(support::copy_between_units(memory_unit, 0, memory_unit, 20, 3));  // one unit
  EXPECT_EQ(memory(), std::string("0123456789") + std::string(2, '\0') + "23456" + std::string(3, '\0') + "012");
  EXPECT_EQ(file(), "01234567890123");
}

TEST_F(MemoryUnits, NamesIdentityClosingAndLimits) {
  OpenRequest r;
  // An empty request names the unit fort.13 after its number, yet no file of that name appears.
  ASSERT_FALSE(support::open_memory_unit(memory_unit, as_bytes("abc"), r));
  EXPECT_EQ(support::unit_name(memory_unit), "fort.13");
  EXPECT_TRUE(support::is_connected(memory_unit));
  EXPECT_FALSE(exists("fort.13"));
  make_file("x");
  // The memory unit has an identity of its own, distinct from the file unit's.
  EXPECT_NE(support::unit_identity(memory_unit), support::unit_identity(file_unit));
  EXPECT_FALSE(support::memory_unit_bytes(file_unit).has_value());
  // Permissions cannot be copied onto a unit that has no file.
  EXPECT_EQ(support::copy_permissions(file_unit, memory_unit), std::errc::operation_not_supported);

  // At most 1 GiB: beyond it nothing changes.
  EXPECT_EQ(support::write_at(memory_unit, std::int64_t{1} << 30, as_bytes("x")), std::errc::file_too_large);
  // Offset plus length here passes INT64_MAX; the call still reports file_too_large.
  EXPECT_EQ(support::write_at(memory_unit, INT64_MAX - 1, as_bytes("xy")), std::errc::file_too_large);
  // Extension one byte past 1 GiB is refused as well.
  EXPECT_EQ(support::extend_unit(memory_unit, (std::int64_t{1} << 30) + 1), std::errc::file_too_large);
  // None of the three refused calls changed the bytes.
  EXPECT_EQ(memory(), "abc");

  // Read only, replace, and closing with removal (nothing on disk).
  r.access = support::AccessMode::read_only;
  // Opening the connected unit again takes the new request's access mode.
  ASSERT_FALSE(support::open_memory_unit(memory_unit, as_bytes("abc"), r));
  EXPECT_TRUE(support::is_read_only(memory_unit));
  EXPECT_EQ(support::write_at(memory_unit, 0, as_bytes("z")), std::errc::bad_file_descriptor);
  r.access = support::AccessMode::read_write;
  r.status = support::FileStatus::replace;
  // With FileStatus::replace the start bytes are dropped, so the unit begins empty.
  ASSERT_FALSE(support::open_memory_unit(memory_unit, as_bytes("abc"), r));
  EXPECT_EQ(memory(), "");
  // Closing with removal succeeds though no file exists, and disconnects the unit.
  EXPECT_FALSE(support::close_unit(memory_unit, support::CloseMode::remove));
  EXPECT_FALSE(support::is_connected(memory_unit));
}

// The seam treats a unit in memory as a file: a failing write lands part of
// its bytes, a failing extension leaves the old length.
TEST_F(MemoryUnits, TheSeamFailsMemoryUnitsAsFiles) {
  open_both("0123456789");
  for (const int unit : {file_unit, memory_unit}) {
    // The injected failure lets the first two bytes of "abcd" land, as the final "ab23456789"
    // shows on both units.
    support::inject_write_failure(1, false, 2);
    EXPECT_EQ(support::write_at(unit, 0, as_bytes("abcd")), std::errc::no_space_on_device);
    support::inject_failure(FileOp::extend, 1, ENOSPC);
    // The failing extension to 100 leaves the length at ten.
    EXPECT_EQ(support::extend_unit(unit, 100), std::errc::no_space_on_device);
    support::inject_failure(FileOp::read, 1, EIO);
    EXPECT_EQ(read_at(unit, 0, 1).error, std::errc::io_error);
    // Clears the injections so the next unit meets the same ones afresh.
    support::reset_seam();
  }
  EXPECT_EQ(memory(), "ab23456789");
  EXPECT_EQ(file(), "ab23456789");
}

// An injection aimed at one unit counts and fails only that unit's calls:
// the log's writes and other units pass.
TEST_F(MemoryUnits, FailuresAimedAtOneUnit) {
  open_both("0123456789");
  // The log is opened as a memory unit too, so its writes reach the same seam as the aimed unit.
  ASSERT_FALSE(support::open_memory_unit(support::lu::log, {}));
  struct Case {
    const char* name;
    std::function<void()> inject;
    std::function<int()> calls;
  };
  // Both cases fail the second call aimed at the memory unit, once; each case is counted by its
  // own counter.
  const std::vector<Case> cases{
      {"write seam", [] { support::inject_write_failure(2, false, 0, memory_unit); },
       [] { return support::write_seam_calls(); }},
      {"writes", [] { support::inject_failure(FileOp::write, 2, ENOSPC, false, 0, memory_unit); },
       [] { return support::seam_calls(FileOp::write); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject();
    // Writes to the file unit are neither counted nor failed.
    EXPECT_FALSE(support::write_at(file_unit, 0, as_bytes("f")));
    // The line is long enough that the log writes it out, yet that write neither counts nor fails.
    EXPECT_FALSE(support::write_line(support::lu::log, std::string(70000, 'l')));  // flushed: a write
    EXPECT_FALSE(support::write_at(memory_unit, 0, as_bytes("m")));  // first on the unit
    EXPECT_FALSE(support::write_at(file_unit, 1, as_bytes("f")));
    // Only the memory unit's first write has been counted.
    EXPECT_EQ(c.calls(), 1);
    // The memory unit's second write is the aimed call, so it fails.
    EXPECT_EQ(support::write_at(memory_unit, 1, as_bytes("m")), std::errc::no_space_on_device);
    // The failure is not repeated, so the retry succeeds and is counted as the third call.
    EXPECT_FALSE(support::write_at(memory_unit, 1, as_bytes("m")));  // transient
    EXPECT_EQ(c.calls(), 3);
    support::reset_seam();
  }
  // Reads aimed at the file unit; persistent.
  support::inject_failure(FileOp::read, 1, EIO, true, 0, file_unit);
  // The read failure is aimed at the file unit, so the memory unit still reads.
  EXPECT_FALSE(read_at(memory_unit, 0, 1).error);
  EXPECT_EQ(read_at(file_unit, 0, 1).error, std::errc::io_error);
  // The failure is persistent, so the second read fails too.
  EXPECT_EQ(read_at(file_unit, 0, 1).error, std::errc::io_error);
  // Operations on names belong to no unit.
  support::inject_failure(FileOp::remove, 1, EACCES, false, 0, file_unit);
  // remove_file takes a name, so the injection aimed at a unit never applies and the real error
  // comes back.
  EXPECT_EQ(support::remove_file("absent"), std::errc::no_such_file_or_directory);
  // The call is not counted either.
  EXPECT_EQ(support::seam_calls(FileOp::remove), 0);
  // The reset of the libraries' state clears the aim with the rest.
  support::inject_write_failure(1, true, 0, memory_unit);
  // After this reset the persistent write failure aimed at the memory unit no longer applies.
  support::reset_for_tests();
  // The unit is opened anew, so the write below would meet the aim if the reset had kept it.
  ASSERT_FALSE(support::open_memory_unit(memory_unit, {}));
  EXPECT_FALSE(support::write_at(memory_unit, 0, as_bytes("ok")));
}

}  // namespace
