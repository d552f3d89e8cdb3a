#include "colplot/setup_file.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "colplot/file_dialogue.hpp"
#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace colplot {

XyplotSetup xyplot__setup;
XyplotSetupChar xyplot__setup_char;
std::string setup_file_name;

namespace {

constexpr std::size_t seen_width = 80;  // characters of a line the index sees

constexpr std::array<std::string_view, section_count> section_keys = {
    "LINE VECTOR STYLE", "PEN WIDTH", "LINE TYPE", "SYMBOL", "SYMBOL HEIGHT", "COLOR"};

// Every key, as it ends a section: compared over its length without
// trailing blanks.
constexpr std::array<std::string_view, 11> all_keys = {
    "LINE VECTOR STYLE", "PEN WIDTH", "LINE TYPE", "SYMBOL",  "SYMBOL HEIGHT", "INVERT X",
    "INVERT Y",          "COLOR",     "X LABEL",   "Y LABEL", "TITLE"};

bool begins_with(const std::string& line, std::string_view key) {
  return line.compare(0, key.size(), key) == 0;
}

// Whether `line` ends the section of `own`: it begins with another key (the
// "SYMBOL HEIGHT" section is not ended by "SYMBOL").
bool ends_section(const std::string& line, std::string_view own) {
  for (const std::string_view key : all_keys) {
    if (key == own) continue;
    if (own == "SYMBOL HEIGHT" && key == "SYMBOL") continue;
    if (begins_with(line, key)) return true;
  }
  return false;
}

// The index of the first line beginning with `key`, or lines.size().
std::size_t find_key(std::span<const std::string> lines, std::string_view key) {
  return static_cast<std::size_t>(
      std::find_if(lines.begin(), lines.end(),
                   [&](const std::string& l) { return begins_with(l, key); }) -
      lines.begin());
}

// Copies the start of the line after the first `key` line into `out`; the
// area is left as it was when there is no such line.
void take_next_line(std::span<const std::string> lines, std::string_view key,
                    std::span<char> out) {
  const std::size_t at = find_key(lines, key);
  if (at + 1 >= lines.size()) return;
  const std::string& next = lines[at + 1];
  std::copy_n(next.begin(), out.size(), out.begin());  // lines are padded to 80
}

}  // namespace

void index_setup_lines(std::span<const std::string> raw) {
  std::vector<std::string> lines;
  lines.reserve(raw.size());
  for (const std::string& l : raw) lines.push_back(support::padded(l, seen_width));

  const auto total = static_cast<std::int32_t>(std::min<std::size_t>(lines.size(), INT32_MAX));
  xyplot__setup.words[0] = total;
  for (int k = 0; k < section_count; ++k) {
    const std::string_view key = section_keys[static_cast<std::size_t>(k)];
    const std::size_t at = find_key(lines, key);
    std::int32_t line_number = total;
    std::int32_t count = -1;
    if (at < lines.size()) {
      line_number = static_cast<std::int32_t>(at + 1);
      count = 0;
      for (std::size_t i = at + 1; i < lines.size() && !ends_section(lines[i], key); ++i) ++count;
    }
    xyplot__setup.words[static_cast<std::size_t>(1 + k)] = line_number;
    xyplot__setup.words[static_cast<std::size_t>(7 + k)] = count;
  }
  take_next_line(lines, "INVERT X", xyplot__setup_char.invert_x());
  take_next_line(lines, "INVERT Y", xyplot__setup_char.invert_y());
  take_next_line(lines, "X LABEL ", xyplot__setup_char.xlabel());
  take_next_line(lines, "Y LABEL ", xyplot__setup_char.ylabel());
  take_next_line(lines, "TITLE   ", xyplot__setup_char.title());
}

void xyplot_setup(int lu) {
  xyplot__setup.words[0] = 0;
  setup_file_name.clear();
  cfile = "xyplot_setup.dat";
  support::usrinp_char(std::span(cfile.data(), cfile.size()), 1, "SETUP_FILE=",
                       "Open the setup file:  (default = xyplot_setup.dat)");
  cfile_nuls_to_blanks();
  const std::string name(cfile.trimmed());

  support::OpenRequest request;
  request.name = name;
  request.status = support::FileStatus::old;
  request.access = support::AccessMode::read_only;
  if (name.empty() || support::open_unit(lu, request)) {
    support::error(-1, (name.empty() ? std::string("The setup file") : name) + " was not found");
    support::message("Simple defaults will be used instead");
    return;
  }
  setup_file_name = name;
  std::vector<std::string> lines;
  std::error_code ec;
  while (auto line = support::read_line(lu, &ec)) {
    if (line->size() > seen_width) line->resize(seen_width);
    lines.push_back(std::move(*line));
  }
  index_setup_lines(lines);
}

}  // namespace colplot
