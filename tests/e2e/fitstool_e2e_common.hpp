// Shared pieces of the fitstool end-to-end suites: running the program on
// given files and typed answers, and building the expected terminal text,
// dialogue log ("fort.7") and save file ("fort.49") line by line as the
// dialogue rules make them; and the files expected after header edits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace fitstool_e2e {

inline const std::vector<std::string> menu_lines = {
    "Enter the number of the FITS file test to perform:",
    "     1 = Reads all or part of a row (default)",
    "     2 = Plots a cut through a file",
    "     3 = Reads an xy area",
    "     4 = Displays an image on SAOimage (Enhanced version)",
    "     5 = Writes all or part of a row for a new or existing file",
    "     6 = Writes an xy area for a new or existing file",
    "     7 = Performs simple rotations on a file",
    "     8 = Performs simple arithmetic on a file",
    "     9 = Performs a simple crop on a file",
    "    10 = Copies one or more maps (image extensions) from one file to another",
    "    11 = Copies a set of maps from one file to a set of planes in another file",
    "    12 = Prints the header",
    "    13 = Writes a COMMENT or HISTORY keycard to the header of an existing file",
    "    14 = Updates or creates a keycard with a string value, e.g., AUTHOR,",
    "         CTYPEn, BUNIT, DATE, DATE-OBS, etc.",
    "    15 = Updates or creates the BSCALE and BZERO keycards for an existing file",
    "    16 = Replaces a keycard with blanks",
    "    17 = Quits",
};

// The expected bytes of a run, built in program order.
struct Dialogue {
  std::string screen;  // standard output (answers typed on a pipe are not echoed)
  std::string log;     // fort.7
  std::string save;    // fort.49

  // A line of `message` or of a listing: one blank, then the text.
  void line(const std::string& text) {
    screen += " " + text + "\n";
    log += " " + text + "\n";
  }
  // A line written as it stands (its own leading blank included).
  void raw(const std::string& text) {
    screen += text + "\n";
    log += text + "\n";
  }
  void error(const std::string& text) { raw(" ERROR:  " + text); }
  void fatal(const std::string& text) { raw(" FATAL ERROR:  " + text); }

  // A question answered with `answer`.
  // An answer of 50 characters or more is recorded as the keyword line and
  // then one line per blank-separated word.
  void ask(const std::string& text, const std::string& keyword, const std::string& answer) {
    screen += " " + text + "\n " + keyword;
    std::string recorded = " " + keyword + answer + "\n";
    if (answer.size() >= 50) {
      recorded = " " + keyword + "\n";
      std::size_t pos = 0;
      while ((pos = answer.find_first_not_of(' ', pos)) != std::string::npos) {
        const std::size_t end = answer.find(' ', pos);
        recorded += " " + answer.substr(pos, end - pos) + "\n";
        pos = end;
      }
    }
    log += " " + text + "\n" + recorded;
    save += recorded;
  }
  // A question answered with an empty line: the default is echoed, on the
  // terminal after the keyword, in the log and save file on a line of its own.
  void ask_default(const std::string& text, const std::string& keyword, const std::string& echo) {
    screen += " " + text + "\n " + keyword + echo + "\n";
    log += " " + text + "\n " + keyword + "\n" + echo + "\n";
    save += " " + keyword + "\n" + echo + "\n";
  }
  // End of input at a question.
  void ask_eof(const std::string& text, const std::string& keyword) {
    screen += " " + text + "\n " + keyword + "\n";
    log += " " + text + "\n";
    fatal("END OF INPUT");
  }

  void menu() {
    for (const auto& l : menu_lines) line(l);
  }
  void itest(int test) { ask(" ", "ITEST=", std::to_string(test)); }
  void file(const std::string& name) {
    ask("Enter the filename:  (<CR> for default)", "FILE=", name);
  }
  // What openfits says about a file of one map of one plane.
  void one_map(int rows, int columns, const std::string& code) {
    line("There is one map in the file");
    reading(rows, columns, code, 1);
    line("There is one plane in this map");
  }
  void reading(int rows, int columns, const std::string& code, int map) {
    line("Reading from the file");
    line(i4(rows) + " rows of " + i4(columns) + " pixels in " + code + " format for map number " +
         i4(map));
  }
  // Menu, test number and file name of a file test on `name`; tests 5 and
  // 6 first ask "IOFL=", here answered with an empty line (the file exists).
  void start(int test, const std::string& name) {
    menu();
    itest(test);
    if (test == 5 || test == 6) {
      ask_default("Does the map storage exist?  (default = Y)", "IOFL=", " T");
    }
    file(name);
  }
  // The same on a file of one map of one plane, with what openfits says.
  void start_one_map(int test, const std::string& name, int rows, int columns,
                     const std::string& code) {
    start(test, name);
    one_map(rows, columns, code);
  }

