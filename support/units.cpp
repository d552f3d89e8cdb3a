// Logical units: the table of connections from unit numbers to files.
//
// Each connected unit owns one descriptor.  Sequential output (text lines
// and framed records) is collected in the unit's buffer and written when it
// grows large, before anything else touches the file, and at close; as with
// the old run-time library, the file then ends after the last sequential
// write.  Sequential input is read ahead in large chunks.
#include "support/units.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fixed_text.hpp"
#include "support/mapped_file.hpp"
#include "support/terminal.hpp"

namespace support {
namespace {

constexpr std::size_t write_buffer_limit = std::size_t{1} << 16;
constexpr std::size_t read_chunk = std::size_t{1} << 16;
constexpr std::size_t zero_block = std::size_t{1} << 20;

std::error_code sys_error(int e) { return {e, std::generic_category()}; }
std::error_code last_error() { return sys_error(errno); }
std::error_code bad_unit() { return std::make_error_code(std::errc::bad_file_descriptor); }
std::error_code bad_argument() { return std::make_error_code(std::errc::invalid_argument); }

// The units' own errors, beside the system's.
class UnitCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "unit"; }
  std::string message(int) const override { return "Not a regular file"; }
};

// ---------------------------------------------------------------------------
// The seam: every operation on a file is one call of `seam_enter`, which
// waits, counts and decides whether the call fails.  Each call names the
// unit it works on, or no_unit for an operation on a name (a folder's sync,
// rename, removal by name).

constexpr int no_unit = -1;

bool is_change(FileOp op) noexcept { return op != FileOp::open && op != FileOp::read; }

struct Fault {
  int nth = 0;  // 0: disarmed
  bool persistent = false;
  int error = ENOSPC;
  std::size_t partial = 0;
  std::optional<int> unit;  // only calls on this unit count; nullopt: every call
  int calls = 0;

  // Counts one call on `on_unit`; true when it must fail.
  bool hit(int on_unit) noexcept {
    if (unit && *unit != on_unit) return false;
    ++calls;
    return nth > 0 && (calls == nth || (persistent && calls > nth));
  }
};

struct Seam {
  Fault changes;  // the classic write seam
  std::array<Fault, file_op_kinds> ops;
  // A signal sent to the process at the nth call of one kind (its `error`
  // is the signal), before the call goes ahead.
  std::array<Fault, file_op_kinds> signals;
  std::array<std::chrono::microseconds, file_op_kinds> delays{};
  bool views = true;
};

Seam& seam_state() {
  static Seam s;
  return s;
}

std::size_t op_index(FileOp op) noexcept { return static_cast<std::size_t>(op); }

// What the seam decided for one call: fail with `error` (after `partial`
// bytes, for a write), or go ahead.
struct Verdict {
  std::error_code error;
  std::size_t partial = 0;
};

