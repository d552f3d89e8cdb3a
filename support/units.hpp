// Logical units: the one owner of every file the programs open.
//
// File operations beyond reading and writing a unit (each through the seam
// below, so that tests can make it fail or slow it down):
//   - open_fresh_in_folder: exclusive create of a new file in a given
//     folder; a clash with any existing name tries another name, so an
//     existing file is never opened or touched,
//   - copy_between_units: chunked copy of a byte range from one unit to
//     another (copy_file_range where the system has it),
//   - sync_unit / sync_folder: the file's bytes, or a folder's entries, on
//     the disk,
//   - rename_file: rename over an existing name (atomic replace),
//   - remove_file: removal of a name,
//   - copy_permissions: one file's permission bits given to another.
//
// The seam: every operation on a file (open, read, write, extend,
// truncate, sync, rename, remove, permissions) is one call of the seam.
// Tests can make the Nth call of one kind fail with a chosen errno, slow
// each call of a kind down, make a failing write partial (some bytes
// land, then the error), and send a signal at the Nth call of a kind.  The classic write seam (inject_write_failure)
// counts every call that changes a file or a folder: write, extend,
// truncate, sync, rename, remove and permissions.
//
// A unit number (0-99) names a connection to a file.  Unit 5 is the
// terminal's input and unit 6 its output; every other unit is a file.  A
// unit that is written or opened before any name was given for it connects
// the file "fort.N" in the working directory.  Opening a connected unit
// closes the old connection first.  Closing may keep or delete the file.
//
// Four ways to use a connected file:
//   - sequential text lines (write_line / read_line / rewind_unit),
//   - framed binary records: a 4-byte big-endian length before and after
//     each record (write_record / read_record),
//   - fixed-length direct records numbered from 1 (read_direct/write_direct),
//   - raw positioned bytes (read_at / write_at / extend_unit / truncate_unit)
//     for the FITS library.
//
// Every change to a file's bytes passes through one seam (write, extend,
// truncate), which tests can make fail at its Nth call.
//
// File names lose their trailing blanks (names arrive as blank-padded
// fixed-length text).  Sequential output (text lines, framed records) is
// buffered in the unit and written when the buffer grows large, before any
// other operation on the unit, at flush_unit, at close and at stop; as with
// the old run-time library, the file then ends after the last sequential
// write (writing after reading part of a file cuts off the rest).  A write
// that fails keeps its bytes pending, so a later flush may still succeed,
// and the error goes to the caller of the operation that triggered it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace support {

namespace lu {
inline constexpr int terminal_in = 5;
inline constexpr int terminal_out = 6;
inline constexpr int log = 7;
inline constexpr int fits_first = 11;
inline constexpr int fits_last = 20;
inline constexpr int colplot_data_first = 21;
inline constexpr int setup_file = 36;
inline constexpr int save_file = 49;
inline constexpr int print_file = 53;
inline constexpr int availability = 61;
inline constexpr int plot_records = 79;
inline constexpr int coded_messages = 99;
inline constexpr int max_unit = 99;
}  // namespace lu

// What the file must be when it is opened.
enum class FileStatus {
  old,      // must exist
  fresh,    // must not exist; created
  unknown,  // opened if it exists (kept), created if not
  replace,  // created, or truncated to nothing if it exists
};

enum class AccessMode { read_write, read_only };

struct OpenRequest {
  std::string name;  // empty: "fort.N"
  FileStatus status = FileStatus::unknown;
  AccessMode access = AccessMode::read_write;
  int record_length = 0;  // bytes, for direct records
  unsigned permissions = 0666;  // of a file created (before the umask)
};

// Identity of an open file (device and inode), to tell whether two names
// are the same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The default name of a unit: "fort.N".
std::string default_unit_name(int unit);

