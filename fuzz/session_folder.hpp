// The scratch folder of the harnesses that run a program's dialogue in
// process on real files: made once per process (under /dev/shm where it
// exists, for speed), it is the working folder while an input runs and the
// HOME of the process (so every file the dialogue names, every "fort.N" and
// every file looked for in HOME lies inside it), is emptied before each
// input and removed at exit.  Between inputs the working folder is the one
// the fuzzer was started in, where its corpus paths lead.  Also the library state every such
// harness resets per input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/scratch_base.hpp"
#include "plot/delay.hpp"
#include "plot/testing.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/testing.hpp"

namespace fuzz_session {

inline std::filesystem::path& folder() {
  static std::filesystem::path path;
  return path;
}

inline std::filesystem::path& home_folder() {
  static std::filesystem::path path;
  return path;
}

inline void remove_folder() {
  std::error_code ignored;
  if (!folder().empty()) std::filesystem::remove_all(folder(), ignored);
}

// Makes the folder "<harness>-XXXXXX".
inline void enter_scratch_folder(const char* harness) {
  std::string pattern = (fuzz_scratch::base() / (std::string(harness) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("scratch folder");
    std::abort();
  }
  folder() = pattern;
  home_folder() = std::filesystem::current_path();
  ::setenv("HOME", pattern.c_str(), 1);
  // The image display's pipes are looked for in HOME only.
  ::unsetenv("INDEV");
  ::unsetenv("OUTDEV");
  std::atexit(remove_folder);
}

// Every file and folder left in the scratch folder removed.
inline void empty_scratch_folder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

inline void put_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(folder() / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::perror(name.c_str());
    std::abort();
  }
}

// The lines of a text as support::read_line reads them from a file: split
// at line feeds, a carriage return before one dropped, a last line without
// one still a line.
inline std::vector<std::string_view> lines_as_read(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The first `count` bytes of a file of the scratch folder (fewer when it is
// shorter).
inline std::string file_head(const std::string& name, std::size_t count) {
  std::ifstream in(folder() / name, std::ios::binary);
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

inline std::string file_bytes(const std::string& name) {
  std::ifstream in(folder() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Into the scratch folder, the state of support and plot back at program
// start (the resets of the libraries above them are the caller's), stops
// thrown as StopRequested, `answers` typed and the terminal's pauses
// instant.
inline void start_input(std::string answers) {
  std::filesystem::current_path(folder());
  plot::reset_for_tests();
  support::reset_for_tests();
  support::set_stop_throws(true);
  support::terminal::use_memory(std::move(answers));
  plot::set_delay_hook([](float) {});
}

// After the input: every unit closed, the state back at program start and
// the working folder the fuzzer's own again.
inline void end_input() {
  (void)support::terminal::take_output();
  plot::reset_for_tests();
  support::reset_for_tests();
  std::filesystem::current_path(home_folder());
}

}  // namespace fuzz_session
