/*
 * Builds the per-curve words for the graph driver, starting from the simple defaults and then
 * taking the setup file's value sections when the setup record says there are lines. Each section
 * is found through its key line in the record and reread from the unit. Its values are spread
 * cyclically over all curves, and pen width and symbol height are packed into the high parts of
 * the style and symbol words. Labels come from the character record, and padded defaults are
 * written back into it where the file gives none.
 */
#include "colplot/curve_styles.hpp"

#include <algorithm>
#include <string_view>

#include "colplot/setup_file.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace colplot {

namespace {

constexpr std::size_t label_width = 50;
constexpr std::size_t value_width = 9;  // columns of a value line

bool all_nul(std::span<const char> text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\0'; });
}

// Reads the values of a section into `entries` (defaults where it has none).
void read_section(int lu, Section section, std::span<std::int32_t> entries,
                  std::int32_t fallback) {
  // A section with no values gives every curve the fallback without touching the unit.
  const std::int32_t n = xyplot__setup.value_count(section);
  if (n <= 0) {
    std::fill(entries.begin(), entries.end(), fallback);
    return;
  }
  const std::int32_t key_line = xyplot__setup.key_line(section);
  (void)support::rewind_unit(lu);
  for (std::int32_t i = 0; i < key_line; ++i) {
    // A file ending before the key line returns at once, leaving the defaults already placed in
    // entries.
    if (!support::read_line(lu)) return;
  }
  const auto count = std::min<std::size_t>(entries.size(), static_cast<std::size_t>(n));
  // Entries the file does not reach start at 0 until repeat_cyclically copies the first n values
  // over them.
  std::fill(entries.begin(), entries.end(), 0);
  for (std::size_t c = 0; c < count; ++c) {
    const auto line = support::read_line(lu);
    if (!line) break;
    const std::string_view field = std::string_view(*line).substr(0, value_width);
    // Blanks inside the field are ignored, as around it: "1 2" is 12.
    std::string digits(field);
    std::erase(digits, ' ');
    const auto v = support::read_field_i(digits);
    if (!v) {
      support::fatal("Line " + std::to_string(static_cast<std::int64_t>(key_line) + 1 +
                                              static_cast<std::int64_t>(c)) +
                     " of " + setup_file_name + ": \"" + std::string(support::trim(field)) +
                     "\" is not an integer");
    }
    entries[c] = static_cast<std::int32_t>(*v);  // nine columns always fit
  }
  repeat_cyclically(entries, n);
}

bool inverted(std::span<const char> word) {
  const std::string_view w(word.data(), word.size());
  return w == "YES    " || w == "TRUE   " || w == ".TRUE. ";
}

// A label from the setup file, or its default (stored back).
std::string label(std::span<char> area, bool from_file, std::string_view fallback) {
  // An all-NUL area counts as unset even when a setup file was read.
  if (!from_file || all_nul(area)) {
    const std::string text = support::padded(fallback, label_width);
    std::copy(text.begin(), text.end(), area.begin());
  }
  return std::string(area.data(), area.size());
}

}  // namespace

void repeat_cyclically(std::span<std::int32_t> entries, int n) noexcept {
  // Nothing repeats when n is not positive or the first n already cover every entry; with n 3 and
  // 7 entries, entries 3 to 6 take entries 0, 1, 2, 0.
  if (n <= 0 || static_cast<std::size_t>(n) >= entries.size()) return;
  for (std::size_t c = static_cast<std::size_t>(n); c < entries.size(); ++c) {
    entries[c] = entries[c % static_cast<std::size_t>(n)];
  }
}

std::int32_t packed_word(std::int32_t low, std::int32_t high, std::uint32_t factor) noexcept {
  // Unsigned arithmetic makes the wrap defined: style 2 with pen width 3 and factor 256 gives 770.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) +
                                   factor * static_cast<std::uint32_t>(high));
}

CurveStyles curve_styles(int ncurves, int lu) {
  const auto n = static_cast<std::size_t>(std::max(ncurves, 0));
  CurveStyles s;
  s.style.assign(n, 0);
  s.mode.assign(n, default_line_type);
  s.symbol.assign(n, default_symbol);
  s.color.assign(n, default_color);
  const bool from_file = xyplot__setup.lines() != 0;
  if (from_file) {
    std::vector<std::int32_t> work(n, 0);
    read_section(lu, Section::line_vector_style, s.style, 0);
    read_section(lu, Section::pen_width, work, 0);
    // work is reused: it holds pen widths here and symbol heights below, and each section is read
    // over it before use.
    for (std::size_t c = 0; c < n; ++c) s.style[c] = packed_word(s.style[c], work[c], 256);
    read_section(lu, Section::line_type, s.mode, default_line_type);
    read_section(lu, Section::symbol, s.symbol, default_symbol);
    read_section(lu, Section::symbol_height, work, 0);
    for (std::size_t c = 0; c < n; ++c) s.symbol[c] = packed_word(s.symbol[c], work[c], 65536);
    read_section(lu, Section::color, s.color, default_color);
    s.invert = {inverted(xyplot__setup_char.invert_x()), inverted(xyplot__setup_char.invert_y())};
  }
  s.xlabel = label(xyplot__setup_char.xlabel(), from_file, "X Label");
  s.ylabel = label(xyplot__setup_char.ylabel(), from_file, "Y Label");
  s.title = label(xyplot__setup_char.title(), from_file, "Untitled");
  return s;
}

}  // namespace colplot
