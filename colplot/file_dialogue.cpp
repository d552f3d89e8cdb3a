/*
 * Keeps the dialogue's shared file name and answers, and connects a unit to a file. opencf first
 * settles the mode digit, asking OLD= when the digit is 0. It asks for a name unless prompting is
 * off or the caller placed one, and repeats while the existence test says another name is needed.
 * It then opens according to the digit: appending by reading to the end, numbering new files, or
 * replacing only after consent. A unit opened without a name leaves its reported name in cfile.
 */
#include "colplot/file_dialogue.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace colplot {

support::FixedText<80> cfile;
std::int32_t oldfile = 0;
std::int32_t grinprompt = 0;

namespace {

bool is_blank_or_nul(char c) { return c == ' ' || c == '\0'; }

// Length of the name in `text`: the position of its last character that is
// neither a blank nor a NUL (0 when there is none).
int name_length(std::string_view text) {
  // Counting from the back: for "ab  " followed by a NUL, the last kept character is b, so the
  // length is 2.
  const auto last = std::find_if_not(text.rbegin(), text.rend(), is_blank_or_nul);
  return static_cast<int>(text.rend() - last);
}

bool cfile_blank() { return cfile.trimmed().empty(); }

// The file-name question.  The answer may hold up to 80 characters so that
// a name too long for the dialogue is seen whole and refused, never cut to
// the name of some other file.
void ask_name(std::string_view keyword, int nameflag) {
  const std::string_view text = nameflag == 0 ? "Enter the file name:"
                                              : "Enter the file name:  (default = last entry)";
  const int mode = nameflag == 0 ? 0 : 1;
  const support::FixedText<80> answer = support::ask_until(
      [&] {
        support::FixedText<80> area = cfile;
        support::usrinp_char(std::span(area.data(), area.size()), mode, keyword, text);
        return area;
      },
      [](const support::FixedText<80>& area) {
        return name_length(area.view()) <= max_name_length;
      },
      long_name_refusal);
  cfile = answer;
  cfile_nuls_to_blanks();
}

[[noreturn]] void cannot_open(const std::string& name, const std::error_code& ec) {
  support::fatal("Cannot open " + name + ": " + ec.message());
}

void open_or_stop(int unit, support::OpenRequest request) {
  const std::string shown =
      request.name.empty() ? support::default_unit_name(unit) : request.name;
  if (const auto ec = support::open_unit(unit, request)) cannot_open(shown, ec);
}

// The name reported for a unit opened without a name: FOR021.DAT for 21.
std::string unnamed_report(int unit) {
  char text[16];
  std::snprintf(text, sizeof text, "FOR%03d.DAT", unit);
  return text;
}

}  // namespace

void cfile_nuls_to_blanks() noexcept {
  std::replace(cfile.data(), cfile.data() + cfile.size(), '\0', ' ');
}

void does_file_exist(int unit, std::string_view name, int nchar, int ask, int& again) {
  (void)unit;  // the test opens nothing, so the unit stays free
  again = 0;
  // nchar is clamped between 0 and the view's size, so a negative or overlong count never reads
  // past the name.
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(std::max(nchar, 0)));
  const std::string path(support::trim_right(name.substr(0, n)));
  // A blank name, or one naming no existing file, leaves again at 0: the name may be used.
  if (path.empty() || !support::file_identity(path)) return;
  if (ask == 0) {
    again = 1;
    return;
  }
  std::int32_t write_over = 1;
  support::usrinp_logical(write_over, 1, "WRITE_OVER_FILE=",
                          "This file already exists;  do you wish to write over it?   (default = Y)");
  if (write_over == 0) {
    support::message("Please think of another file name");
    again = 1;
  }
}

void opencf(int unit, int mode, std::string_view keyword, int nameflag) {
  // Mode 12 gives digit 2 with list_form true; in digit 3, list_form keeps the file open for
  // writing as well as reading.
  int digit = mode % 10;
  const bool list_form = mode >= 10;
  bool old_asked = false;
  bool write_over = false;  // the user agreed to write over an existing file

  for (;;) {
    if (nameflag < 1) {
      // OLD= is asked once per call; later passes through the loop keep the digit it chose.
      if (digit == 0 && !old_asked) {
        oldfile = 0;
        if (grinprompt == 0) {
          support::usrinp_logical(oldfile, 1, "OLD=",
                                  "Add the results to an existing file?  (default = N)");
        }
        digit = oldfile != 0 ? 1 : 2;
        old_asked = true;
      }
      // With nameflag below -1, or any name while grinprompt is set, cfile is used as it stands.
      if ((nameflag == 0 || nameflag == -1) && grinprompt == 0) ask_name(keyword, nameflag);
    }
    if (name_length(cfile.view()) > max_name_length) {
      support::fatal("The file name " + std::string(cfile.trimmed()) + " is longer than " +
                     std::to_string(max_name_length) + " characters");
    }
    cfile_nuls_to_blanks();
    const int n = std::max(name_length(cfile.view()), 1);
    int again = 0;
    if (digit == 2) {
      does_file_exist(unit, cfile.view(), n, 1, again);
      // Replacing is allowed only when the user was asked and agreed; a blank name opens an
      // unnamed unit instead.
      write_over = again == 0 && !cfile_blank();
    }
    if (again == 0) break;
  }

  const int n = std::max(name_length(cfile.view()), 1);
  support::OpenRequest request;
  const bool blank = cfile_blank();
  if (!blank) request.name = std::string(cfile.view().substr(0, static_cast<std::size_t>(n)));

  switch (digit) {
    case 1: {
      request.status = support::FileStatus::old;
      open_or_stop(unit, request);
      // Appending: the next line is written after the last one.
      std::error_code ec;
      // Reads to the end so the next write goes after the last line; a read error is reported as a
      // failure to open.
      while (support::read_line(unit, &ec)) {
      }
      if (ec) cannot_open(request.name, ec);
      break;
    }
    case 2:
      if (blank) {
        request.status = support::FileStatus::fresh;
      } else if (nameflag >= 1) {
        const std::string base = request.name;
        // Counters 101 to 199 give extensions .01 to .99; counter 105 writes .05, and the first
        // numbered name that does not exist is taken.
        for (int counter = 101;; ++counter) {
          if (counter > 199) support::fatal("Giving up on creating file extension");
          char ext[8];
          std::snprintf(ext, sizeof ext, ".%02d", counter % 100);
          cfile = base + ext;
          int again = 0;
          // n + 3 covers the name plus its three-character extension.
          does_file_exist(unit, cfile.view(), n + 3, 0, again);
          if (again == 0) break;
        }
        request.name = std::string(cfile.trimmed());
        request.status = support::FileStatus::fresh;
      } else {
        // The file is replaced only if consent was given and it still exists; otherwise it is
        // created fresh.
        request.status = write_over && support::file_identity(request.name)
                             ? support::FileStatus::replace
                             : support::FileStatus::fresh;
      }
      open_or_stop(unit, request);
      break;
    case 3:
      request.status = support::FileStatus::old;
      if (!list_form) request.access = support::AccessMode::read_only;
      open_or_stop(unit, request);
      break;
    default:
      return;  // nothing is opened
  }
  if (blank) cfile = unnamed_report(unit);
}

}  // namespace colplot
