// colplot's column reading: the whole program run in process (layout
// dialogue, counting pass, header lines, column lists, reading pass) on
// fuzzed data files, with the graph driver replaced by a recorder of the
// arrays it is handed.
//
// Input: byte 0 the layout (1-3), byte 1 the header lines (0-3), byte 2 the
// number of curves per file (1-4), then one byte per column number of the
// abscissa and ordinate lists (mostly 1-8, sometimes up to 64); the rest is
// the first data file, and after a line "%%" the second (layouts 2 and 3).
//
// Invariants, against an independent reading of the same bytes (lines as
// support::read_line gives them, words as runs of bytes 33-127, at most 64
// a line, numbers by the documented grammar and strtof):
// - a file's column count is the most words of its data lines; a list
//   naming a column beyond it is refused with "Column N is beyond the M
//   columns of FILE" (the first such column of the list) and asked again,
//   and the answer then given (each such column wrapped into the file's
//   columns) is the one used;
// - a file shorter than its header stops the run (status 1) when it is
//   read; a file without data (no data line, or no word on any) stops it
//   with "FILE holds no data" in layouts 1 and 2, before its columns are
//   asked; in layout 3 it is skipped with "FILE holds no data; it is
//   skipped" and the run goes on with the others, and stops with "None of
//   the files named holds data" when no file does;
// - the counting pass and the reader agree with it: curve count, point
//   counts (layout 2: the shorter file), array height, the count report of
//   every file read;
// - every value handed to the driver is the word's strtof value, bit for
//   bit, and the end marker where a line lacks the column;
// - the run stops (status 1) exactly when one of the above says so or a
//   used word is not a finite single-precision number, naming the first
//   such line and column in reading order; refusals and skips are said
//   exactly as often as the reading expects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colplot/program.hpp"
#include "colplot/testing.hpp"
#include "fuzz/session_folder.hpp"
#include "graph/xyplot.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/value_lists.hpp"

namespace {

// What the program handed to the graph driver.
struct DriverCall {
  bool made = false;
  std::vector<float> x, y;
  std::int32_t ndim = 0, nplot = 0;
  std::vector<std::int32_t> npts;
};
DriverCall driver_call;

[[noreturn]] void broken(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "colplot_columns: %s %s\n", what, detail.c_str());
  std::abort();
}

// Word `column` (1-based) of a line: runs of bytes 33-127, at most 64.
std::optional<std::string_view> word_of(std::string_view line, int column) {
  int n = 0;
  std::size_t i = 0;
  while (n < 64) {
    while (i < line.size() && (static_cast<unsigned char>(line[i]) <= 32 ||
                               static_cast<unsigned char>(line[i]) >= 128))
      ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && static_cast<unsigned char>(line[i]) > 32 &&
           static_cast<unsigned char>(line[i]) < 128)
      ++i;
    if (++n == column) return line.substr(start, i - start);
  }
  return std::nullopt;
}

int count_words(std::string_view line) {
  int n = 0;
  while (n < 64 && word_of(line, n + 1)) ++n;
  return n;
}

// A word's value: optional sign, digits with an optional point (one digit
// at least), optional exponent (E or D with an optional sign, or a sign
// alone, then digits), read by strtof; nothing when the word is not such a
// number or its value is beyond single precision.
std::optional<float> reference_value(std::string_view word) {
  std::string text;
  std::size_t i = 0;
  const auto digit = [&](std::size_t k) {
    return k < word.size() && word[k] >= '0' && word[k] <= '9';
  };
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) text += word[i++];
  int digits = 0;
  while (digit(i)) text += word[i++], ++digits;
  if (i < word.size() && word[i] == '.') {
    text += word[i++];
    while (digit(i)) text += word[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < word.size()) {
    const char c = word[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
    } else if (c != '+' && c != '-') {
      return std::nullopt;
    }
    text += 'e';
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) text += word[i++];
    if (!digit(i)) return std::nullopt;
    while (digit(i)) text += word[i++];
    if (i != word.size()) return std::nullopt;
  }
  const float v = std::strtof(text.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::uint8_t take(std::span<const std::uint8_t>& in) {
  if (in.empty()) return 0;
  const std::uint8_t b = in.front();
  in = in.subspan(1);
  return b;
}

std::int32_t column_from(std::uint8_t b) { return b < 224 ? 1 + b % 8 : 1 + b % 64; }

struct FilePlan {
  std::string name;
  std::vector<std::string_view> lines;
  std::vector<std::int32_t> absc, ord;
  std::int64_t data_lines = 0;
  int columns = 0;  // the most words of a data line
  bool short_of_header = false;
  bool read = false;  // reached by the dialogue: its header echoed
  bool holds_no_data() const { return data_lines == 0 || columns == 0; }
};

// A header line as the program echoes it: its first 132 bytes, those
// below 32 and from 128 up blanked, padded with blanks to 132.
std::string header_echo(std::string_view line) {
  std::string echo(line.substr(0, 132));
  for (char& c : echo) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 128) c = ' ';
  }
  echo.resize(132, ' ');
  return echo + "\n";
}

