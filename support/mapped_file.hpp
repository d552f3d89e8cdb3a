// A file's bytes mapped into memory, for reading pixels in place instead of
// copying them out of the system's cache first.
//
// A mapped file can lose bytes under its reader: when another program cuts
// the file short, touching a page beyond the new end raises SIGBUS, which
// would end the program.  While a mapping exists, a SIGBUS handler stands
// guard: a fault inside a mapping puts pages of zeros in place of the lost
// pages from the faulting one to the mapping's end, marks the mapping as
// having lost bytes, and lets the reader go on.  The reader then sees zeros
// where the file's bytes were gone, and must look at lost_bytes() after
// each use and drop what it read.  Bytes after the new end inside its last
// page read as zeros without a fault: the guard cannot see those.  A SIGBUS
// anywhere else goes to the handler that was there before (or ends the
// program as it would have).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace support {

class MappedFile {
 public:
  // Maps the first `length` bytes of the regular file open on `fd` for
  // reading; nullptr when the system will not map it (the caller then
  // reads the file instead).
  static std::unique_ptr<MappedFile> map(int fd, std::int64_t length);

  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const std::byte> bytes() const noexcept { return {begin_, length_}; }
  // True once a page of the mapping was found gone from the file.
  bool lost_bytes() const noexcept;

 private:
  MappedFile(std::byte* begin, std::size_t length, int slot) : begin_(begin), length_(length), slot_(slot) {}
  std::byte* begin_;
  std::size_t length_;
  int slot_;  // in the guard's table
};

}  // namespace support