  // Test 12's listing of one header whose cards (END last) are `cards`:
  // the heading, every card before END, "That's all" in place of END, the
  // number of cards up to END and the number of nonblank ones (END counted).
  void header_listing(const std::string& heading, const std::string& where,
                      const std::vector<std::string>& cards) {
    line(heading);
    int nonblank = 1;
    for (std::size_t i = 0; i + 1 < cards.size(); ++i) {
      line(cards[i]);
      if (cards[i].find_first_not_of(' ') != std::string::npos) ++nonblank;
    }
    line("That's all" + std::string(70, ' '));
    raw(" There are " + i4(static_cast<std::int64_t>(cards.size())) +
        " keycards, including the END keycard, in the " + where + " header");
    raw(" Of these, " + i4(nonblank) + " are nonblank");
  }

  static std::string i4(std::int64_t v) { return pad(std::to_string(v), 4); }
  static std::string pad(const std::string& s, std::size_t w) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
  }
};

// A file of the given HDUs, as text.
inline std::string file_of(const std::vector<fixture::Hdu>& hdus) {
  return fixture::as_string(fixture::file_bytes(hdus));
}

// `h` with the stored values `stored` as its data.
inline fixture::Hdu with_data(fixture::Hdu h, const std::vector<double>& stored) {
  h.data = fixture::encode(h.bitpix, stored);
  return h;
}

// Runs a Python script (astropy, numpy) in a folder holding `files`; it
// prints "OK" when its checks hold, else what differed.  The script may use
// data(name, hdu) and head(name, hdu) (stored values, unscaled),
// same(a, b, what) (equal shapes and bytes) and halves_away(x) (rounding
// halves away from zero).
inline void expect_python(const std::map<std::string, std::string>& files,
                          const std::string& script) {
  e2e::RunOptions o;
  o.program = "/usr/bin/python3";
  o.files = files;
  o.args = {"-c",
            "import numpy as np\n"
            "from astropy.io import fits\n"
            "def data(name, hdu):\n"
            "    with fits.open(name, do_not_scale_image_data=True) as f:\n"
            "        return np.array(f[hdu].data)\n"
            "def head(name, hdu):\n"
            "    with fits.open(name, do_not_scale_image_data=True) as f:\n"
            "        return f[hdu].header.copy()\n"
            "def same(a, b, what):\n"
            "    a = np.asarray(a); b = np.asarray(b)\n"
            "    if a.shape != b.shape or a.tobytes() != b.astype(a.dtype).tobytes():\n"
            "        raise SystemExit(what + ': ' + repr(a) + ' != ' + repr(b))\n"
            "def halves_away(x):\n"
            "    return np.where(x >= 0, np.floor(x + 0.5), np.ceil(x - 0.5))\n" +
                script + "\nprint('OK')\n"};
  const auto r = e2e::run(o);
  EXPECT_EQ(r.out, "OK\n") << r.describe();
}

// astropy reads the file as it was (`before`) and as a run left it
// (`after`) and finds that it sees the intended change and nothing else:
// every header of every HDU, card by card as (keyword, value, comment)
// with blank cards left out and a compressed image's table header as it
// stands, and the data of every HDU (a compressed image's decompressed),
// are the same, except that the cards of HDU `hdu` of `before` become
// what the Python statements `change` make of `cards`, the list of those
// tuples.  `change` may use set_card(k, v, c) (the first card of keyword k
// becomes (k, v, c)), drop(k) (the first card of keyword k goes) and
// add(k, v, c) (a card at the end).
inline void expect_astropy_change(const std::string& before, const std::string& after, int hdu,
                                  const std::string& change) {
  expect_python(
      {{"before.fits", before}, {"after.fits", after}},
      "def cards_of(name):\n"
      "    with fits.open(name, disable_image_compression=True) as f:\n"
      "        return [[(c.keyword, c.value, c.comment) for c in h.header.cards\n"
      "                 if c.keyword != ''] for h in f]\n"
      "def data_of(name):\n"
      "    with fits.open(name) as f:\n"
      "        return [None if h.data is None else np.array(h.data).tobytes() for h in f]\n"
      "expected = cards_of('before.fits')\n"
      "cards = expected[" + std::to_string(hdu) + "]\n"
      "def where(k):\n"
      "    return next(i for i, c in enumerate(cards) if c[0] == k)\n"
      "def set_card(k, v, c):\n"
      "    cards[where(k)] = (k, v, c)\n"
      "def drop(k):\n"
      "    del cards[where(k)]\n"
      "def add(k, v, c):\n"
      "    cards.append((k, v, c))\n" +
          change +
          "\n"
          "seen = cards_of('after.fits')\n"
          "if seen != expected:\n"
          "    raise SystemExit('headers: ' + repr(seen) + ' != ' + repr(expected))\n"
          "if data_of('after.fits') != data_of('before.fits'):\n"
          "    raise SystemExit('the data changed')\n");
}

