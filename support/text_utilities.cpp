// Measuring and tidying fixed-length character areas.
#include "support/text_utilities.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace support {

namespace {

// Measures and rewrites fixed-length character areas in which NUL and blank both count as empty
// space. alpha first limits the text to NELEM x LEN characters, or to the text's size when that is
// smaller, and then acts by mode: modes 1 and 3 report counts, 2 turns NULs into blanks, 4 moves
// words into elements and 5 adds points after words. get_len_nonblank and visible_text serve
// single strings, the second making control bytes printable for messages.
constexpr char nul = '\0';
constexpr char blank = ' ';
constexpr char tab = '\t';

bool is_gap(char c) noexcept { return c == nul || c == blank; }

// Mode 3 leaves these byte values out of the length it reports.
bool is_plot_control(char c) noexcept {
  switch (c) {
    case 2:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return true;
    default:
      return false;
  }
}

// Position (from 1) of the last character that is neither NUL nor blank,
// 1 when there is none.
int text_length(std::span<const char> area) noexcept {
  for (std::size_t k = area.size(); k > 0; --k) {
    if (!is_gap(area[k - 1])) return static_cast<int>(k);
  }
  return 1;
}

void set_counts(int nchar_value, int len, int& nchar, int& nout, int& nrem) noexcept {
  nchar = nchar_value;
  // nout counts the whole elements the text fills, so nrem is zero or negative: nchar 10 with len
  // 4 gives nout 2 and nrem 8 - 10 = -2.
  nout = len > 0 ? nchar_value / len : 0;
  nrem = nout * len - nchar_value;
}

// Mode 4: every blank-separated word to the start of its own element.
void words_to_elements(std::span<char> area, int nelem, int len, int& nchar, int& nout) {
  for (char& c : area) {
    if (c == nul || c == tab) c = blank;
  }
  struct Word {
    std::size_t start;
    std::size_t size;
  };
  std::vector<Word> words;
  std::size_t first = area.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < area.size();) {
    if (area[i] == blank) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < area.size() && area[i] != blank) ++i;
    first = std::min(first, start);
    last = i;
    // Words beyond NELEM are not kept, but they still move last, so nchar spans them too.
    if (words.size() < static_cast<std::size_t>(nelem)) words.push_back({start, i - start});
  }
  if (words.empty()) {
    nout = 0;
    return;
  }
  nchar = static_cast<int>(last - first);

  // The words are copied from this copy because the area itself is blanked before they are placed.
  const std::string source(area.begin(), area.end());
  std::fill(area.begin(), area.end(), blank);
  const auto element = static_cast<std::size_t>(len);
  // An area shorter than NELEM x LEN holds only the elements that begin
  // inside it; the words beyond them are dropped.
  const std::size_t elements = (area.size() + element - 1) / element;
  if (words.size() > elements) words.resize(elements);
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::size_t at = k * element;
    // Each element holds the first LEN characters of its word; only the
    // last word may run on into the elements after it.
    const std::size_t room =
        k + 1 < words.size() ? std::min(element, area.size() - at) : area.size() - at;
    const std::size_t n = std::min(words[k].size, room);
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(words[k].start), n,
                area.begin() + static_cast<std::ptrdiff_t>(at));
  }
  nout = static_cast<int>(words.size());
}

// Mode 5: a point after every word that has none.
void points_after_words(std::span<char> area) noexcept {
  const std::size_t t = area.size();
  std::size_t i = 0;
  while (i < t && is_gap(area[i])) ++i;
  while (i < t) {
    bool has_point = false;
    while (i < t && !is_gap(area[i])) {
      if (area[i] == '.') has_point = true;
      ++i;
    }
    // A word that reaches the area's end gets no point.
    if (!has_point && i < t) {
      area[i] = '.';
      if (i + 1 < t) {
        // The gap after the word becomes the point. A blank is inserted after it, which shifts the
        // rest right by one and drops the area's last character.
        std::copy_backward(area.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           area.begin() + static_cast<std::ptrdiff_t>(t - 1), area.end());
        area[i + 1] = blank;
      }
      ++i;
    }
    while (i < t && is_gap(area[i])) ++i;
  }
  std::replace(area.begin(), area.end(), nul, blank);
}

}  // namespace

void alpha(std::span<char> text, int nelem, int len, int& nchar, int& nout, int& nrem, int mode) {
  // A zero or negative NELEM or LEN gives an empty area. The product is taken in long long so that
  // it cannot overflow int.
  const long long wanted = nelem > 0 && len > 0 ? static_cast<long long>(nelem) * len : 0;
  const auto total =
      static_cast<std::size_t>(std::min<long long>(wanted, static_cast<long long>(text.size())));
  const std::span<char> area = text.first(total);
  switch (mode) {
    case 1:
      set_counts(text_length(area), len, nchar, nout, nrem);
      return;
    case 2:
      std::replace(area.begin(), area.end(), nul, blank);
      return;
    case 3: {
      const int n = text_length(area);
      // text_length returns 1 even for an empty area, so the scan is capped at the area's size.
      const auto scanned = std::min(static_cast<std::size_t>(n), area.size());
      const auto controls = std::count_if(
          area.begin(), area.begin() + static_cast<std::ptrdiff_t>(scanned), is_plot_control);
      set_counts(n - static_cast<int>(controls), len, nchar, nout, nrem);
      return;
    }
    case 4:
      words_to_elements(area, nelem, len, nchar, nout);
      return;
    case 5:
      points_after_words(area);
      return;
    default:
      return;
  }
}

int get_len_nonblank(std::string_view text) noexcept {
  const auto pos = text.find_last_not_of(blank);
  // An empty or all-blank string gives 1, as text_length does.
  return pos == std::string_view::npos ? 1 : static_cast<int>(pos) + 1;
}

std::string visible_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes 128 to 159 show as "M-^" and a letter: 129 gives 129 - 128 + 64 = 65, "M-^A". Bytes
    // from 160 up pass unchanged.
    if (b >= 128 && b < 160) {
      shown += "M-^";
      shown += static_cast<char>(b - 128 + 64);
    } else if (b < 32) {
      shown += '^';
      shown += static_cast<char>(b + 64);
    } else if (b == 127) {
      shown += "^?";
    } else {
      shown += ch;
    }
  }
  return shown;
}

}  // namespace support
