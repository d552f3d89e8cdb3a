// The key buffer of preset answers and the save file of given answers.
#include "support/key_buffer.hpp"

#include <system_error>

#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace support {

namespace {

constexpr std::size_t long_answer = 50;
constexpr std::size_t save_line_text = 132;

// Starts out as NUL characters: no entries.
std::string& buffer() {
  static std::string keys(key_buffer_size, '\0');
  return keys;
}

std::uint64_t taken = 0;  // preset answers taken by getkey

void set_buffer(std::string text) {
  text.resize(key_buffer_size, ' ');
  buffer() = std::move(text);
}

}  // namespace

std::vector<std::string> answer_lines(std::string_view keyword, std::string_view answer) {
  std::vector<std::string> lines;
  std::string first = " ";
  first += keyword;
  if (answer.size() < long_answer) {
    first += answer;
    lines.push_back(std::move(first));
    return lines;
  }
  lines.push_back(std::move(first));
  std::size_t i = 0;
  while (true) {
    i = answer.find_first_not_of(' ', i);
    if (i == std::string_view::npos) break;
    std::size_t end = answer.find(' ', i);
    // The last word runs to the end of the answer.
    if (end == std::string_view::npos ||
        answer.find_first_not_of(' ', end) == std::string_view::npos) {
      end = answer.size();
    }
    lines.push_back(" " + std::string(answer.substr(i, end - i)));
    i = end;
  }
  return lines;
}

void strkey(std::string_view text) { set_buffer(text.size() <= 2 ? "()" : std::string(text)); }

void addkey(std::string_view text) {
  const std::string& keys = buffer();
  const std::size_t close = keys.rfind(')');
  const std::size_t kept = close == std::string::npos ? 0 : close;
  std::string next = keys.substr(0, kept);
  if (!(kept >= 1 && keys[kept - 1] == '=')) next += ' ';
  next += text;
  next += ')';
  set_buffer(std::move(next));
  if (buffer().find(')') == std::string::npos) error(-3, "PARAMETER BUFFER HAS OVERFLOWED");
}

void getkey(std::string_view keyword, int& n) {
  n = -1;
  if (keyword.empty()) return;
  const std::string& keys = buffer();
  const std::size_t s = keys.find(keyword);
  if (s == std::string::npos) return;
  const std::size_t equals = keys.find('=', s);
  if (equals == std::string::npos) return;
  const std::size_t e = equals + 1;

  // The value runs up to the blank in front of the next keyword, or to the
  // closing ")".  An "=" with no blank before it belongs to the value, and
  // so does the ">=" operator of an expression.
  const bool expression = keyword == "Expression=";
  std::size_t end = std::string::npos;
  for (std::size_t from = e;;) {
    const std::size_t next = keys.find('=', from);
    if (next == std::string::npos) break;
    if (expression && keys[next - 1] == '>') {
      from = next + 1;
      continue;
    }
    const std::size_t blank = keys.find_last_of(' ', next - 1);
    if (blank != std::string::npos && blank >= e) {
      end = blank;
      break;
    }
    from = next + 1;
  }
  if (end == std::string::npos) {
    const std::size_t close = keys.rfind(')');
    if (close != std::string::npos && close >= e) {
      end = close;
    } else {
      const std::size_t last = keys.find_last_not_of(std::string_view(" \0", 2));
      end = last == std::string::npos || last < e ? e : last + 1;
    }
  }

  n = static_cast<int>(end - e);
  std::string value = keys.substr(e, end - e);
  value.resize(key_buffer_size, ' ');
  bkey = std::move(value);
  if (n != 0) {
    ++taken;
    // The entry goes with the blank (or the "(") in front of it.
    set_buffer(keys.substr(0, s >= 1 ? s - 1 : 0) + keys.substr(end));
  }
}

std::string_view key_buffer() noexcept { return buffer(); }

std::uint64_t presets_taken() noexcept { return taken; }

void save(std::string_view file) {
  OpenRequest request;
  request.name = std::string(trim_right(file));
  request.status = FileStatus::unknown;
  if (const std::error_code ec = open_unit(lu::save_file, request)) {
    error(-3, "OPEN ERROR FOR SAVE FILE");
  }
}

void restr(std::string_view file) {
  OpenRequest request;
  request.name = std::string(trim_right(file));
  request.status = FileStatus::old;
  request.access = AccessMode::read_only;
  if (const std::error_code ec = open_unit(lu::save_file, request)) {
    if (ec == std::errc::no_such_file_or_directory) {
      error(-2, "CANT FIND THE SAVE FILE");
    } else {
      error(-3, "OPEN ERROR FOR SAVE FILE");
    }
    return;
  }
  rewind_unit(lu::save_file);
  while (const auto line = read_line(lu::save_file)) {
    // The first column is the blank that every save-file line starts with.
    const std::string_view rest = std::string_view(*line).substr(line->empty() ? 0 : 1);
    addkey(rest.substr(0, save_line_text));
  }
  close_unit(lu::save_file);
}

void savec(std::string_view status) {
  const bool remove = to_upper(trim(status)) == "DELETE";
  close_unit(lu::save_file, remove ? CloseMode::remove : CloseMode::keep);
}

void savep(std::string_view keyword, int n) {
  const std::size_t length = n < 1 ? 0 : std::min(static_cast<std::size_t>(n), bkey.size());
  for (const std::string& line : answer_lines(keyword, std::string_view(bkey).substr(0, length))) {
    write_dialogue_line(lu::save_file, line);
  }
}

}  // namespace support