// Connects `unit` to a file.  A unit that is already connected is closed
// (kept) first.  Returns the system's error on failure; the unit is then
// not connected.
// A unit with a record length (every FITS file) must be a regular file: a
// name that is a pipe or a device is refused before it is opened,
// with not_a_regular_file() (a folder, as for every unit, with
// is_a_directory).
std::error_code open_unit(int unit, const OpenRequest& request);

// The refusal of a name that is not a regular file ("Not a regular file").
std::error_code not_a_regular_file();

bool is_connected(int unit) noexcept;
// True when `unit` is connected to a file for reading only.
bool is_read_only(int unit) noexcept;
// The name the unit was opened under ("" when not connected).
std::string unit_name(int unit);
std::optional<FileIdentity> unit_identity(int unit);
// Identity of a file on disk by name (nullopt when it does not exist).
std::optional<FileIdentity> file_identity(const std::string& path);
// The lowest unit connected to the same file as `path`, if any.
std::optional<int> unit_connected_to(const std::string& path);

enum class CloseMode { keep, remove };

// Closes the unit (flushing it).  CloseMode::remove deletes the file;
// CloseMode::keep keeps it even when it was marked for deletion.  Closing a
// unit that is not connected does nothing.  The unit is not connected
// afterwards even when an error is returned (the pending bytes are lost).
std::error_code close_unit(int unit, CloseMode mode = CloseMode::keep);
// The file is deleted when the unit is closed by close_all_units.
void mark_delete_on_close(int unit, bool on = true);
// Flushes and closes every unit; called by stop_program.
void close_all_units() noexcept;
// As close_all_units, and tells which files lost bytes: one text
// "NAME: reason" for each unit whose pending bytes could not be written or
// whose file could not be closed or deleted.
std::vector<std::string> close_all_units_checked();

// --- sequential text lines ---------------------------------------------
// Writes `line` and a line feed.  Unit 6 is the terminal.  A unit that is
// not connected is connected to "fort.N" (created or truncated) first.
std::error_code write_line(int unit, std::string_view line);
// Appends `text` as it stands, line feeds included: a writer of many short
// lines formats them into one block of its own and hands the block over in
// one call, without a string a line.  Unit 6 is the terminal.  A unit that
// is not connected is connected to "fort.N" (created or truncated) first.
std::error_code write_text(int unit, std::string_view text);
// Reads the next line without its line feed (a carriage return before it
// is dropped too; a last line without a line feed is still a line); nullopt
// at end of file (and on error, which is then stored in *ec when ec is
// given; end of file clears *ec).  Unit 5 is the terminal.  A unit that is
// not connected is connected to an existing "fort.N" for reading; when
// there is none the error is ENOENT and no file is created.
std::optional<std::string> read_line(int unit, std::error_code* ec = nullptr);
// The same into `line` (whose storage is reused, so that a reader of many
// lines builds no string a line): false where the other gives nullopt, and
// `line` is then empty.
bool read_line(int unit, std::string& line, std::error_code* ec = nullptr);
// Back to the start of the file for the next read or write.
std::error_code rewind_unit(int unit);

// --- framed binary records (big-endian 4-byte length before and after) ----
std::error_code write_record(int unit, std::span<const std::byte> record);
// nullopt at end of file (a clean end between records: *ec cleared) or on a
// malformed frame (*ec = bad_message; the position stays at that frame).
// A length word claiming more bytes than the file holds is malformed, so a
// damaged file never makes the reader allocate a huge record.
std::optional<std::vector<std::byte>> read_record(int unit, std::error_code* ec = nullptr);

// --- fixed-length direct records, numbered from 1 -------------------------
// The record length is OpenRequest::record_length (a unit opened without one
// refuses direct access with invalid_argument).  A record written shorter
// than the length is completed with zero bytes; a longer one, and a record
// number below 1, are refused with invalid_argument.  Reading a record
// beyond the end of the file gives io_error.
std::error_code read_direct(int unit, std::int64_t record, std::span<std::byte> out);
std::error_code write_direct(int unit, std::int64_t record, std::span<const std::byte> in);

