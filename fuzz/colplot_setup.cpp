// colplot's setup file: a fuzzed file indexed by xyplot_setup (through its
// "SETUP_FILE=" question) and read again by curve_styles for 1 to 200
// curves.
//
// Input: byte 0 the number of curves (mostly 1-8), the rest the file.
//
// Invariants, against a reading of the same bytes by the documented format
// (keys in column 1 over the first 80 characters, sections up to the next
// other key, "SYMBOL HEIGHT" not ended by "SYMBOL", values in columns 1-9
// with blanks inside them ignored, the first n values repeating over the
// curves, the simple defaults for a section that is missing or empty and
// for an empty file):
// - both records hold what the format says (line count, key lines, value
//   counts, inversion words, labels);
// - every style, line type, symbol and colour word is the documented one
//   (style + 256 x pen width and symbol + 65536 x height as 32-bit words),
//   the inversion flags and the three labels too;
// - the run stops (status 1) exactly when a value line it uses is not an
//   integer, naming the first such line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colplot/curve_styles.hpp"
#include "colplot/setup_file.hpp"
#include "colplot/testing.hpp"
#include "fuzz/session_folder.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "colplot_setup: %s %s\n", what, detail.c_str());
  std::abort();
}

// A line as the index sees it: its first 80 characters, blank-padded.
std::string seen(std::string_view line) {
  std::string s(line.substr(0, 80));
  s.resize(80, ' ');
  return s;
}

bool begins(const std::string& line, std::string_view key) {
  return line.compare(0, key.size(), key) == 0;
}

constexpr std::array<std::string_view, 6> numeric_keys = {
    "LINE VECTOR STYLE", "PEN WIDTH", "LINE TYPE", "SYMBOL", "SYMBOL HEIGHT", "COLOR"};
// Every key as a terminator: over its length without trailing blanks.
constexpr std::array<std::string_view, 11> terminators = {
    "LINE VECTOR STYLE", "PEN WIDTH", "LINE TYPE", "SYMBOL",  "SYMBOL HEIGHT", "INVERT X",
    "INVERT Y",          "COLOR",     "X LABEL",   "Y LABEL", "TITLE"};
constexpr std::array<std::int32_t, 6> fallbacks = {0, 0, -1, 3, 0, 16711680};

struct Section {
  std::int32_t key_line = 0;  // 1-based; the line count when missing
  std::int32_t count = -1;
};

// Columns 1-9 as an integer: blanks anywhere in them ignored ("1 2" is
// 12), tabs and NULs only around the number; all blank is 0.
std::optional<std::int32_t> value_of(std::string_view line) {
  std::string field(line.substr(0, 9));
  std::erase(field, ' ');
  std::string_view s = field;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  if (s.empty()) return 0;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int32_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');  // at most 9 digits
  }
  return negative ? -v : v;
}

std::int32_t wrap_sum(std::int32_t low, std::int32_t high, std::uint32_t factor) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) +
                                   factor * static_cast<std::uint32_t>(high));
}