void wait_for(std::chrono::microseconds delay) {
  if (delay.count() <= 0) return;
  timespec left{static_cast<time_t>(delay.count() / 1000000),
                static_cast<long>(delay.count() % 1000000) * 1000};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

Verdict seam_enter(FileOp op, int unit) {
  Seam& s = seam_state();
  wait_for(s.delays[op_index(op)]);
  if (Fault& sig = s.signals[op_index(op)]; sig.hit(unit)) ::raise(sig.error);
  Fault& f = s.ops[op_index(op)];
  if (f.hit(unit)) return {sys_error(f.error), f.partial};
  if (is_change(op) && s.changes.hit(unit)) return {sys_error(s.changes.error), s.changes.partial};
  return {};
}

template <class Op>
std::error_code seam(FileOp kind, int unit, Op&& op) {
  if (const Verdict v = seam_enter(kind, unit); v.error) return v.error;
  return op();
}

// ---------------------------------------------------------------------------
// A connection: a file's descriptor, or bytes in memory.

struct Unit {
  int number = 0;
  int fd = -1;  // -1 for a unit in memory
  // The bytes of a unit in memory (null for a file).
  std::unique_ptr<std::vector<std::byte>> memory;
  std::string name;
  FileIdentity identity;
  AccessMode access = AccessMode::read_write;
  int record_length = 0;
  bool delete_on_close = false;

  std::int64_t pos = 0;          // where the next sequential read or write goes
  std::string pending;           // sequential bytes not yet written...
  std::int64_t pending_at = 0;   // ...which belong at this offset
  std::string ahead;             // bytes read ahead...
  std::int64_t ahead_at = 0;     // ...from this offset
  // The file's bytes in memory for view_at, made at the first view and
  // again when a view reaches beyond them; dropped when the file is cut.
  std::unique_ptr<MappedFile> mapped;

  Unit() = default;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  ~Unit() {
    if (fd >= 0) ::close(fd);
  }
};

// The bytes of a unit in memory never reach beyond this offset (as a file
// never grows beyond the file-size limit): a write or extension past it
// fails with EFBIG and changes nothing.
constexpr std::int64_t memory_unit_limit = std::int64_t{1} << 30;

// Makes a unit in memory at least `end` bytes long (zeros beyond its old
// end).
std::error_code grow_memory(std::vector<std::byte>& bytes, std::int64_t end) {
  if (end > memory_unit_limit) return sys_error(EFBIG);
  if (end > static_cast<std::int64_t>(bytes.size())) bytes.resize(static_cast<std::size_t>(end));
  return {};
}

// The end of `n` bytes at `offset`, or nullopt beyond what a unit in
// memory may hold.
std::optional<std::int64_t> memory_end(std::int64_t offset, std::size_t n) {
  if (n > static_cast<std::size_t>(memory_unit_limit) ||
      offset > memory_unit_limit - static_cast<std::int64_t>(n))
    return std::nullopt;
  return offset + static_cast<std::int64_t>(n);
}

std::error_code pwrite_all(Unit& u, const char* p, std::size_t n, std::int64_t offset) {
  if (u.memory) {
    const auto end = memory_end(offset, n);
    if (!end) return sys_error(EFBIG);
    if (std::error_code ec = grow_memory(*u.memory, *end)) return ec;
    if (n > 0) std::memcpy(u.memory->data() + offset, p, n);
    return {};
  }
  while (n > 0) {
    const ssize_t k = ::pwrite(u.fd, p, n, static_cast<off_t>(offset));
    if (k < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (k == 0) return sys_error(EIO);
    p += k;
    n -= static_cast<std::size_t>(k);
    offset += k;
  }
  return {};
}

// A write through the seam: a failing write may land part of its bytes
// first (never all of them), as a full disk does.
std::error_code seam_write(Unit& u, const char* p, std::size_t n, std::int64_t offset) {
  const Verdict v = seam_enter(FileOp::write, u.number);
  if (!v.error) return pwrite_all(u, p, n, offset);
  if (n > 1 && v.partial > 0) (void)pwrite_all(u, p, std::min(v.partial, n - 1), offset);
  return v.error;
}

// The file's length := `size` (zeros beyond the old end), without the seam.
std::error_code resize_file(Unit& u, std::int64_t size) {
  if (u.memory) {
    if (size > memory_unit_limit) return sys_error(EFBIG);
    u.memory->resize(static_cast<std::size_t>(size));
    return {};
  }
  u.mapped.reset();
  while (::ftruncate(u.fd, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

std::error_code truncate_file(Unit& u, std::int64_t size) {
  return seam(FileOp::truncate, u.number, [&] { return resize_file(u, size); });
}

// Reads up to n bytes at offset; the count read goes to `got` (short only
// at end of file).  `pread_all` is the same through the seam.
std::error_code pread_raw(const Unit& u, char* p, std::size_t n, std::int64_t offset,
                          std::size_t& got) {
  got = 0;
  if (u.memory) {
    const auto size = static_cast<std::int64_t>(u.memory->size());
    if (offset >= size) return {};
    got = std::min(n, static_cast<std::size_t>(size - offset));
    if (got > 0) std::memcpy(p, u.memory->data() + offset, got);
    return {};
  }
  while (got < n) {
    const auto at = static_cast<off_t>(offset + static_cast<std::int64_t>(got));
    const ssize_t k = ::pread(u.fd, p + got, n - got, at);
    if (k < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  return {};
}

std::error_code pread_all(Unit& u, char* p, std::size_t n, std::int64_t offset,
                          std::size_t& got) {
  got = 0;
  if (const Verdict v = seam_enter(FileOp::read, u.number); v.error) return v.error;
  return pread_raw(u, p, n, offset, got);
}

// True while a test makes reads fail or wait (or turned views off): views,
// which are no reads of the system's, then stand aside so that every byte
// is read through the seam.
bool seam_watches_reads() noexcept {
  const Seam& s = seam_state();
  return !s.views || s.ops[op_index(FileOp::read)].nth > 0 || s.delays[op_index(FileOp::read)].count() > 0;
}

std::error_code file_size_of(const Unit& u, std::int64_t& size) {
  if (u.memory) {
    size = static_cast<std::int64_t>(u.memory->size());
    return {};
  }
  struct stat st {};
  if (::fstat(u.fd, &st) != 0) return last_error();
  size = static_cast<std::int64_t>(st.st_size);
  return {};
}

// ---------------------------------------------------------------------------

std::array<std::unique_ptr<Unit>, lu::max_unit + 1>& table() {
  static std::array<std::unique_ptr<Unit>, lu::max_unit + 1> t;
  return t;
}

bool valid_unit(int unit) noexcept { return unit >= 0 && unit <= lu::max_unit; }
bool is_terminal_unit(int unit) noexcept {
  return unit == lu::terminal_in || unit == lu::terminal_out;
}

Unit* find(int unit) noexcept {
  if (!valid_unit(unit)) return nullptr;
  return table()[static_cast<std::size_t>(unit)].get();
}

// Writes the unit's pending sequential bytes.  On failure they stay pending
// (a later flush tries again) and the error is returned.
std::error_code flush_pending(Unit& u) {
  if (u.pending.empty()) return {};
  std::error_code ec = seam_write(u, u.pending.data(), u.pending.size(), u.pending_at);
  if (ec) return ec;
  const std::int64_t end = u.pending_at + static_cast<std::int64_t>(u.pending.size());
  u.pending.clear();
  // A sequential file ends after its last write.
  std::int64_t size = 0;
  if ((ec = file_size_of(u, size))) return ec;
  if (size > end) ec = truncate_file(u, end);
  return ec;
}

// Makes the unit's file bytes current for a direct read or write.
std::error_code settle(Unit& u) {
  u.ahead.clear();
  return flush_pending(u);
}

std::string trimmed_name(std::string_view name) {
  std::string_view s = name;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// The unit for a sequential write: connected, or connected now to "fort.N"
// as a new file.
std::error_code unit_for_write(int unit, Unit*& out, FileStatus status) {
  out = nullptr;
  if (!valid_unit(unit) || is_terminal_unit(unit)) return bad_unit();
  if (Unit* u = find(unit)) {
    if (u->access == AccessMode::read_only) return bad_unit();
    out = u;
    return {};
  }
  OpenRequest r;
  r.status = status;
  if (std::error_code ec = open_unit(unit, r)) return ec;
  out = find(unit);
  return {};
}

// The unit for a read: connected, or connected now to an existing "fort.N"
// (a read never creates a file).
std::error_code unit_for_read(int unit, Unit*& out) {
  out = nullptr;
  if (!valid_unit(unit) || is_terminal_unit(unit)) return bad_unit();
  if (Unit* u = find(unit)) {
    out = u;
    return {};
  }
  OpenRequest r;
  r.status = FileStatus::old;
  r.access = AccessMode::read_only;
  if (std::error_code ec = open_unit(unit, r)) return ec;
  out = find(unit);
  return {};
}

// Appends the pieces, in order, to the unit's sequential output.
std::error_code append_sequential(int unit, std::initializer_list<std::string_view> pieces) {
  Unit* u = nullptr;
  if (std::error_code ec = unit_for_write(unit, u, FileStatus::replace)) return ec;
  u->ahead.clear();
  if (u->pending.empty()) u->pending_at = u->pos;
  for (const std::string_view piece : pieces) {
    u->pending.append(piece);
    u->pos += static_cast<std::int64_t>(piece.size());
  }
  if (u->pending.size() >= write_buffer_limit) return flush_pending(*u);
  return {};
}

// Copies up to n sequential bytes from the unit's position into dst; `got`
// is short only at end of file.
std::error_code read_sequential(Unit& u, char* dst, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    const std::int64_t ahead_end = u.ahead_at + static_cast<std::int64_t>(u.ahead.size());
    if (u.ahead.empty() || u.pos < u.ahead_at || u.pos >= ahead_end) {
      u.ahead.resize(std::max(read_chunk, n - got));
      std::size_t k = 0;
      std::error_code ec = pread_all(u, u.ahead.data(), u.ahead.size(), u.pos, k);
      u.ahead.resize(ec ? 0 : k);
      u.ahead_at = u.pos;
      if (ec) return ec;
      if (k == 0) return {};
      continue;
    }
    const std::size_t off = static_cast<std::size_t>(u.pos - u.ahead_at);
    const std::size_t take = std::min(n - got, u.ahead.size() - off);
    std::memcpy(dst + got, u.ahead.data() + off, take);
    got += take;
    u.pos += static_cast<std::int64_t>(take);
  }
  return {};
}

void set(std::error_code* out, std::error_code ec) {
  if (out) *out = ec;
}

// The unit for a sequential read, its written bytes flushed first; nullptr
// after storing the error in *ec (which is cleared otherwise).
Unit* unit_for_sequential_read(int unit, std::error_code* ec) {
  Unit* u = nullptr;
  std::error_code e = unit_for_read(unit, u);
  if (!e) e = flush_pending(*u);
  set(ec, e);
  return e ? nullptr : u;
}

std::uint32_t get_be32(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

void put_be32(char* b, std::uint32_t v) {
  b[0] = static_cast<char>(v >> 24);
  b[1] = static_cast<char>(v >> 16);
  b[2] = static_cast<char>(v >> 8);
  b[3] = static_cast<char>(v);
}

std::error_code close_connection(int unit, bool remove) {
  auto& slot = table()[static_cast<std::size_t>(unit)];
  if (!slot) return {};
  std::unique_ptr<Unit> u = std::move(slot);
  std::error_code ec = flush_pending(*u);
  if (u->fd >= 0 && ::close(u->fd) != 0 && errno != EINTR && !ec) ec = last_error();
  u->fd = -1;
  if (remove) {
    // A unit in memory has no name on disk: its bytes go with it.
    const std::error_code gone = seam(FileOp::remove, unit, [&]() -> std::error_code {
      if (u->memory) return {};
      return ::unlink(u->name.c_str()) == 0 || errno == ENOENT ? std::error_code{} : last_error();
    });
    if (!ec) ec = gone;
  }
  return ec;
}

}  // namespace

std::string default_unit_name(int unit) { return "fort." + std::to_string(unit); }

std::error_code open_unit(int unit, const OpenRequest& request) {
  if (!valid_unit(unit) || is_terminal_unit(unit)) return bad_unit();
  if (find(unit)) {
    if (std::error_code ec = close_connection(unit, false)) return ec;
  }
  std::string name = trimmed_name(request.name);
  if (name.empty()) name = default_unit_name(unit);

  // Records are read at positions: only a regular file has them.  A pipe
  // or a device is refused before it is opened (opening a FIFO waits for
  // a writer).
  if (request.record_length > 0) {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      return not_a_regular_file();
    }
  }
  int flags = O_CLOEXEC | (request.access == AccessMode::read_only ? O_RDONLY : O_RDWR);
  switch (request.status) {
    case FileStatus::old:
      break;
    case FileStatus::fresh:
      flags |= O_CREAT | O_EXCL;
      break;
    case FileStatus::unknown:
    case FileStatus::replace:
      flags |= O_CREAT;
      break;
  }
  int fd = -1;
  if (std::error_code ec = seam(FileOp::open, unit, [&]() -> std::error_code {
        do {
          fd = ::open(name.c_str(), flags, static_cast<mode_t>(request.permissions & 07777));
        } while (fd < 0 && errno == EINTR);
        return fd < 0 ? last_error() : std::error_code{};
      })) {
    return ec;
  }

  auto u = std::make_unique<Unit>();
  u->number = unit;
  u->fd = fd;
  u->name = name;
  u->access = request.access;
  u->record_length = request.record_length;

  struct stat st {};
  if (::fstat(fd, &st) != 0) return last_error();
  if (S_ISDIR(st.st_mode)) return sys_error(EISDIR);
  u->identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  if (request.status == FileStatus::replace && st.st_size > 0) {
    if (std::error_code ec = truncate_file(*u, 0)) return ec;
  }
  table()[static_cast<std::size_t>(unit)] = std::move(u);
  return {};
}

std::error_code not_a_regular_file() {
  static const UnitCategory category;
  return {1, category};
}

std::error_code open_memory_unit(int unit, std::vector<std::byte> bytes,
                                 const OpenRequest& request) {
  static std::uint64_t serial = 0;
  if (!valid_unit(unit) || is_terminal_unit(unit)) return bad_unit();
  if (find(unit)) {
    if (std::error_code ec = close_connection(unit, false)) return ec;
  }
  if (static_cast<std::int64_t>(bytes.size()) > memory_unit_limit) return sys_error(EFBIG);
  if (std::error_code ec = seam(FileOp::open, unit, [] { return std::error_code{}; })) return ec;
  if (request.status == FileStatus::replace) bytes.clear();
  auto u = std::make_unique<Unit>();
  u->number = unit;
  u->memory = std::make_unique<std::vector<std::byte>>(std::move(bytes));
  u->name = trimmed_name(request.name);
  if (u->name.empty()) u->name = default_unit_name(unit);
  // No device has this number: a unit in memory is never the same file as
  // one on disk.
  u->identity = {~std::uint64_t{0}, ++serial};
  u->access = request.access;
  u->record_length = request.record_length;
  table()[static_cast<std::size_t>(unit)] = std::move(u);
  return {};
}

std::optional<std::span<const std::byte>> memory_unit_bytes(int unit) {
  const Unit* u = find(unit);
  if (!u || !u->memory) return std::nullopt;
  return std::span<const std::byte>(*u->memory);
}

bool is_connected(int unit) noexcept { return is_terminal_unit(unit) || find(unit) != nullptr; }

bool is_read_only(int unit) noexcept {
  const Unit* u = find(unit);
  return u != nullptr && u->access == AccessMode::read_only;
}

std::string unit_name(int unit) {
  const Unit* u = find(unit);
  return u ? u->name : std::string{};
}

std::optional<FileIdentity> unit_identity(int unit) {
  const Unit* u = find(unit);
  if (!u) return std::nullopt;
  return u->identity;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
  const std::string name = trimmed_name(path);
  struct stat st {};
  if (name.empty() || ::stat(name.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<int> unit_connected_to(const std::string& path) {
  const std::optional<FileIdentity> id = file_identity(path);
  if (!id) return std::nullopt;
  for (int unit = 0; unit <= lu::max_unit; ++unit) {
    const Unit* u = find(unit);
    if (u && u->identity == *id) return unit;
  }
  return std::nullopt;
}

std::error_code close_unit(int unit, CloseMode mode) {
  if (unit == lu::terminal_out) {
    terminal::flush();
    return {};
  }
  if (!valid_unit(unit) || is_terminal_unit(unit)) return {};
  return close_connection(unit, mode == CloseMode::remove);
}

void mark_delete_on_close(int unit, bool on) {
  if (Unit* u = find(unit)) u->delete_on_close = on;
}

void close_all_units() noexcept {
  terminal::flush();
  for (int unit = 0; unit <= lu::max_unit; ++unit) {
    if (const Unit* u = find(unit)) (void)close_connection(unit, u->delete_on_close);
  }
}

std::vector<std::string> close_all_units_checked() {
  terminal::flush();
  std::vector<std::string> failures;
  for (int unit = 0; unit <= lu::max_unit; ++unit) {
    const Unit* u = find(unit);
    if (!u) continue;
    const std::string name = u->name;
    if (const std::error_code ec = close_connection(unit, u->delete_on_close)) {
      failures.push_back(name + ": " + ec.message());
    }
  }
  return failures;
}

// --- sequential text lines -------------------------------------------------

std::error_code write_line(int unit, std::string_view line) {
  if (unit == lu::terminal_out) {
    terminal::write_line(line);
    return {};
  }
  return append_sequential(unit, {line, "\n"});
}

std::error_code write_text(int unit, std::string_view text) {
  if (unit == lu::terminal_out) {
    terminal::write(text);
    return {};
  }
  return append_sequential(unit, {text});
}

std::optional<std::string> read_line(int unit, std::error_code* ec) {
  std::string line;
  if (!read_line(unit, line, ec)) return std::nullopt;
  return line;
}

bool read_line(int unit, std::string& line, std::error_code* ec) {
  set(ec, {});
  line.clear();
  if (unit == lu::terminal_in) {
    std::optional<std::string> typed = terminal::read_line();
    if (!typed) return false;
    line = std::move(*typed);
    return true;
  }
  Unit* u = unit_for_sequential_read(unit, ec);
  if (!u) return false;
  bool any = false;
  for (;;) {
    // Look for the line end in what has been read ahead.
    const std::int64_t ahead_end = u->ahead_at + static_cast<std::int64_t>(u->ahead.size());
    if (!u->ahead.empty() && u->pos >= u->ahead_at && u->pos < ahead_end) {
      const std::size_t off = static_cast<std::size_t>(u->pos - u->ahead_at);
      const std::size_t nl = u->ahead.find('\n', off);
      const std::size_t stop = nl == std::string::npos ? u->ahead.size() : nl;
      line.append(u->ahead, off, stop - off);
      any = true;
      u->pos += static_cast<std::int64_t>(stop - off);
      if (nl != std::string::npos) {
        u->pos += 1;
        break;
      }
      continue;
    }
    char c;
    std::size_t got = 0;
    if (const std::error_code e = read_sequential(*u, &c, 1, got)) {
      set(ec, e);
      line.clear();
      return false;
    }
    if (got == 0) {
      if (!any) return false;
      break;
    }
    any = true;
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::error_code rewind_unit(int unit) {
  if (is_terminal_unit(unit)) return {};
  Unit* u = find(unit);
  if (!u) return valid_unit(unit) ? std::error_code{} : bad_unit();
  std::error_code ec = settle(*u);
  u->pos = 0;
  return ec;
}

// --- framed binary records ---------------------------------------------------

std::error_code write_record(int unit, std::span<const std::byte> record) {
  if (record.size() > std::numeric_limits<std::int32_t>::max()) return bad_argument();
  char frame[4];
  put_be32(frame, static_cast<std::uint32_t>(record.size()));
  const std::string_view length(frame, sizeof frame);
  return append_sequential(
      unit, {length, {reinterpret_cast<const char*>(record.data()), record.size()}, length});
}

std::optional<std::vector<std::byte>> read_record(int unit, std::error_code* ec) {
  Unit* u = unit_for_sequential_read(unit, ec);
  if (!u) return std::nullopt;
  std::error_code e;
  const std::error_code malformed = std::make_error_code(std::errc::bad_message);
  const std::int64_t start = u->pos;
  unsigned char head[4];
  std::size_t got = 0;
  if ((e = read_sequential(*u, reinterpret_cast<char*>(head), 4, got))) {
    set(ec, e);
    return std::nullopt;
  }
  if (got == 0) return std::nullopt;  // end of file at a record boundary
  std::int64_t size = 0;
  if (got < 4 || (e = file_size_of(*u, size))) {
    set(ec, got < 4 ? malformed : e);
    u->pos = start;
    return std::nullopt;
  }
  const std::uint32_t len = get_be32(head);
  if (static_cast<std::int64_t>(len) > size - u->pos - 4) {
    set(ec, malformed);
    u->pos = start;
    return std::nullopt;
  }
  std::vector<std::byte> record(len);
  unsigned char tail[4]{};
  std::size_t got_tail = 0;
  e = read_sequential(*u, reinterpret_cast<char*>(record.data()), len, got);
  if (!e && got == len) e = read_sequential(*u, reinterpret_cast<char*>(tail), 4, got_tail);
  if (e || got_tail != 4 || get_be32(tail) != len) {
    set(ec, e ? e : malformed);
    u->pos = start;
    return std::nullopt;
  }
  return record;
}

// --- fixed-length direct records ---------------------------------------------

namespace {

std::error_code direct_offset(const Unit& u, std::int64_t record, std::size_t n,
                              std::int64_t& offset) {
  const std::int64_t len = u.record_length;
  if (len <= 0 || record < 1 || n > static_cast<std::size_t>(len)) return bad_argument();
  if (record - 1 > std::numeric_limits<std::int64_t>::max() / len) return bad_argument();
  offset = (record - 1) * len;
  return {};
}

}  // namespace

std::error_code read_direct(int unit, std::int64_t record, std::span<std::byte> out) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  std::int64_t offset = 0;
  if (std::error_code ec = direct_offset(*u, record, out.size(), offset)) return ec;
  return read_at(unit, offset, out);
}

std::error_code write_direct(int unit, std::int64_t record, std::span<const std::byte> in) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (u->access == AccessMode::read_only) return bad_unit();
  std::int64_t offset = 0;
  if (std::error_code ec = direct_offset(*u, record, in.size(), offset)) return ec;
  if (std::error_code ec = settle(*u)) return ec;
  // A short record is completed with zero bytes.
  std::string bytes(static_cast<std::size_t>(u->record_length), '\0');
  std::memcpy(bytes.data(), in.data(), in.size());
  return seam_write(*u, bytes.data(), bytes.size(), offset);
}

// --- raw positioned bytes ------------------------------------------------------

std::error_code read_at(int unit, std::int64_t offset, std::span<std::byte> out) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (offset < 0) return bad_argument();
  if (std::error_code ec = settle(*u)) return ec;
  std::size_t got = 0;
  if (std::error_code ec =
          pread_all(*u, reinterpret_cast<char*>(out.data()), out.size(), offset, got)) {
    return ec;
  }
  if (got < out.size()) return std::make_error_code(std::errc::io_error);
  return {};
}

std::error_code view_at(int unit, std::int64_t offset, std::size_t n, ByteVisitor visit, void* context) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (offset < 0) return bad_argument();
  if (seam_watches_reads()) return std::make_error_code(std::errc::operation_not_supported);
  if (std::error_code ec = settle(*u)) return ec;
  const auto past_end = [&](std::int64_t size) {
    return offset > size || n > static_cast<std::uint64_t>(size - offset);
  };
  if (u->memory) {
    if (past_end(static_cast<std::int64_t>(u->memory->size())))
      return std::make_error_code(std::errc::io_error);
    visit(std::span<const std::byte>(*u->memory).subspan(static_cast<std::size_t>(offset), n), context);
    return {};
  }
  if (!u->mapped || past_end(static_cast<std::int64_t>(u->mapped->bytes().size()))) {
    std::int64_t size = 0;
    if (std::error_code ec = file_size_of(*u, size)) return ec;
    if (past_end(size)) return std::make_error_code(std::errc::io_error);
    u->mapped.reset();
    u->mapped = MappedFile::map(u->fd, size);
    if (!u->mapped) return std::make_error_code(std::errc::operation_not_supported);
  }
  visit(u->mapped->bytes().subspan(static_cast<std::size_t>(offset), n), context);
  if (u->mapped->lost_bytes()) {
    u->mapped.reset();
    return std::make_error_code(std::errc::io_error);
  }
  return {};
}

std::error_code write_at(int unit, std::int64_t offset, std::span<const std::byte> in) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (u->access == AccessMode::read_only) return bad_unit();
  if (offset < 0) return bad_argument();
  if (std::error_code ec = settle(*u)) return ec;
  return seam_write(*u, reinterpret_cast<const char*>(in.data()), in.size(), offset);
}

std::error_code unit_size(int unit, std::int64_t& size) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (std::error_code ec = flush_pending(*u)) return ec;
  return file_size_of(*u, size);
}

std::error_code extend_unit(int unit, std::int64_t size) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (u->access == AccessMode::read_only) return bad_unit();
  if (std::error_code ec = settle(*u)) return ec;
  std::int64_t old = 0;
  if (std::error_code ec = file_size_of(*u, old)) return ec;
  if (size <= old) return {};
  const Verdict v = seam_enter(FileOp::extend, unit);
  if (v.error && v.partial > 0) {
    (void)resize_file(*u, old + std::min<std::int64_t>(static_cast<std::int64_t>(v.partial),
                                                       size - old - 1));
  }
  std::error_code ec = v.error ? v.error : [&]() -> std::error_code {
    if (u->memory) return grow_memory(*u->memory, size);
    int r = ::posix_fallocate(u->fd, static_cast<off_t>(old), static_cast<off_t>(size - old));
    if (r == 0) return {};
    if (r != EOPNOTSUPP && r != EINVAL) return sys_error(r);
    // No reservation on this file system: write the zeros themselves.
    const std::string zeros(zero_block, '\0');
    for (std::int64_t at = old; at < size;) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(size - at, static_cast<std::int64_t>(zero_block)));
      if (std::error_code e = pwrite_all(*u, zeros.data(), n, at)) return e;
      at += static_cast<std::int64_t>(n);
    }
    return {};
  }();
  if (ec) {
    // Leave the file as it was.
    (void)resize_file(*u, old);
  }
  return ec;
}

std::error_code truncate_unit(int unit, std::int64_t size) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (u->access == AccessMode::read_only) return bad_unit();
  if (size < 0) return bad_argument();
  if (std::error_code ec = settle(*u)) return ec;
  return truncate_file(*u, size);
}

std::error_code flush_unit(int unit) {
  if (unit == lu::terminal_out) {
    terminal::flush();
    return {};
  }
  Unit* u = find(unit);
  if (!u) return valid_unit(unit) ? std::error_code{} : bad_unit();
  return flush_pending(*u);
}

// --- file operations -------------------------------------------------------------

namespace {

constexpr std::size_t copy_chunk = std::size_t{8} << 20;
constexpr int fresh_name_tries = 10000;

std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// One chunk by copy_file_range.  `fallback` is set when the system cannot
// copy between these files this way (nothing was copied then).
std::error_code copy_range_chunk(int in, std::int64_t in_at, int out, std::int64_t out_at,
                                 std::size_t n, bool& fallback) {
  fallback = false;
  while (n > 0) {
    auto from = static_cast<off_t>(in_at);
    auto to = static_cast<off_t>(out_at);
    const ssize_t k = ::copy_file_range(in, &from, out, &to, n, 0);
    if (k < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
          errno == EBADF) {
        fallback = true;
        return {};
      }
      return last_error();
    }
    if (k == 0) return std::make_error_code(std::errc::io_error);  // the source ended
    in_at += k;
    out_at += k;
    n -= static_cast<std::size_t>(k);
  }
  return {};
}

}  // namespace