// The file "made.fits" that a Python script (astropy, numpy) writes.
inline std::string made_by_astropy(const std::string& script) {
  e2e::RunOptions o;
  o.program = "/usr/bin/python3";
  o.args = {"-c", "import numpy as np\nfrom astropy.io import fits\n" + script};
  const auto r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  return r.file("made.fits");
}

// The names of every file a run left.
inline std::set<std::string> names(const e2e::RunResult& r) {
  std::set<std::string> s;
  for (const auto& [name, bytes] : r.files) s.insert(name);
  return s;
}

// Default echoes of the dialogue.
inline const std::string echo_int_1 = "          1";
inline const std::string echo_true = " T";

// The question of the keyword choices that ask for one keyword.
inline const std::string keyword_text = "Enter the desired keyword:";

// Runs fitstool on `files` with `input` typed; as an unprivileged user
// when `unprivileged` (see e2e::RunOptions).
inline e2e::RunResult run_fitstool(std::map<std::string, std::string> files,
                                   const std::string& input, bool unprivileged = false) {
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = std::move(files);
  o.input = input;
  o.unprivileged = unprivileged;
  return e2e::run(o);
}

// Checks the three dialogue files of a run against the expectation.
inline void expect_dialogue(const e2e::RunResult& r, const Dialogue& d) {
  EXPECT_EQ(r.out, d.screen) << e2e::visible(r.out);
  EXPECT_EQ(r.file("fort.7"), d.log);
  if (d.save.empty()) {
    EXPECT_EQ(r.file("fort.49"), "<missing fort.49>");
  } else {
    EXPECT_EQ(r.file("fort.49"), d.save);
  }
  EXPECT_EQ(r.err, "");
}

// Runs fitstool and checks its exit status and the three dialogue files.
inline e2e::RunResult run_expecting(std::map<std::string, std::string> files,
                                    const std::string& input, int status, const Dialogue& d,
                                    bool unprivileged = false) {
  e2e::RunResult r = run_fitstool(std::move(files), input, unprivileged);
  EXPECT_TRUE(r.exited_with(status)) << r.describe();
  expect_dialogue(r, d);
  return r;
}

// The file of one image whose header cards are `cards` (END included) and
// whose data are those of `h`.
inline std::string with_cards(const fixture::Hdu& h, const std::vector<std::string>& cards) {
  const fixture::Bytes all = fixture::hdu_bytes(h);
  const fixture::Bytes header = fixture::records_of_cards(fixture::header_cards(h));
  fixture::Bytes out = fixture::records_of_cards(cards);
  out.insert(out.end(), all.begin() + static_cast<std::ptrdiff_t>(header.size()), all.end());
  return fixture::as_string(out);
}

// The cards of `h` with `card` put in front of END.
inline std::vector<std::string> before_end(const fixture::Hdu& h, const std::string& card) {
  auto cards = fixture::header_cards(h);
  cards.insert(cards.end() - 1, fixture::raw_card(card));
  return cards;
}

// The cards of `h` with the card of `keyword` replaced by `card`.
inline std::vector<std::string> replaced(const fixture::Hdu& h, const std::string& keyword,
                                         const std::string& card) {
  auto cards = fixture::header_cards(h);
  const std::string key = (keyword + "        ").substr(0, 8);
  auto it = std::find_if(cards.begin(), cards.end(),
                         [&](const std::string& c) { return c.compare(0, 8, key) == 0; });
  EXPECT_NE(it, cards.end()) << keyword;
  if (it != cards.end()) *it = fixture::raw_card(card);
  return cards;
}

// Whether `text` (a run's output, a file's bytes) holds `part`.
inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The report of values fitted into an integer output: " N values were out
// of range and were clipped", or no such line where `count` is empty.
inline void expect_clipped_report(const std::string& out, const std::string& count) {
  if (count.empty()) {
    EXPECT_FALSE(has(out, "were out of range")) << out;
  } else {
    EXPECT_TRUE(has(out, " " + count + " values were out of range and were clipped\n")) << out;
  }
}

// A file left by the run passes fitsverify.
inline ::testing::AssertionResult verified_in(const e2e::RunResult& r, const std::string& name) {
  return fixture::verified(r.dir / name);
}

// The files of a run other than the dialogue log and save file.
inline std::vector<std::string> other_files(const e2e::RunResult& r) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : r.files) {
    if (name != "fort.7" && name != "fort.49") names.push_back(name);
  }
  return names;
}

}  // namespace fitstool_e2e
