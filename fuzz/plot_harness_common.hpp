// What the harnesses of the plot layer, the display link and the graph
// driver share: a reader that takes typed values from the fuzzed bytes (zeros
// once they run out), the per-process scratch folder the programs' files go
// to, and the library state every input starts from.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "fuzz/scratch_base.hpp"
#include "plot/delay.hpp"
#include "plot/tek_driver.hpp"
#include "plot/testing.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/testing.hpp"

namespace plot_fuzz {

// Breaks the harness with a message naming the invariant.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) broken(what);
}

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const noexcept { return at_ >= size_; }
  std::size_t left() const noexcept { return size_ - at_; }

  std::uint8_t byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }
  // 0 .. n - 1 (n > 0).
  int pick(int n) noexcept { return byte() % n; }
  std::uint16_t u16() noexcept {
    const unsigned hi = byte();
    return static_cast<std::uint16_t>((hi << 8) | byte());
  }
  std::int16_t i16() noexcept { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() noexcept {
    const std::uint32_t hi = u16();
    return (hi << 16) | u16();
  }
  std::int32_t i32() noexcept { return static_cast<std::int32_t>(u32()); }
  float raw_float() noexcept {
    const std::uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // At most `most` bytes.
  std::string text(std::size_t most) {
    const std::size_t n = std::min<std::size_t>(most, left());
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  // A length byte (below `most`), then that many bytes.
  std::string counted_text(std::size_t most) { return text(byte() % most); }
  std::string rest() { return text(left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A folder of its own for the files the programs write, made once per
// process (in memory where the system offers a tmpfs: truncating and
// rewriting small files on a disk costs milliseconds); HOME names it (the
// display's pipes live there).
inline const std::filesystem::path& scratch_folder() {
  // Removed with everything in it when the process ends.
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern = (fuzz_scratch::base() / "plot-fuzz-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) broken("no scratch folder");
      path = pattern;
      ::setenv("HOME", pattern.c_str(), 1);
      ::unsetenv("INDEV");
      ::unsetenv("OUTDEV");
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
  };
  static const Folder folder;
  return folder.path;
}

// The scratch folder is the working folder while one input runs (the
// fuzzer's own files are named relative to the folder it was started in).
class InScratch {
 public:
  InScratch() : home_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (home_ < 0 || ::chdir(scratch_folder().c_str()) != 0)
      broken("cannot enter the scratch folder");
  }
  ~InScratch() {
    if (::fchdir(home_) != 0) broken("cannot leave the scratch folder");
    ::close(home_);
  }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  int home_;
};

// Every global of the plot layer and of support at program start, the
// terminal reading `typed` from memory, stops throwing, no pauses, and the
// terminal's raw bytes going to `tek_sink` (or nowhere).
inline void fresh_libraries(std::string typed,
                            std::function<void(unsigned char)> tek_sink = nullptr) {
  (void)scratch_folder();
  plot::reset_for_tests();
  support::reset_for_tests();
  support::set_stop_throws(true);
  support::terminal::use_memory(std::move(typed));
  plot::set_delay_hook([](float) {});
  plot::set_tek_byte_sink(tek_sink ? std::move(tek_sink) : [](unsigned char) {});
}

// Everything back at the end of an input (files closed before the next).
inline void close_libraries() {
  plot::reset_for_tests();
  support::reset_for_tests();
}

// Runs `body`, a stop (end of input, a fatal error) ending it as it ends
// the program.
template <typename Body>
void until_stop(Body&& body) {
  try {
    body();
  } catch (const support::StopRequested&) {
  }
}

}  // namespace plot_fuzz