// --- raw positioned bytes ------------------------------------------------
// Reads exactly out.size() bytes at `offset`; a short read is an error
// (std::errc::io_error for end of file) and `out` may then be partly filled.
std::error_code read_at(int unit, std::int64_t offset, std::span<std::byte> out);
std::error_code write_at(int unit, std::int64_t offset, std::span<const std::byte> in);
// Hands `visit` the bytes [offset, offset + n) of the unit where they lie,
// without copying them: a file's through a mapping of it, a unit in
// memory's as they stand.  The view is valid only during the call.
// Returns:
//   - {} when `visit` saw the unit's bytes,
//   - operation_not_supported when they cannot be seen in place (the system
//     will not map the file, or a test makes reads fail or wait or turned
//     views off): `visit` was not called,
//   - io_error when the bytes are not all in the file, so `visit` was not
//     called, or when the file was cut short while `visit` ran: it then saw
//     zeros in place of the lost bytes, and what it made of them is void.
// On an error the caller reads the bytes with read_at instead, which tells
// what is missing.  A file cut short by another program while it is seen
// never ends the program (see support/mapped_file.hpp).
using ByteVisitor = void (*)(std::span<const std::byte> bytes, void* context);
std::error_code view_at(int unit, std::int64_t offset, std::size_t n, ByteVisitor visit, void* context);
template <class Visit>
std::error_code view_at(int unit, std::int64_t offset, std::size_t n, Visit&& visit) {
  return view_at(
      unit, offset, n,
      [](std::span<const std::byte> bytes, void* context) {
        (*static_cast<std::remove_reference_t<Visit>*>(context))(bytes);
      },
      &visit);
}
std::error_code unit_size(int unit, std::int64_t& size);
// Grows the file to `size` bytes of zeros beyond the old end and checks that
// the space could be had (so that a full disk is found before anything is
// moved); on failure the file keeps its old length.
std::error_code extend_unit(int unit, std::int64_t size);
std::error_code truncate_unit(int unit, std::int64_t size);
// Pushes the unit's written bytes to the file system.
std::error_code flush_unit(int unit);

// --- units in memory ---------------------------------------------------------
// A unit may be connected to bytes in memory instead of a file: every
// operation above (text lines, framed and direct records, positioned bytes,
// size, extension, truncation, flush, sync, copies between units, closing)
// then works on those bytes exactly as on a file's, through the same seam.
// Such a unit has no name on disk (closing with CloseMode::remove just drops
// its bytes), no permission bits (copy_permissions refuses it with
// operation_not_supported) and is never the same file as one on disk.  It
// holds at most 1 GiB: a write or extension beyond is EFBIG and changes
// nothing.  Tests and fuzz harnesses use it to run file code without files.
//
// Connects `unit` to `bytes`.  Of the request only the name (unit_name;
// empty: "fort.N"), the access, the record length and FileStatus::replace
// (start without bytes) count.  A unit that is already connected is closed
// (kept) first.
std::error_code open_memory_unit(int unit, std::vector<std::byte> bytes,
                                 const OpenRequest& request = {});
// The bytes of a unit in memory as they stand (sequential output still
// buffered is not in them until flush_unit); nullopt for a unit that is not
// in memory.  The view is valid until the next operation on the unit.
std::optional<std::span<const std::byte>> memory_unit_bytes(int unit);

// --- file operations -------------------------------------------------------
// Connects `unit` to a new file created exclusively in `folder` ("" or "."
// for the working directory): first `stem` + `suffix`, and while that name
// exists (a file, a folder, a link of any kind), stem + "-1" + suffix,
// stem + "-2" + suffix, ... up to 9999 tries.  An existing file is never
// opened.  The name used is unit_name(unit) (folder/name).  Other failures
// than a clash are returned at once; the unit is then not connected.
std::error_code open_fresh_in_folder(int unit, const std::string& folder, std::string_view stem,
                                     std::string_view suffix = {},
                                     AccessMode access = AccessMode::read_write,
                                     unsigned permissions = 0666);

