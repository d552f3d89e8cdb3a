// The keyword prompt.
#include "support/dialogue.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/answer_decoding.hpp"
#include "support/ask_until.hpp"
#include "support/do_loop.hpp"
#include "support/edit_forms.hpp"
#include "support/key_buffer.hpp"
#include "support/messages.hpp"
#include "support/start_state.hpp"
#include "support/numbers.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace support {

std::string bkey(key_buffer_size, '\0');

namespace {

constexpr std::size_t max_typed = 80;   // characters of a typed line that count
constexpr int decoded_capacity = 2048;  // values of one numeric answer
constexpr std::size_t max_ranges = 10;  // ranges of one numeric answer

bool answer_cut = false;  // the last answer lost its end

enum class ValueType { real, text, integer, logical };

ValueType value_type(std::string_view letter) noexcept {
  switch (letter.empty() ? 'F' : letter.front()) {
    case 'A':
      return ValueType::text;
    case 'I':
      return ValueType::integer;
    case 'L':
      return ValueType::logical;
    default:
      return ValueType::real;
  }
}

bool files_on() noexcept { return write_files == 0; }

// A range of a numeric answer: the position of its first value in the
// decoded list and its number of colons (1 or 2).
struct Range {
  std::size_t first = 0;
  int colons = 1;
};

// What one call of the prompt works on.
struct Question {
  std::span<std::byte> area;
  std::size_t nelem = 0;
  ValueType type = ValueType::real;
  std::size_t len = 0;
  int mode = 0;
  std::string_view keyword;

