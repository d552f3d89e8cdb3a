// The reader of standard input fed through its byte source: the same bytes
// in any chunking, with reads interrupted (EINTR) or not ready (EAGAIN)
// between chunks, must give the same lines and keys as the bytes read in
// one piece, and as a plain model of the reader written here.  Line reads
// keep in turn all the reader keeps, the 80 characters of an answer, and
// 3: a line's characters beyond those are dropped and said to be cut.
//
// Input: [0..3] the plan (bit i: the i-th read is a key, else a line;
// cycled), [4..7] the chunk sizes (a nibble each, cycled; 0 is a whole
// read buffer), [8] the interruptions (bit i: before chunk i mod 8; odd
// chunks get EAGAIN, even ones EINTR), then the bytes typed (the first
// 1024 count).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal.hpp"
#include "support/testing.hpp"

namespace {

// Bytes typed that count: enough for lines longer than a read chunk of a
// small source and for every kind of split, while keeping each input fast.
constexpr std::size_t max_typed = 1024;

void check(bool ok) {
  if (!ok) std::abort();
}

// What one read gave: a line (and whether it was cut), a key, or the end.
struct Got {
  enum Kind { line, key, end } kind;
  std::string text;
  bool cut = false;
  bool operator==(const Got&) const = default;
};

// The characters the n-th line read keeps.
std::size_t keep_of(std::size_t n) {
  static constexpr std::size_t keeps[] = {support::terminal::line_keep, 80, 3};
  return keeps[n % 3];
}

bool key_read(std::uint32_t plan, std::size_t i) { return ((plan >> (i % 32)) & 1U) != 0; }

// At most one read a byte and two ends: more would be a spin.
std::size_t max_reads(std::string_view bytes) { return bytes.size() + 2; }

// Reads through the library until the end has been seen twice.
std::vector<Got> read_through_library(std::uint32_t plan, std::size_t limit) {
  std::vector<Got> got;
  int ends = 0;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < limit && ends < 2; ++i) {
    if (key_read(plan, i)) {
      const int k = support::terminal::read_byte();
      check(k >= -1 && k <= 255);
      got.push_back(k < 0 ? Got{Got::end, {}}
                          : Got{Got::key, std::string(1, static_cast<char>(k))});
    } else {
      bool cut = true;  // set by every read
      const auto l = support::terminal::read_line(keep_of(lines++), &cut);
      got.push_back(l ? Got{Got::line, *l, cut} : Got{Got::end, {}});
    }
    if (got.back().kind == Got::end) ++ends;
  }
  check(ends == 2);
  return got;
}

// The reader as its contract says: a key is the next byte; a line runs to
// the next line feed (a carriage return before it dropped), or to the end
// of input when it holds anything, and only its first characters up to
// those the read keeps are kept (cut: there were more); at the end every
// read ends.
std::vector<Got> model(std::string_view bytes, std::uint32_t plan) {
  std::vector<Got> got;
  std::size_t p = 0;
  int ends = 0;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < max_reads(bytes) && ends < 2; ++i) {
    if (p >= bytes.size()) {
      got.push_back({Got::end, {}});
      ++ends;
    } else if (key_read(plan, i)) {
      got.push_back({Got::key, std::string(1, bytes[p++])});
    } else {
      const std::size_t nl = bytes.find('\n', p);
      const std::size_t stop = nl == std::string_view::npos ? bytes.size() : nl;
      std::string line(bytes.substr(p, stop - p));
      p = nl == std::string_view::npos ? bytes.size() : nl + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t keep = keep_of(lines++);
      const bool cut = line.size() > keep;
      if (cut) line.resize(keep);
      got.push_back({Got::line, line, cut});
    }
  }
  return got;
}

// Serves the bytes in the planned chunks, with the planned interruptions.
struct Chunks {
  std::string_view bytes;
  std::uint32_t sizes = 0;
  std::uint8_t interruptions = 0;
  std::size_t at = 0;
  unsigned chunk = 0;
  bool interrupted = false;
  bool ended = false;

  ssize_t operator()(char* buffer, std::size_t size) {
    check(!ended);  // the end is sticky: the source is never asked again
    check(size > 0);
    if (!interrupted && ((interruptions >> (chunk % 8)) & 1U) != 0) {
      interrupted = true;
      errno = chunk % 2 == 1 ? EAGAIN : EINTR;
      return -1;
    }
    interrupted = false;
    const unsigned nibble = (sizes >> (4 * (chunk % 8))) & 15U;
    ++chunk;
    const std::size_t n = std::min({nibble == 0 ? size : nibble, size, bytes.size() - at});
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    if (n == 0) ended = true;
    return static_cast<ssize_t>(n);
  }
};

std::uint32_t word(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  size = std::min<std::size_t>(size, 9 + max_typed);
  const std::uint32_t plan = word(data);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 9), size - 9);

  support::reset_for_tests();
  support::terminal::use_memory(std::string(bytes));
  const std::vector<Got> whole = read_through_library(plan, max_reads(bytes));
  const std::uint64_t reads = support::terminal::reads();

  support::reset_for_tests();
  Chunks chunks{bytes, word(data + 4), data[8]};
  support::terminal::use_byte_source(std::ref(chunks));
  const std::vector<Got> chunked = read_through_library(plan, max_reads(bytes));

  check(whole == chunked);
  check(whole == model(bytes, plan));
  check(support::terminal::reads() == reads);
  const auto served = static_cast<std::uint64_t>(
      std::count_if(whole.begin(), whole.end(), [](const Got& g) { return g.kind != Got::end; }));
  check(reads == served);
  support::reset_for_tests();
  return 0;
}