// Copies `bytes` bytes at `from_offset` of unit `from` to `to_offset` of unit
// `to`, in large chunks (copy_file_range where the system has it, else reads
// and writes).  A source that ends early is an io_error.  On failure the
// destination may hold part of the range.  Within one file the two ranges
// must not overlap.
std::error_code copy_between_units(int from, std::int64_t from_offset, int to,
                                   std::int64_t to_offset, std::int64_t bytes);

// The unit's written bytes pushed to the file, and the file to the disk.
std::error_code sync_unit(int unit);
// A folder's entries (names created, renamed, removed) on the disk.
std::error_code sync_folder(const std::string& folder);
// Renames `from` to `to`, replacing a file named `to` at once.  A unit
// connected under the name `from` is then known by the name `to`.
std::error_code rename_file(const std::string& from, const std::string& to);
// Removes the name `path` (not a folder).  A missing name is an error
// (no_such_file_or_directory) the caller may ignore.
std::error_code remove_file(const std::string& path);
// Gives the file of unit `to` the permission bits (rwx for user, group and
// others, set-id and sticky bits) of the file of unit `from`.
std::error_code copy_permissions(int from, int to);
// The folder part of a file name ("." when it has none): where a file that
// replaces it by rename must be created.
std::string folder_of(const std::string& path);
// True when the calling user may write the file (it exists and is
// writable) and the folder that holds it.
bool may_replace(const std::string& path);

// --- test seam -------------------------------------------------------------
// An injection may aim at one unit: only the calls on that unit count (and
// fail); calls on other units, and those on names only (sync_folder,
// rename_file, remove_file), pass untouched.  Without a unit every call
// counts, the log's writes included.
//
// Makes the nth call (counting from 1) of the write seam fail with ENOSPC;
// `persistent` keeps failing after it.  0 disarms.  When the failing call
// is a write, its first `partial_bytes` bytes (at most all but one) land in
// the file before the error.  Counts every change: write, extend, truncate,
// sync, rename, remove, permissions.
void inject_write_failure(int nth, bool persistent = false, std::size_t partial_bytes = 0,
                          std::optional<int> unit = std::nullopt);
// How many calls the write seam has counted since the last injection.
int write_seam_calls() noexcept;

// Kinds of file operation, each counted on its own.
enum class FileOp { open, read, write, extend, truncate, sync, rename, remove, permissions };
inline constexpr int file_op_kinds = 9;

// Makes the nth call of `op` (counting from 1 from now) fail with `error`
// (an errno value); `persistent` keeps failing after it; 0 disarms.  A
// failing write first lands `partial_bytes` of its bytes (at most all but
// one); a failing extension first grows the file by that many bytes (at
// most all but one), as a disk that fills up part of the way does.
void inject_failure(FileOp op, int nth, int error, bool persistent = false,
                    std::size_t partial_bytes = 0, std::optional<int> unit = std::nullopt);
// How many calls of `op` the seam has counted since its last injection.
int seam_calls(FileOp op) noexcept;
// At the nth call of `op` (counting from 1 from now; only calls on `unit`
// when given), `signal` is sent to the process before the call goes ahead:
// a signal at a known point of a file's change.  0 disarms.
void inject_signal(FileOp op, int nth, int signal, std::optional<int> unit = std::nullopt);
// Each call of `op` first waits `delay` (zero: none).
void set_seam_delay(FileOp op, std::chrono::microseconds delay);
// False makes view_at stand aside (operation_not_supported) as it does
// while reads are made to fail or wait, so that callers read instead.
void allow_views(bool on) noexcept;
// Every injection and delay off, every count zero, views allowed.
void reset_seam() noexcept;

}  // namespace support
