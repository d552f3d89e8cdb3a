// The test program xyplot_page run from a pipe, the lines of its report,
// and the plot record file "plot.plt" read back record by record, for the
// end-to-end tests of the graph driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace e2e_plot {

// xyplot_page run from a pipe on the page description `page`, with `typed`
// on standard input.  Runs whose terminal pauses add up (every pause is
// CPU time spent waiting) are given a longer `limit`.
inline e2e::RunResult draw(const std::string& page, const std::string& typed = "",
                           std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
  e2e::RunOptions o;
  o.program = "xyplot_page";
  o.args = {"page.txt"};
  o.files = {{"page.txt", page}};
  o.input = typed;
  o.timeout = limit;
  return e2e::run(o);
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The line of the program's report that starts with `key`.
inline std::string reported(const e2e::RunResult& r, const std::string& key) {
  for (const std::string& l : lines_of(r.err)) {
    if (l.rfind(key + " ", 0) == 0) return l.substr(key.size() + 1);
  }
  return "<no " + key + ">";
}

// The plot record file, decoded from its framing.

struct Rec {
  int op = 0;              // base opcode
  int w1 = 0, w2 = 0;      // two 16-bit fields
  std::int32_t value = 0;  // or one 32-bit value
  int hx = 0, hy = 0;      // text and symbol header position
  int angle = 0;           // and angle (degrees)
  std::string text;
};

inline std::uint32_t be32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | std::uint8_t(b[at + static_cast<std::size_t>(k)]);
  return v;
}

inline int le16(const std::string& p, std::size_t at) {
  return static_cast<std::int16_t>(
      std::uint16_t(std::uint8_t(p[at]) | (std::uint8_t(p[at + 1]) << 8)));
}

inline bool two_fields(int op) {
  for (const int o : {2, 3, 4, 7, 8, 9, 11, 13, 18, 19}) {
    if (op == o) return true;
  }
  return false;
}

inline std::vector<Rec> records(const std::string& bytes) {
  std::vector<std::string> frames;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    const std::uint32_t n = be32(bytes, at);
    if (at + 8 + n > bytes.size() || be32(bytes, at + 4 + n) != n) {
      ADD_FAILURE() << "bad frame at byte " << at;
      break;
    }
    frames.push_back(bytes.substr(at + 4, n));
    at += 8 + n;
  }
  std::vector<Rec> out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string& p = frames[i];
    if (p.size() != 5) {
      ADD_FAILURE() << "record " << i << " of " << p.size() << " bytes";
      break;
    }
    Rec r;
    r.op = std::uint8_t(p[0]) & 0x7F;
    if (two_fields(r.op)) {
      r.w1 = le16(p, 1);
      r.w2 = le16(p, 3);
    } else {
      r.value = static_cast<std::int32_t>(std::uint32_t(le16(p, 1) & 0xFFFF) |
                                          (std::uint32_t(le16(p, 3) & 0xFFFF) << 16));
    }
    if ((r.op == 4 || r.op == 8 || r.op == 9) && i + 1 < frames.size()) {
      const std::string& h = frames[++i];
      r.angle = le16(h, 0);
      r.hx = le16(h, 2);
      r.hy = le16(h, 4);
      r.text = h.substr(6);
    }
    out.push_back(r);
  }
  return out;
}

inline constexpr int op_draw = 2, op_move = 3, op_text = 4, op_colour = 12, op_end_page = 1;

inline std::vector<std::string> texts(const std::vector<Rec>& recs) {
  std::vector<std::string> out;
  for (const Rec& r : recs) {
    if (r.op == op_text) out.push_back(r.text);
  }
  return out;
}

}  // namespace e2e_plot
