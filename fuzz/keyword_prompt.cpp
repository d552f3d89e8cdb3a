// The keyword prompt and `alpha`: the input chooses the call (type letter,
// element length, count, mode, the size of the caller's area, presets, the
// log switch, a do-loop around it) and supplies the typed lines.
//
// Input: six control bytes, then the preset text up to the first NUL (when
// presets are on), then the typed bytes (1024 bytes after the control
// bytes count).
//   [0] what is called (below)     [1] mode - 1 (-1 .. 6)
//   [2] element count - 2          [3] element length (text, logical, any)
//   [4] area size in bytes         [5] flags: 1 preset entry "(V=...)",
//       2 the preset text as the whole key buffer, 4 the files off
//
// Invariants: the caller's area is written only within its bounds (guard
// bytes on both sides stay as they were), also when the question ends in a
// stop (end of input, an illegal length); a typed line holding a NUL, and a
// numeric answer longer than 80 characters, are refused with their message
// and the next line answers; the line taken stores exactly what it says (an
// empty one keeps the area as it was); alpha's counts stay within its area.
// End of input stops through support::StopRequested (stops throw in test
// mode) and never ends the process.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "fuzz/scratch_base.hpp"
#include "support/dialogue.hpp"
#include "support/do_loop.hpp"
#include "support/key_buffer.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/testing.hpp"
#include "support/text_utilities.hpp"
#include "support/value_lists.hpp"

namespace {

// Bytes after the control bytes that count: a dozen questions' worth.  More
// would only repeat the question, at the cost of a log line each.
constexpr std::size_t max_payload = 1024;
constexpr std::size_t guard = 16;
constexpr std::byte guard_byte{0xA5};
constexpr std::byte fill_byte{0x3C};

void check(bool ok) {
  if (!ok) std::abort();
}

// The caller's area with guard bytes on each side.
struct GuardedArea {
  explicit GuardedArea(std::size_t size) : bytes(size + 2 * guard, guard_byte) {
    std::fill(bytes.begin() + guard, bytes.end() - guard, fill_byte);
  }
  std::span<std::byte> area() { return std::span(bytes).subspan(guard, bytes.size() - 2 * guard); }
  void check_guards() const {
    for (std::size_t i = 0; i < guard; ++i) {
      check(bytes[i] == guard_byte);
      check(bytes[bytes.size() - 1 - i] == guard_byte);
    }
  }
  std::vector<std::byte> bytes;
};

// The typed lines as the prompt reads them: up to each line feed (a last
// line without one counts when it holds anything), a carriage return at
// the line's end dropped, only the first 80 characters kept; `cut` tells
// that the line had more.
struct TypedLine {
  std::string text;
  bool cut = false;
};

std::vector<TypedLine> typed_lines(std::string_view typed) {
  std::vector<TypedLine> lines;
  while (!typed.empty()) {
    const std::size_t nl = typed.find('\n');
    TypedLine line{std::string(typed.substr(0, nl))};
    typed.remove_prefix(nl == std::string_view::npos ? typed.size() : nl + 1);
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    line.cut = line.text.size() > 80;
    if (line.cut) line.text.resize(80);
    lines.push_back(std::move(line));
  }
  return lines;
}

// A line holding one plain decimal integer of at most 9 digits, blanks
// around it.
std::optional<std::int32_t> plain_integer(std::string line) {
  line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
  line.erase(line.find_last_not_of(' ') + 1);
  std::size_t i = 0;
  if (i < line.size() && line[i] == '-') ++i;
  const std::size_t digits = line.size() - i;
  if (digits == 0 || digits > 9) return std::nullopt;
  for (std::size_t j = i; j < line.size(); ++j) {
    if (line[j] < '0' || line[j] > '9') return std::nullopt;
  }
  return static_cast<std::int32_t>(std::strtol(line.c_str(), nullptr, 10));
}

template <typename T>
T element(std::span<const std::byte> area, std::size_t k) {
  T v;
  std::memcpy(&v, area.data() + k * sizeof(T), sizeof(T));
  return v;
}

struct Call {
  unsigned what = 0;
  int mode = 0;
  int nelem = 0;
  int len = 0;
  std::size_t area_size = 0;
  unsigned flags = 0;
  std::string preset;
  std::string typed;
};

// The answer a question typed (no preset) in a mode that reads takes:
// lines the prompt refuses before reading them as answers (a NUL in the
// characters kept; a numeric answer longer than 80 characters) are said
// on the screen and passed over; then an empty answer (for numbers, one of
// blanks and commas only) keeps the area as it was where a default is
// allowed, a plain integer answer to an integer or real question with room
// for it is stored as that number, a logical answer as its first letter
// says, a text as its characters.
void check_answer(const Call& c, char type, int len, std::span<const std::byte> area,
                  std::size_t elements, const std::string& screen) {
  if ((c.flags & 3) != 0 || !(c.mode == 0 || c.mode == 1 || c.mode == 3)) return;
  const bool numeric = type == 'F' || type == 'I';
  const std::vector<TypedLine> lines = typed_lines(c.typed);
  std::size_t k = 0;
  for (; k < lines.size(); ++k) {
    const bool nul = lines[k].text.find('\0') != std::string::npos;
    if (!nul && !(numeric && lines[k].cut)) break;
    check(screen.find(nul ? "AN ANSWER CANNOT HOLD A NUL CHARACTER"
                          : "A NUMERIC ANSWER CANNOT BE LONGER THAN 80 CHARACTERS") !=
          std::string::npos);
  }
  check(k < lines.size());  // every line refused: the input ended at the question
  const std::string& line = lines[k].text;
  const bool empty = line.empty() || (numeric && line.find_first_not_of(" ,") == std::string::npos);
  if (empty) {
    if (c.mode != 0) {
      check(std::all_of(area.begin(), area.end(), [](std::byte b) { return b == fill_byte; }));
    }
    return;
  }
  if (type == 'A') {
    const std::size_t room = std::min(area.size(), elements * static_cast<std::size_t>(len));
    const std::size_t n = std::min(room, line.size());
    check(std::equal(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n),
                     reinterpret_cast<const char*>(area.data())));
    for (std::size_t i = n; i < room; ++i) check(area[i] == std::byte{0});
    return;
  }
  if (type == 'L') {
    if (elements == 0 || line.find_first_not_of(" ,") == std::string::npos) return;
    const bool yes = std::string_view("YJTyjt").find(line[0]) != std::string_view::npos;
    if (len == 4) check(element<std::int32_t>(area, 0) == (yes ? 1 : 0));
    if (len == 2) check(element<std::int16_t>(area, 0) == (yes ? 1 : 0));
    if (len == 1) check(element<std::int8_t>(area, 0) == (yes ? 1 : 0));
    return;
  }
  const auto v = plain_integer(line);
  if (!v || elements == 0) return;
  if (type == 'I' && len == 2) {
    if (*v < -32767 || *v > 32767) return;
    check(element<std::int16_t>(area, 0) == *v);
    if (elements > 1) check(element<std::int16_t>(area, 1) == support::int16_end_marker);
  } else if (type == 'I') {
    check(element<std::int32_t>(area, 0) == *v);
    if (elements > 1) check(element<std::int32_t>(area, 1) == support::int_end_marker);
  } else if (len == 4) {
    check(element<float>(area, 0) == static_cast<float>(*v));
    if (elements > 1) check(element<float>(area, 1) == support::end_marker);
  } else {
    check(element<double>(area, 0) == static_cast<double>(*v));
    if (elements > 1) check(element<float>(area, 2) == support::end_marker);
  }
}