std::string padded(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_session::enter_scratch_folder("colplot_setup");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int ncurves = data[0] < 224 ? 1 + data[0] % 8 : 1 + (data[0] - 224) * 7;  // up to 218
  const int curves = std::min(ncurves, 200);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  fuzz_session::empty_scratch_folder();
  colplot::reset_for_tests();
  fuzz_session::put_file("setup.dat", text);
  fuzz_session::start_input("setup.dat\n");
  int status = 0;
  colplot::CurveStyles got;
  colplot::XyplotSetup index;
  colplot::XyplotSetupChar texts;
  try {
    colplot::xyplot_setup(support::lu::setup_file);
    index = colplot::xyplot__setup;
    texts = colplot::xyplot__setup_char;
    got = colplot::curve_styles(curves, support::lu::setup_file);
  } catch (const support::StopRequested& stop) {
    status = stop.status == 0 ? -1 : stop.status;
  }
  const std::string screen = support::terminal::take_output();
  fuzz_session::end_input();

  // The index, by the format.
  const std::vector<std::string_view> raw = fuzz_session::lines_as_read(text);
  std::vector<std::string> lines;
  for (const auto l : raw) lines.push_back(seen(l));
  const auto total = static_cast<std::int32_t>(lines.size());
  if (index.words[0] != total) broken("line count", std::to_string(index.words[0]));
  std::array<Section, 6> sections;
  for (std::size_t k = 0; k < 6; ++k) {
    const std::string_view key = numeric_keys[k];
    Section& s = sections[k];
    s.key_line = total;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!begins(lines[i], key)) continue;
      s.key_line = static_cast<std::int32_t>(i + 1);
      s.count = 0;
      for (std::size_t j = i + 1; j < lines.size(); ++j) {
        bool ends = false;
        for (const auto t : terminators) {
          if (t == key || (key == "SYMBOL HEIGHT" && t == "SYMBOL")) continue;
          ends = ends || begins(lines[j], t);
        }
        if (ends) break;
        ++s.count;
      }
      break;
    }
    if (index.words[1 + k] != s.key_line || index.words[7 + k] != s.count)
      broken("section index of", std::string(key));
  }
  const auto after = [&](std::string_view key, std::size_t width) -> std::optional<std::string> {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (begins(lines[i], key)) {
        if (i + 1 == lines.size()) return std::nullopt;
        return lines[i + 1].substr(0, width);
      }
    }
    return std::nullopt;
  };
  const std::string nuls(50, '\0');
  const std::string_view area(texts.text.data(), texts.text.size());
  const struct {
    std::string_view key;
    std::size_t at, width;
  } text_fields[] = {{"INVERT X", 0, 7},
                     {"INVERT Y", 7, 7},
                     {"X LABEL ", 14, 50},
                     {"Y LABEL ", 64, 50},
                     {"TITLE   ", 114, 50}};
  std::array<std::string, 5> words;
  for (std::size_t f = 0; f < 5; ++f) {
    const auto& field = text_fields[f];
    words[f] = after(field.key, field.width).value_or(nuls.substr(0, field.width));
    if (area.substr(field.at, field.width) != words[f]) broken("text of", std::string(field.key));
  }

  // The values the reader uses, in its order; the first bad one stops it.
  std::array<std::vector<std::int32_t>, 6> values;
  std::string failure;
  for (std::size_t k = 0; k < 6 && total > 0 && failure.empty(); ++k) {
    const Section& s = sections[k];
    auto& v = values[k];
    if (s.count <= 0) {
      v.assign(static_cast<std::size_t>(curves), fallbacks[k]);
      continue;
    }
    const int used = std::min(curves, s.count);
    for (int c = 0; c < used; ++c) {
      const std::size_t line = static_cast<std::size_t>(s.key_line + c);  // 0-based
      const auto value = value_of(raw[line]);
      if (!value) {
        failure = "Line " + std::to_string(line + 1) + " of setup.dat: ";
        break;
      }
      v.push_back(*value);
    }
    if (!failure.empty()) break;
    for (int c = used; c < curves; ++c) v.push_back(v[static_cast<std::size_t>(c % used)]);
  }
  if (!failure.empty()) {
    if (status != 1) broken("a bad value line was taken:", failure);
    if (screen.find(failure) == std::string::npos) broken("the stop does not say", failure);
    return 0;
  }
  if (status != 0) broken("a good setup file stopped the run, status", std::to_string(status));

  // The words handed on.
  if (got.style.size() != static_cast<std::size_t>(curves) || got.mode.size() != got.style.size() ||
      got.symbol.size() != got.style.size() || got.color.size() != got.style.size())
    broken("word counts");
  for (std::size_t c = 0; c < static_cast<std::size_t>(curves); ++c) {
    const auto at = [&](std::size_t k) { return total > 0 ? values[k][c] : fallbacks[k]; };
    if (got.style[c] != wrap_sum(at(0), at(1), 256))
      broken("style word of curve", std::to_string(c + 1));
    if (got.mode[c] != at(2)) broken("line type of curve", std::to_string(c + 1));
    if (got.symbol[c] != wrap_sum(at(3), at(4), 65536))
      broken("symbol word of curve", std::to_string(c + 1));
    if (got.color[c] != at(5)) broken("colour of curve", std::to_string(c + 1));
  }
  const auto inverted = [&](const std::string& w) {
    return total > 0 && (w == "YES    " || w == "TRUE   " || w == ".TRUE. ");
  };
  if (got.invert[0] != inverted(words[0]) || got.invert[1] != inverted(words[1]))
    broken("inversion");
  const std::string_view defaults[] = {"X Label", "Y Label", "Untitled"};
  const std::string* labels[] = {&got.xlabel, &got.ylabel, &got.title};
  for (std::size_t l = 0; l < 3; ++l) {
    const std::string& from_file = words[2 + l];
    const std::string expected =
        total > 0 && from_file != nuls ? from_file : padded(defaults[l], 50);
    if (*labels[l] != expected) broken("label", std::string(defaults[l]));
  }
  return 0;
}