std::error_code open_fresh_in_folder(int unit, const std::string& folder, std::string_view stem,
                                     std::string_view suffix, AccessMode access,
                                     unsigned permissions) {
  OpenRequest r;
  r.status = FileStatus::fresh;
  r.access = access;
  r.permissions = permissions;
  for (int n = 0; n < fresh_name_tries; ++n) {
    std::string name(stem);
    if (n > 0) name += "-" + std::to_string(n);
    name += suffix;
    r.name = in_folder(folder, name);
    const std::error_code ec = open_unit(unit, r);
    if (ec != std::errc::file_exists) return ec;
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code copy_between_units(int from, std::int64_t from_offset, int to,
                                   std::int64_t to_offset, std::int64_t bytes) {
  Unit* in = find(from);
  Unit* out = find(to);
  if (!in || !out || out->access == AccessMode::read_only) return bad_unit();
  if (from_offset < 0 || to_offset < 0 || bytes < 0) return bad_argument();
  if (std::error_code ec = settle(*in)) return ec;
  if (std::error_code ec = settle(*out)) return ec;
  bool use_range = !in->memory && !out->memory && in->fd != out->fd;
  std::vector<char> buffer;
  for (std::int64_t done = 0; done < bytes;) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(bytes - done, static_cast<std::int64_t>(copy_chunk)));
    const std::int64_t in_at = from_offset + done;
    const std::int64_t out_at = to_offset + done;
    // One read and one write of the seam a chunk, whichever way it goes.
    if (const Verdict v = seam_enter(FileOp::read, from); v.error) return v.error;
    const Verdict v = seam_enter(FileOp::write, to);
    const std::size_t land = v.error ? std::min(v.partial, n - 1) : n;
    bool fallback = !use_range;
    std::error_code ec;
    if (use_range && land > 0) {
      ec = copy_range_chunk(in->fd, in_at, out->fd, out_at, land, fallback);
    }
    if (fallback) {
      use_range = false;
      buffer.resize(n);
      std::size_t got = 0;
      ec = pread_raw(*in, buffer.data(), land, in_at, got);
      if (!ec && got < land) ec = std::make_error_code(std::errc::io_error);
      if (!ec) ec = pwrite_all(*out, buffer.data(), land, out_at);
    }
    if (ec) return ec;
    if (v.error) return v.error;
    done += static_cast<std::int64_t>(n);
  }
  return {};
}