std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

std::string list_text(const std::vector<std::int32_t>& list) {
  std::string text;
  for (const std::int32_t c : list) text += (text.empty() ? "" : ",") + std::to_string(c);
  return text;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The graph driver, replaced: the arrays as colplot1 fills them.
namespace graph {
void xyplot(std::span<float> x, std::span<float> y, std::int32_t ndim, std::int32_t nplot,
            std::span<const std::int32_t> npts, std::span<const std::int32_t>,
            std::span<const std::int32_t>, std::span<const std::int32_t>, std::span<std::int32_t>,
            std::array<bool, 2>&, std::span<std::int32_t>, std::int32_t, std::int32_t,
            std::string_view, std::string_view, std::string_view, std::string_view, std::int32_t) {
  driver_call.made = true;
  driver_call.x.assign(x.begin(), x.end());
  driver_call.y.assign(y.begin(), y.end());
  driver_call.ndim = ndim;
  driver_call.nplot = nplot;
  driver_call.npts.assign(npts.begin(), npts.end());
}
}  // namespace graph

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_session::enter_scratch_folder("colplot_columns");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  const int layout = 1 + take(in) % 3;
  const int header = take(in) % 4;
  const int ncol = 1 + take(in) % 4;
  const int nfiles = layout == 1 ? 1 : 2;
  std::vector<FilePlan> files(static_cast<std::size_t>(nfiles));
  for (FilePlan& f : files) {
    for (int c = 0; c < ncol; ++c) f.absc.push_back(column_from(take(in)));
    for (int c = 0; c < ncol; ++c) f.ord.push_back(column_from(take(in)));
  }
  const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
  const std::size_t split = text.find("\n%%\n");
  const std::string_view texts[2] = {text.substr(0, split),
                                     split == std::string_view::npos ? "" : text.substr(split + 4)};
  if (layout == 2) {
    files[0].ord.clear();  // the abscissa file, then the ordinate file
    files[1].absc.clear();
  }

  fuzz_session::empty_scratch_folder();
  colplot::reset_for_tests();
  driver_call = DriverCall{};
  for (int k = 0; k < nfiles; ++k) {
    FilePlan& f = files[static_cast<std::size_t>(k)];
    f.name = "d" + std::to_string(k + 1) + ".dat";
    fuzz_session::put_file(f.name, texts[k]);
    f.lines = fuzz_session::lines_as_read(texts[k]);
    f.short_of_header = static_cast<std::int64_t>(f.lines.size()) < header;
    f.data_lines = std::max<std::int64_t>(0, static_cast<std::int64_t>(f.lines.size()) - header);
    for (std::size_t i = static_cast<std::size_t>(header); i < f.lines.size(); ++i)
      f.columns = std::max(f.columns, count_words(f.lines[i]));
  }

  // The dialogue as the reading expects it to go: the answers typed, the
  // refusals and skips it must say, the files plotted, and the stop (the
  // first one in dialogue order) when there is one.
  std::string answers = std::to_string(layout) + "\n";
  std::vector<std::string> refusals, skips;
  std::vector<const FilePlan*> used;  // the files plotted, in order
  std::string failure;
  const auto list_answer = [&](FilePlan& f, std::vector<std::int32_t>& list) {
    answers += list_text(list) + "\n";
    const auto beyond =
        std::find_if(list.begin(), list.end(), [&](std::int32_t c) { return c > f.columns; });
    if (beyond == list.end()) return;
    refusals.push_back("Column " + std::to_string(*beyond) + " is beyond the " +
                       std::to_string(f.columns) + (f.columns == 1 ? " column of " : " columns of ") +
                       f.name + "\n");
    for (std::int32_t& c : list) {
      if (c > f.columns) c = 1 + (c - 1) % f.columns;
    }
    answers += list_text(list) + "\n";
  };
  const auto short_failure = [&](const FilePlan& f) {
    return f.name + " has fewer lines than its " + std::to_string(header) + " header lines";
  };
  if (layout != 3) {
    for (FilePlan& f : files) {
      answers += f.name + "\n" + std::to_string(header) + "\n";
      f.read = true;
      if (f.short_of_header) {
        failure = short_failure(f);
        break;
      }
      if (f.holds_no_data()) {
        failure = f.name + " holds no data\n";
        break;
      }
      if (!f.absc.empty()) list_answer(f, f.absc);
      if (!f.ord.empty()) list_answer(f, f.ord);
      used.push_back(&f);
    }
  } else {
    for (FilePlan& f : files) {
      answers += f.name + "\n" + std::to_string(header) + "\n";
      f.read = true;
      if (f.short_of_header) {
        failure = short_failure(f);
        break;
      }
      if (f.holds_no_data()) {
        skips.push_back(f.name + " holds no data; it is skipped\n");
      } else {
        list_answer(f, f.absc);
        list_answer(f, f.ord);
        used.push_back(&f);
      }
    }
    answers += "0\n";
    if (failure.empty() && used.empty()) failure = "None of the files named holds data\n";
  }
  answers += "none.dat\n";  // no setup file: the simple defaults

  fuzz_session::start_input(answers);
  int status = 0;
  try {
    colplot::run_colplot();
  } catch (const support::StopRequested& stop) {
    status = stop.status == 0 ? -1 : stop.status;
  }
  const std::string screen = support::terminal::take_output();
  fuzz_session::end_input();

  // What the program said itself: a text on the screen as often as the
  // reading expects, less its copies in the header lines echoed (a header
  // line may hold any text; a message never spans lines, so none starts in
  // one line and ends in another).
  std::string echoes;
  for (const FilePlan& f : files) {
    if (!f.read) break;
    for (std::size_t i = 0; i < f.lines.size() && i < static_cast<std::size_t>(header); ++i)
      echoes += header_echo(f.lines[i]);
  }
  const auto said = [&](std::string_view what) {
    return occurrences(screen, what) - occurrences(echoes, what);
  };
  // The refusals and skips, each said as often as expected and no others.
  for (const auto* expected : {&refusals, &skips}) {
    for (const std::string& text : *expected) {
      const auto times = static_cast<std::size_t>(std::count(expected->begin(), expected->end(), text));
      if (said(" " + text) != times) broken("not said as often as expected:", text);
    }
  }
  if (said(" is beyond the ") != refusals.size())
    broken("column refusals said", std::to_string(said(" is beyond the ")));
  if (said("; it is skipped\n") != skips.size())
    broken("skips said", std::to_string(said("; it is skipped\n")));
  const bool no_data_stop = failure.ends_with(" holds no data\n");
  if (said(" holds no data\n") != (no_data_stop ? 1u : 0u))
    broken("a file said to hold no data", no_data_stop ? "not once" : "wrongly");
  const bool none_stop = failure == "None of the files named holds data\n";
  if (said("None of the files named holds data") != (none_stop ? 1u : 0u))
    broken("no file said to hold data", none_stop ? "not once" : "wrongly");

  // The first bad word of the files plotted, in reading order.
  std::int64_t points[2] = {0, 0};
  for (std::size_t k = 0; k < used.size(); ++k) points[k] = used[k]->data_lines;
  if (layout == 2 && used.size() == 2) points[0] = points[1] = std::min(points[0], points[1]);
  if (failure.empty()) {
    for (std::size_t k = 0; k < used.size() && failure.empty(); ++k) {
      const FilePlan& f = *used[k];
      for (std::int64_t row = 0; row < points[k] && failure.empty(); ++row) {
        const std::string_view line = f.lines[static_cast<std::size_t>(header + row)];
        for (const auto* list : {&f.absc, &f.ord}) {
          for (const std::int32_t c : *list) {
            const auto word = word_of(line, c);
            if (word && !reference_value(*word)) {
              failure = "Line " + std::to_string(header + row + 1) + " of " + f.name + ", column " +
                        std::to_string(c) + ": ";
              break;
            }
          }
          if (!failure.empty()) break;
        }
      }
    }
  }

  if (!failure.empty()) {
    if (status != 1) broken("a run went on past a bad file:", failure);
    if (said(failure) == 0) broken("the stop does not say", failure);
    if (driver_call.made) broken("the graph driver was called on a stopped run");
    return 0;
  }
  if (status != 0) broken("a run stopped on good files; status", std::to_string(status));
  if (!driver_call.made) broken("the graph driver was not called");

  // Counts.
  const std::int64_t maxpts = std::max(points[0], points[1]);
  const int ncurves = layout == 2 ? ncol : ncol * static_cast<int>(used.size());
  if (driver_call.nplot != ncurves) broken("curve count", std::to_string(driver_call.nplot));
  if (driver_call.ndim != maxpts + 4) broken("array height", std::to_string(driver_call.ndim));
  if (driver_call.npts.size() != static_cast<std::size_t>(ncurves)) broken("point count list");
  // The counting pass's report of each file, in the log (a skipped file's
  // too).
  const std::string log = fuzz_session::file_bytes("COLPLOT.LOG");
  for (const FilePlan& f : files) {
    char report[96];
    std::snprintf(report, sizeof report, " There are %3d columns of data, and %lld lines of data\n",
                  f.columns, static_cast<long long>(f.data_lines));
    if (log.find(report) == std::string::npos) broken("count report missing:", report);
  }
  for (int c = 0; c < ncurves; ++c) {
    const int k = layout == 3 ? c / ncol : 0;
    if (driver_call.npts[static_cast<std::size_t>(c)] != points[k])
      broken("point count of curve", std::to_string(c + 1));
  }

  // Values, bit for bit.
  const auto check = [&](const std::vector<float>& array, const FilePlan& f, std::int64_t rows,
                         std::int32_t column, int curve, const char* axis) {
    for (std::int64_t row = 0; row < rows; ++row) {
      const std::string_view line = f.lines[static_cast<std::size_t>(header + row)];
      const auto word = word_of(line, column);
      const float expected = word ? *reference_value(*word) : support::end_marker;
      const float got =
          array[static_cast<std::size_t>(curve) * static_cast<std::size_t>(driver_call.ndim) +
                static_cast<std::size_t>(row)];
      if (!same_bits(got, expected)) {
        std::fprintf(stderr, "%s of curve %d, line %lld, word \"%.*s\": %.9g, not %.9g\n", axis,
                     curve + 1, static_cast<long long>(header + row + 1),
                     word ? static_cast<int>(word->size()) : 0, word ? word->data() : "",
                     static_cast<double>(got), static_cast<double>(expected));
        broken("a value is not what the text says");
      }
    }
  };
  for (int c = 0; c < ncurves; ++c) {
    const int k = layout == 3 ? c / ncol : 0;
    const int slot = layout == 3 ? c % ncol : c;
    const FilePlan& xf = *used[static_cast<std::size_t>(k)];
    const FilePlan& yf = *used[static_cast<std::size_t>(layout == 2 ? 1 : k)];
    check(driver_call.x, xf, points[k], xf.absc[static_cast<std::size_t>(slot)], c, "x");
    check(driver_call.y, yf, points[k], yf.ord[static_cast<std::size_t>(slot)], c, "y");
  }
  return 0;
}
