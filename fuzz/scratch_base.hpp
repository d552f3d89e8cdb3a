// Where the harnesses keep their scratch folders: in memory (/dev/shm) when
// the system has a writable memory file system, else in the temporary
// folder.  A small file rewritten on a disk file system is flushed at each
// close, which costs a millisecond an input.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fuzz_scratch {

inline std::filesystem::path base() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace fuzz_scratch