// One question through the general entry, or through the typed forms.
void ask(const Call& c, GuardedArea& g) {
  // An empty area as callers pass it: no address at all.
  const std::span<std::byte> area = c.area_size == 0 ? std::span<std::byte>() : g.area();
  static constexpr char letters[] = {'F', 'F', 'I', 'I', 'L', 'A', 'A', 'X'};
  static constexpr int lengths[] = {4, 8, 2, 4, 0, 0, 0, 0};
  const unsigned kind = c.what % 8;
  const char type = letters[kind];
  const int len = lengths[kind] != 0 ? lengths[kind] : c.len;
  const bool typed_form = (c.what / 8) % 2 == 1;
  std::size_t elements = 0;  // elements the prompt may write
  bool stopped = false;
  try {
    if (kind == 6) {
      support::usrinp_file_name(std::span(reinterpret_cast<char*>(area.data()), area.size()),
                                c.mode, "V=", "A file name");
    } else if (typed_form && kind == 0) {
      elements = area.size() / 4;
      support::usrinp(std::span(reinterpret_cast<float*>(area.data()), elements), c.mode,
                      "V=", "Reals");
    } else if (typed_form && kind == 3) {
      elements = area.size() / 4;
      support::usrinp(std::span(reinterpret_cast<std::int32_t*>(area.data()), elements), c.mode,
                      "V=", "Integers");
    } else if (typed_form && kind == 5) {
      support::usrinp_char(std::span(reinterpret_cast<char*>(area.data()), area.size()), c.mode,
                           "V=", "A text");
    } else {
      const std::string letter(1, type);
      if (type == 'A') {
        elements = static_cast<std::size_t>(std::max(c.nelem, 0));
      } else if (len > 0) {
        elements = std::min<std::size_t>(std::max(c.nelem, 0), area.size() / len);
      }
      support::usrinp(area, c.nelem, letter, len, c.mode, "V=", "A question");
    }
  } catch (const support::StopRequested& stop) {
    check(stop.status == support::exit_fatal);
    stopped = true;
  }
  g.check_guards();
  const std::string screen = support::terminal::take_output();
  if (stopped || kind == 6 || kind == 7) return;
  if (typed_form && kind == 5) {
    check_answer(c, 'A', static_cast<int>(area.size()), area, 1, screen);
  } else {
    check_answer(c, type, len, area, elements, screen);
  }
}