  std::span<std::byte> element(std::size_t k) const { return area.subspan(k * len, len); }
  // The element count x element length bytes of the area (a text area
  // never beyond the caller's characters).
  std::span<std::byte> value_area() const {
    return area.first(std::min(nelem * len, area.size()));
  }
};

template <typename T>
T read_as(std::span<const std::byte> bytes) {
  T v;
  std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

template <typename T>
void write_as(std::span<std::byte> bytes, T v) {
  std::memcpy(bytes.data(), &v, sizeof v);
}

// --- echoes -------------------------------------------------------------

void echo_answer(const Question& q, int n, bool typed) {
  const std::string keyword_line = " " + std::string(q.keyword);
  if (n == -1) {
    terminal::write_line(keyword_line);
    if (files_on()) write_dialogue_line(lu::log, keyword_line);
  } else if (n == 0) {
    write_dialogue_line(lu::log, keyword_line);
  } else {
    const auto answer = std::string_view(bkey).substr(0, static_cast<std::size_t>(n));
    for (const std::string& line : answer_lines(q.keyword, answer)) {
      if (!typed) terminal::write_line(line);
      if (files_on()) write_dialogue_line(lu::log, line);
    }
  }
}

void emit_default_line(const Question& q, const std::string& line) {
  if (q.mode <= 2) terminal::write_line(line);
  if (files_on()) {
    write_dialogue_line(lu::log, line);
    write_dialogue_line(lu::save_file, line);
  }
}

// The line of one default element, or nothing at an end marker.
std::optional<std::string> default_element_line(const Question& q, std::size_t k) {
  const auto e = q.element(k);
  switch (q.type) {
    case ValueType::real: {
      if (read_as<float>(e) == end_marker) return std::nullopt;
      if (q.len == 4) return " " + format_g(read_as<float>(e), 13, 6) + "  ";
      return " " + format_g(read_as<double>(e), 16, 9);
    }
    case ValueType::integer: {
      const std::int64_t v = q.len == 2 ? std::int64_t{read_as<std::int16_t>(e)}
                                        : std::int64_t{read_as<std::int32_t>(e)};
      if (v == (q.len == 2 ? std::int64_t{int16_end_marker} : std::int64_t{int_end_marker})) {
        return std::nullopt;
      }
      return " " + format_i(v, 10);
    }
    case ValueType::logical: {
      std::int64_t v = 0;
      if (q.len == 1) v = read_as<std::int8_t>(e);
      if (q.len == 2) v = read_as<std::int16_t>(e);
      if (q.len == 4) v = read_as<std::int32_t>(e);
      return v != 0 ? " T" : " F";
    }
    case ValueType::text:
      break;
  }
  return std::nullopt;
}

void echo_default(const Question& q) {
  if (q.type == ValueType::text) {
    const auto chars = q.value_area();
    std::string line = " ";
    line.append(reinterpret_cast<const char*>(chars.data()), chars.size());
    emit_default_line(q, line);
    return;
  }
  for (std::size_t k = 0; k < q.nelem; ++k) {
    const auto line = default_element_line(q, k);
    if (!line) break;
    emit_default_line(q, *line);
  }
}

// --- numeric answers ----------------------------------------------------

// Finds the ranges of the answer (first:last or first:last:step, no blank
// or comma around a colon) and turns their colons into commas.  False after
// reporting a malformed range.
bool scan_ranges(std::size_t n, std::vector<Range>& ranges) {
  std::size_t values = 0;  // tokens before the current word
  std::size_t i = 0;
  auto end_of_text = [&](std::size_t at) { return at >= n || bkey[at] == '\0'; };
  while (!end_of_text(i)) {
    if (is_answer_separator(bkey[i])) {
      ++i;
      continue;
    }
    const std::size_t first = values;
    int colons = 0;
    bool empty_part = false;
    std::size_t part = 0;
    for (; !end_of_text(i) && !is_answer_separator(bkey[i]); ++i) {
      if (bkey[i] == ':') {
        if (part == 0) empty_part = true;
        ++colons;
        ++values;
        part = 0;
        bkey[i] = ',';
      } else {
        ++part;
      }
    }
    if (part == 0) empty_part = true;
    ++values;
    if (colons == 0) continue;
    if (colons > 2 || empty_part) {
      error(-1, "ERROR IN DO-LOOP");
      return false;
    }
    if (ranges.size() == max_ranges) {
      error(-1, "TOO MANY RANGES IN ONE ANSWER (AT MOST 10)");
      return false;
    }
    ranges.push_back({first, colons});
  }
  return true;
}

// Decodes a numeric answer of n characters into values.  False after
// reporting a token that is not a number.
bool decode_numeric(std::size_t n, std::vector<double>& values, std::vector<Range>& ranges) {
  if (!scan_ranges(n, ranges)) return false;
  const auto tokens = answer_tokens(bkey, static_cast<int>(n), decoded_capacity);
  values.clear();
  for (const AnswerToken& token : tokens) {
    const std::string chars = bkey.substr(token.start, token.width);
    if (token.numeric && token.value) {
      values.push_back(*token.value);
    } else if (chars == "$" || chars == "&") {
      if (!do_loop_running()) {
        error(-1, "NO DO-LOOP IS RUNNING: " + chars + " HAS NO VALUE");
        return false;
      }
      values.push_back(chars == "$" ? doval() : doval2());
    } else {
      error(-1, "NOT A NUMBER: " + chars);
      return false;
    }
  }
  return true;
}

enum class Stored { ok, exceeded, out_of_range };

// Stores the values (ranges expanded) into `work`, the element list of the
// question, and closes the list with an end marker when room remains.
Stored store_values(const Question& q, std::span<std::byte> work, const std::vector<double>& values,
                    const std::vector<Range>& ranges) {
  std::size_t next = 0;
  auto put = [&](double v) {
    if (next >= q.nelem) return Stored::exceeded;
    const auto e = work.subspan(next * q.len, q.len);
    if (q.type == ValueType::integer) {
      const double r = std::round(v);
      // The most negative value of the element is its end marker.
      const double limit = q.len == 2 ? std::numeric_limits<std::int16_t>::max()
                                      : std::numeric_limits<std::int32_t>::max();
      if (!(r >= -limit && r <= limit)) return Stored::out_of_range;
      if (q.len == 2) {
        write_as(e, nint<std::int16_t>(v));
      } else {
        write_as(e, nint<std::int32_t>(v));
      }
    } else if (q.len == 4) {
      const auto f = static_cast<float>(v);
      if (std::isinf(f) || f == end_marker) return Stored::out_of_range;
      write_as(e, f);
    } else {
      write_as(e, v);
    }
    ++next;
    return Stored::ok;
  };

  std::size_t r = 0;
  for (std::size_t j = 0; j < values.size();) {
    if (const Stored s = put(values[j]); s != Stored::ok) return s;
    if (r < ranges.size() && ranges[r].first == j) {
      const Range range = ranges[r++];
      if (j + static_cast<std::size_t>(range.colons) >= values.size()) return Stored::exceeded;
      double a = values[j];
      const double b = values[j + 1];
      const double step = range.colons == 2 ? values[j + 2] : 1.0;
      j += static_cast<std::size_t>(range.colons) + 1;
      // The count is taken in 32 bits, so that 0:0.3:0.1 gives 4 values.
      const auto count = saturate_cast<std::int64_t>(static_cast<float>((b - a) / step));
      for (std::int64_t m = 1; m <= count; ++m) {
        a += step;
        if (const Stored s = put(a); s != Stored::ok) return s;
      }
    } else {
      ++j;
    }
  }
  if (next < q.nelem) {
    const auto e = work.subspan(next * q.len, q.len);
    if (q.type == ValueType::integer) {
      if (q.len == 2) {
        write_as(e, int16_end_marker);
      } else {
        write_as(e, int_end_marker);
      }
    } else {
      write_as(e, end_marker);  // the first four bytes of an 8-byte element
    }
  }
  return Stored::ok;
}

// Stores the answer of n characters.  False after reporting why it was
// refused; the value area is then as it was.
bool store_answer(const Question& q, std::size_t n, const std::vector<double>& values,
                  const std::vector<Range>& ranges) {
  const auto area = q.value_area();
  switch (q.type) {
    case ValueType::text: {
      // (An empty area may have no address at all: copy_n copies nothing.)
      const std::size_t copied = std::min(n, area.size());
      std::copy_n(reinterpret_cast<const std::byte*>(bkey.data()), copied, area.begin());
      std::fill(area.begin() + static_cast<std::ptrdiff_t>(copied), area.end(), std::byte{0});
      return true;
    }
    case ValueType::logical: {
      if (q.nelem == 0) return true;
      const bool yes = std::string_view("YJTyjt").find(bkey[0]) != std::string_view::npos;
      const auto e = q.element(0);
      if (q.len == 1) write_as(e, static_cast<std::int8_t>(yes));
      if (q.len == 2) write_as(e, static_cast<std::int16_t>(yes));
      if (q.len == 4) write_as(e, static_cast<std::int32_t>(yes));
      return true;
    }
    case ValueType::real:
    case ValueType::integer:
      break;
  }
  // Built aside, so that a refused answer leaves the default in place.
  std::vector<std::byte> work(area.begin(), area.end());
  switch (store_values(q, work, values, ranges)) {
    case Stored::ok:
      std::copy(work.begin(), work.end(), area.begin());
      return true;
    case Stored::exceeded:
      error(-3, "NUMBER OF ARRAYELEMENTS EXCEEDED");
      return false;
    case Stored::out_of_range:
      error(-1, "VALUE OUT OF RANGE FOR THIS DATA TYPE");
      return false;
  }
  return false;
}

// True when the first n characters of the answer hold no value: only
// blanks and commas, up to a NUL (where the text ends for the decoder too).
bool holds_no_value(std::size_t n) {
  for (std::size_t i = 0; i < n && bkey[i] != '\0'; ++i) {
    if (!is_answer_separator(bkey[i])) return false;
  }
  return true;
}

// Why a typed line cannot be taken as an answer, or nothing.
std::optional<std::string> unusable_line(std::string_view line, bool numeric) {
  if (line.find('\0') != std::string_view::npos) return "AN ANSWER CANNOT HOLD A NUL CHARACTER";
  if (numeric && answer_cut) {
    return "A NUMERIC ANSWER CANNOT BE LONGER THAN " + std::to_string(max_typed) + " CHARACTERS";
  }
  return std::nullopt;
}

void ask(std::span<std::byte> area, int nelem, std::string_view type_letter, int len, int mode,
         std::string_view keyword, std::string_view text) {
  Question q;
  q.type = value_type(type_letter);
  q.mode = mode;
  q.keyword = keyword;
  switch (q.type) {
    case ValueType::real:
    case ValueType::integer: {
      const bool legal =
          q.type == ValueType::real ? (len == 4 || len == 8) : (len == 2 || len == 4);
      if (!legal) {
        fatal("ILLEGAL LENGTH OF PARAMETER FOR THIS DATA TYPE");
      }
      break;
    }
    case ValueType::logical:
      if (len != 1 && len != 2 && len != 4) {
        fatal("ILLEGAL LENGTH OF PARAMETER FOR LOGICAL DATA TYPE");
      }
      break;
    case ValueType::text:
      break;
  }
  q.len = len > 0 ? static_cast<std::size_t>(len) : 0;
  q.nelem = nelem > 0 ? static_cast<std::size_t>(nelem) : 0;
  // Never beyond the caller's area: whole numeric elements, or as many
  // characters of a text as there are.
  if (q.type != ValueType::text && q.nelem > area.size() / q.len) q.nelem = area.size() / q.len;
  q.area = area;
  const bool numeric = q.type == ValueType::real || q.type == ValueType::integer;

  int n = 0;
  getkey(keyword, n);
  if ((mode == 0 || mode == 1 || mode == 3) && n == -1) n = 0;
  const bool preset = n != 0;
  bool typed = false;

  const std::string text_line = " " + std::string(text);
  const std::string keyword_prompt = " " + std::string(keyword);
  answer_cut = false;
  for (;;) {
    terminal::write_line(text_line);
    if (files_on()) write_dialogue_line(lu::log, text_line);
    if (!preset) terminal::write(keyword_prompt);

    if (n == 0) {
      // Every line of the dialogue so far is in the files before the
      // program waits: a signal or a kill at the prompt loses none of them.
      flush_dialogue_files();
      // Only the characters an answer can hold are kept (the rest of a
      // longer line is dropped as it is read).
      std::optional<std::string> line = terminal::read_line(max_typed, &answer_cut);
      if (!line) {
        // The keyword is still waiting on the terminal line: end that line
        // so that the fatal message stands on its own.
        if (!preset) terminal::write_line("");
        end_of_input();
      }
      bkey.replace(0, line->size(), *line);
      n = static_cast<int>(line->size());
      typed = true;
      // An answer is taken whole or not at all: a NUL would end it early,
      // and a numeric answer cut short could be another number.
      if (const auto why = unusable_line(*line, numeric)) {
        error(-1, *why);
        n = 0;
        continue;
      }
    }
    if (numeric && n > 0 && holds_no_value(static_cast<std::size_t>(n))) n = 0;

    echo_answer(q, n, typed);
    if (n != -1 && files_on()) savep(keyword, n);

    const bool use_default = n <= 0;
    std::vector<double> values;
    std::vector<Range> ranges;
    if (!use_default && numeric && !decode_numeric(static_cast<std::size_t>(n), values, ranges)) {
      n = 0;
      continue;
    }
    if (mode == 0 && use_default) {
      error(-1, "NO DEFAULT IS POSSIBLE");
      n = 0;
      continue;
    }
    if (use_default) {
      echo_default(q);
      // The answer is in the files before the program goes on with it.
      flush_dialogue_files();
      return;
    }
    if (q.type == ValueType::text && static_cast<std::size_t>(n) > q.value_area().size())
      answer_cut = true;
    if (store_answer(q, static_cast<std::size_t>(n), values, ranges)) {
      flush_dialogue_files();
      return;
    }
    n = 0;
  }
}

}  // namespace

namespace {

// Units whose last dialogue line could not be written (reported once).
std::array<bool, lu::max_unit + 1> failing{};

}  // namespace

void start_state::reset_dialogue() {
  bkey.assign(key_buffer_size, '\0');
  failing.fill(false);
  answer_cut = false;
}

bool last_answer_cut() noexcept { return answer_cut; }

void usrinp_file_name(std::span<char> name, int mode, std::string_view keyword,
                      std::string_view text) {
  const std::string fallback(name.begin(), name.end());
  (void)ask_until(
      [&] {
        std::copy(fallback.begin(), fallback.end(), name.begin());
        usrinp_char(name, mode, keyword, text);
        return last_answer_cut();
      },
      [&](bool cut) -> std::string {
        if (!cut) return "";
        return "The file name is longer than " + std::to_string(name.size()) + " characters";
      });
}

namespace {

// Reports a failed write of a dialogue file once for a run of failures.
// Only bytes that reached the file end a run: a line kept in the unit's
// buffer may still fail to land.
void note_dialogue_write(int unit, std::error_code ec, bool landed) {
  if (unit < 0 || unit > lu::max_unit) return;
  bool& reported = failing[static_cast<std::size_t>(unit)];
  if (!ec) {
    if (landed) reported = false;
    return;
  }
  if (reported) return;
  reported = true;
  std::string name = unit_name(unit);
  if (name.empty()) name = default_unit_name(unit);
  error(0, "CANNOT WRITE " + name + ": " + ec.message());
}

}  // namespace

void write_dialogue_line(int unit, std::string_view line) {
  note_dialogue_write(unit, write_line(unit, line), false);
}

void flush_dialogue_files() {
  for (const int unit : {lu::log, lu::save_file}) {
    if (is_connected(unit)) note_dialogue_write(unit, flush_unit(unit), true);
  }
}

std::vector<std::string> close_dialogue_files() {
  std::vector<std::string> unsaid;
  for (const int unit : {lu::log, lu::save_file}) {
    if (!is_connected(unit)) continue;
    const std::string name = unit_name(unit);
    const std::error_code ec = close_unit(unit);
    if (ec && !failing[static_cast<std::size_t>(unit)]) unsaid.push_back(name + ": " + ec.message());
  }
  return unsaid;
}

void usrinp(std::span<std::byte> area, int nelem, std::string_view type, int len, int mode,
            std::string_view keyword, std::string_view text) {
  ask(area, nelem, type, len, mode, keyword, text);
}

void usrinp_char(int nelem, std::string_view type, int len, int mode, std::string_view keyword,
                 std::string_view text, std::span<char> area) {
  ask(std::as_writable_bytes(area), nelem, type, len, mode, keyword, text);
}

void usrinp(std::span<float> values, int mode, std::string_view keyword, std::string_view text) {
  ask(std::as_writable_bytes(values), static_cast<int>(values.size()), "F", 4, mode, keyword, text);
}

void usrinp(std::span<double> values, int mode, std::string_view keyword, std::string_view text) {
  ask(std::as_writable_bytes(values), static_cast<int>(values.size()), "F", 8, mode, keyword, text);
}

void usrinp(std::span<std::int32_t> values, int mode, std::string_view keyword,
            std::string_view text) {
  ask(std::as_writable_bytes(values), static_cast<int>(values.size()), "I", 4, mode, keyword, text);
}

void usrinp(std::span<std::int16_t> values, int mode, std::string_view keyword,
            std::string_view text) {
  ask(std::as_writable_bytes(values), static_cast<int>(values.size()), "I", 2, mode, keyword, text);
}

void usrinp_logical(std::int32_t& value, int mode, std::string_view keyword,
                    std::string_view text) {
  ask(std::as_writable_bytes(std::span<std::int32_t>(&value, 1)), 1, "L", 4, mode, keyword, text);
}

void usrinp_char(std::span<char> area, int mode, std::string_view keyword, std::string_view text) {
  ask(std::as_writable_bytes(area), 1, "A", static_cast<int>(area.size()), mode, keyword, text);
}

}  // namespace support