std::error_code sync_unit(int unit) {
  Unit* u = find(unit);
  if (!u) return bad_unit();
  if (std::error_code ec = flush_pending(*u)) return ec;
  return seam(FileOp::sync, unit, [&]() -> std::error_code {
    if (u->memory) return {};
    return ::fsync(u->fd) == 0 ? std::error_code{} : last_error();
  });
}

std::error_code sync_folder(const std::string& folder) {
  const std::string name = folder.empty() ? std::string(".") : folder;
  return seam(FileOp::sync, no_unit, [&]() -> std::error_code {
    int fd;
    do {
      fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return last_error();
    std::error_code ec;
    if (::fsync(fd) != 0 && errno != EINVAL) ec = last_error();  // EINVAL: cannot be synced
    ::close(fd);
    return ec;
  });
}

std::error_code rename_file(const std::string& from, const std::string& to) {
  const std::optional<FileIdentity> moved = file_identity(from);
  const std::error_code ec = seam(FileOp::rename, no_unit, [&]() -> std::error_code {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_error();
  });
  if (ec || !moved) return ec;
  for (auto& u : table()) {
    if (u && u->name == from && u->identity == *moved) u->name = to;
  }
  return ec;
}

std::error_code remove_file(const std::string& path) {
  return seam(FileOp::remove, no_unit, [&]() -> std::error_code {
    return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_error();
  });
}

std::error_code copy_permissions(int from, int to) {
  Unit* in = find(from);
  Unit* out = find(to);
  if (!in || !out) return bad_unit();
  // A unit in memory has no permission bits.
  if (in->memory || out->memory) return std::make_error_code(std::errc::operation_not_supported);
  struct stat st {};
  if (::fstat(in->fd, &st) != 0) return last_error();
  return seam(FileOp::permissions, to, [&]() -> std::error_code {
    return ::fchmod(out->fd, st.st_mode & 07777) == 0 ? std::error_code{} : last_error();
  });
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool may_replace(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 && ::access(folder_of(path).c_str(), W_OK) == 0;
}

// --- test seam -------------------------------------------------------------------

void inject_write_failure(int nth, bool persistent, std::size_t partial_bytes,
                          std::optional<int> unit) {
  seam_state().changes = Fault{nth > 0 ? nth : 0, persistent, ENOSPC, partial_bytes, unit, 0};
}

int write_seam_calls() noexcept { return seam_state().changes.calls; }

void inject_failure(FileOp op, int nth, int error, bool persistent, std::size_t partial_bytes,
                    std::optional<int> unit) {
  seam_state().ops[op_index(op)] =
      Fault{nth > 0 ? nth : 0, persistent, error, partial_bytes, unit, 0};
}

int seam_calls(FileOp op) noexcept { return seam_state().ops[op_index(op)].calls; }

void inject_signal(FileOp op, int nth, int signal, std::optional<int> unit) {
  seam_state().signals[op_index(op)] = Fault{nth > 0 ? nth : 0, false, signal, 0, unit, 0};
}

void set_seam_delay(FileOp op, std::chrono::microseconds delay) {
  seam_state().delays[op_index(op)] = delay;
}

void allow_views(bool on) noexcept { seam_state().views = on; }

void reset_seam() noexcept { seam_state() = Seam{}; }

}  // namespace support