// A do-loop: its lists, a question answered with "$" and "&", each step.
void do_loop(const Call& c, GuardedArea& g) {
  const std::span<std::byte> area = g.area();
  try {
    std::int32_t state = 0;
    support::do_loop(state);
    for (int step = 0; step < 4 && state != 0; ++step) {
      check(support::do_loop_running());
      support::usrinp(area, c.nelem, step % 2 == 0 ? "F" : "I", 4, c.mode, "V=", "In the loop");
      g.check_guards();
      support::do_loop(state);
    }
    if (state == 0) check(!support::do_loop_running());
  } catch (const support::StopRequested&) {
  }
  g.check_guards();
}

void alpha(const Call& c, GuardedArea& g) {
  const std::span<std::byte> area = g.area();
  const std::size_t n = std::min(area.size(), c.typed.size());
  std::memcpy(area.data(), c.typed.data(), n);
  const std::span<char> text(reinterpret_cast<char*>(area.data()), area.size());
  int nchar = -7, nout = -7, nrem = -7;
  const int mode = c.mode + 1;  // 0 .. 7
  support::alpha(text, c.nelem, c.len, nchar, nout, nrem, mode);
  g.check_guards();
  const std::size_t used =
      c.nelem > 0 && c.len > 0
          ? std::min<std::size_t>(static_cast<std::size_t>(c.nelem) * c.len, area.size())
          : 0;
  if (mode == 1 || mode == 3) {
    check(nchar >= 0 && static_cast<std::size_t>(nchar) <= std::max<std::size_t>(used, 1));
  } else if (mode == 4) {
    check(nout >= 0 && nout <= std::max(c.nelem, 0));
    if (c.len > 0) check(static_cast<std::size_t>(nout) <= (used + c.len - 1) / c.len);
  } else {
    check(nchar == -7 && nout == -7 && nrem == -7);
  }
  // Nothing beyond the NELEM x LEN characters changes.
  for (std::size_t i = used; i < n; ++i) check(text[i] == c.typed[i]);
}

// The prompt writes its log ("fort.7") and save file ("fort.49") in the
// working folder: each input runs in a scratch folder of this run (removed
// at exit), and the fuzzer's own folder is the working one in between.
struct Folders {
  std::filesystem::path scratch;
  int home = -1;
  int work = -1;
};
Folders folders;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  const std::filesystem::path base = fuzz_scratch::base();
  // The folder is named by the process, so that one left by a run that
  // ended without its exit handlers (libFuzzer stops that way) is known
  // and removed by the next run.
  const std::string stem = "fuzz-prompt-";
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + stem.size(), &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), ec);
    }
  }
  folders.scratch = base / (stem + std::to_string(::getpid()));
  std::filesystem::remove_all(folders.scratch, ec);
  if (!std::filesystem::create_directory(folders.scratch, ec)) std::abort();
  folders.home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  folders.work = ::open(folders.scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folders.home < 0 || folders.work < 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folders.scratch, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  size = std::min<std::size_t>(size, 6 + max_payload);
  if (folders.work < 0) LLVMFuzzerInitialize(nullptr, nullptr);
  if (::fchdir(folders.work) != 0) std::abort();
  support::reset_for_tests();
  support::set_stop_throws(true);
  Call c;
  c.what = data[0];
  c.mode = static_cast<int>(data[1] % 8) - 1;
  c.nelem = static_cast<int>(data[2] % 40) - 2;
  c.len = data[3] % 48;
  c.area_size = data[4] % 96;
  c.flags = data[5];
  std::string_view rest(reinterpret_cast<const char*>(data + 6), size - 6);
  if ((c.flags & 3) != 0) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    c.preset = std::string(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  c.typed = std::string(rest);
  if ((c.flags & 1) != 0) support::strkey("(V=" + c.preset + ")");
  if ((c.flags & 2) != 0) support::strkey(c.preset);
  if ((c.flags & 4) != 0) support::write_files = 1;
  support::terminal::use_memory(c.typed);

  GuardedArea g(c.area_size);
  if (c.what >= 0xF0) {
    alpha(c, g);
  } else if (c.what >= 0xE0) {
    do_loop(c, g);
  } else {
    ask(c, g);
  }
  (void)support::terminal::take_output();
  support::reset_for_tests();  // every unit closed before the folder changes
  if (::fchdir(folders.home) != 0) std::abort();
  return 0;
}
