/*
 * Runs the column-plot session: the layout question, the log, the file dialogues that fill a
 * ColumnPlan, then the read and the plot. Each data file is opened and its header echoed, and its
 * data lines and widest line are counted in one pass. Its column lists are then checked against
 * that count. Counting leaves the file at its end, so each file is rewound past its header before
 * colplot1 reads it. Layouts 1 and 2 give one curve per abscissa column, while layout 3 appends
 * each file's curves up to the file and curve limits.
 */
#include "colplot/program.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "colplot/column_reader.hpp"
#include "colplot/data_lines.hpp"
#include "colplot/file_dialogue.hpp"
#include "colplot/setup_file.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "support/ask_until.hpp"
#include "support/clock.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace colplot {

namespace {

constexpr std::size_t header_width = 132;
constexpr std::string_view header_text = "How many lines are in the header?  (default = 1)";

// A line for the terminal and the log.
void to_terminal_and_log(std::string_view line) {
  (void)support::write_line(support::lu::terminal_out, line);
  support::write_dialogue_line(support::lu::log, line);
}

int ask_layout() {
  return support::ask_until(
      [] {
        support::message("Enter a choice for the input data:");
        support::message("     1 = Abscissa and ordinate data for one or more plots in one file");
        support::message("         (default)");
        support::message(
            "     2 = Abscissa data in one file and ordinate data in another file for");
        support::message("         one or more plots");
        support::message("     3 = Abscissa and ordinate data for first plot in first file,");
        support::message(
            "         additional data for additional plots in successive files, up");
        std::int32_t choice = 1;
        // choice starts at 1, so an answer that leaves it unchanged takes the default layout;
        // anything outside 1 to 3 brings the menu again.
        support::usrinp(std::span(&choice, 1), 1, "CHOICE=", "         to a maximum of ten files");
        return choice;
      },
      [](std::int32_t choice) { return choice >= 1 && choice <= 3; });
}

void open_log() {
  support::OpenRequest request;
  request.name = "COLPLOT.LOG";
  request.status = support::FileStatus::replace;
  if (const auto ec = support::open_unit(support::lu::log, request)) {
    support::fatal("Cannot open COLPLOT.LOG: " + ec.message());
  }
  support::write_dialogue_line(support::lu::log,
                               "    COLPLOT.LOG    " + support::date_dd_mon_yy());
}

std::int64_t ask_header_lines(std::string_view keyword) {
  return support::ask_until(
      [&] {
        std::int32_t lines = 1;
        support::usrinp(std::span(&lines, 1), 1, keyword, header_text);
        return lines;
      },
      [](std::int32_t lines) { return lines >= 0; },
      "The number of header lines cannot be negative");
}

// Opens a data file through the file dialogue and records its unit and name.
DataFile open_data_file(int unit, int nameflag) {
  opencf(unit, 3, "FILE=", nameflag);
  DataFile f;
  f.unit = unit;
  f.name = support::unit_name(unit);
  return f;
}

// Echoes the header lines (control bytes blanked) and counts the data lines
// and columns in one pass.
void read_header_and_count(DataFile& f) {
  std::error_code ec;
  for (std::int64_t i = 0; i < f.header_lines; ++i) {
    const auto line = support::read_line(f.unit, &ec);
    if (!line) {
      if (ec) cannot_read(f, ec);
      support::fatal(f.name + " has fewer lines than its " + std::to_string(f.header_lines) +
                     " header lines");
    }
    // Header lines are echoed with control and high bytes turned into blanks, padded to 132
    // columns.
    to_terminal_and_log(support::padded(blanked(*line), header_width));
  }
  std::string line;
  while (support::read_line(f.unit, line, &ec)) {
    ++f.data_lines;
    // Once a line reaches 64 words no later line can raise the count, so counting words stops.
    if (f.columns < max_columns) f.columns = std::max(f.columns, count_words(line));
  }
  // A read error ends the loop just as the end of file does, so it is checked only afterwards.
  if (ec) cannot_read(f, ec);
}

std::string count_report(const DataFile& f) {
  return " There are " + support::format_i(f.columns, 3) + " columns of data, and " +
         std::to_string(f.data_lines) + " lines of data";
}

// A column list: 1 to 64 column numbers, each among the columns of `file`,
// no more than `room` of them.
std::vector<std::int32_t> ask_columns(std::string_view keyword, std::string_view text, int room,
                                      const DataFile& file) {
  using List = std::array<std::int32_t, max_columns>;
  const List list = support::ask_until(
      [&] {
        List l;
        // The list is pre-filled with the end marker, so entries the answer does not set keep it.
        l.fill(support::int_end_marker);
        support::usrinp(std::span(l), 0, keyword, text);
        return l;
      },
      [&](const List& l) -> std::string {
        const int n = support::inel(l, max_columns);
        if (n < 1) return "Enter at least one column";
        // The checks run in order: count, range 1 to 64, columns present in the file, then room.
        // The first failing rule gives the message, and an empty string accepts the list.
        for (int i = 0; i < n; ++i) {
          const std::int32_t c = l[static_cast<std::size_t>(i)];
          if (c < 1 || c > max_columns) return "Column numbers must lie between 1 and 64";
        }
        for (int i = 0; i < n; ++i) {
          const std::int32_t c = l[static_cast<std::size_t>(i)];
          if (c > file.columns) {
            const std::string count = std::to_string(file.columns);
            return "Column " + std::to_string(c) + " is beyond the " + count +
                   (file.columns == 1 ? " column of " : " columns of ") + file.name;
          }
        }
        // room is what remains of the 200 curves in layout 3; the other layouts pass 64, the same
        // bound the range check already keeps.
        if (n > room) {
          return "At most " + std::to_string(max_curves) + " curves can be plotted; " +
                 std::to_string(room) + " more can be added";
        }
        return "";
      });
  return {list.begin(), list.begin() + support::inel(list, max_columns)};
}

std::vector<std::int32_t> ask_abscissa(int room, const DataFile& file) {
  return ask_columns("COLUMNS_ABSCISSA=", "Enter the column(s) to be plotted as abscissa values:",
                     room, file);
}

std::vector<std::int32_t> ask_ordinate(const DataFile& file) {
  return ask_columns("COLUMNS_ORDINATE=", "Enter the column(s) to be plotted as ordinate values:",
                     max_columns, file);
}

// A file without a data line, or whose data lines hold no word, gives no
// point to plot.
bool holds_no_data(const DataFile& f) { return f.data_lines == 0 || f.columns == 0; }

void stop_unless_data(const DataFile& f) {
  if (holds_no_data(f)) support::fatal(f.name + " holds no data");
}

void say_counts_differ() {
  support::message("The number of columns used as abscissa values must match the number");
  support::message("used as ordinate values.");
}

// Layouts 1 and 2: the counts must match, or nothing can be plotted.
void stop_unless_matching(std::size_t abscissa, std::size_t ordinate) {
  if (abscissa == ordinate) return;
  say_counts_differ();
  support::stop_program(support::exit_fatal);
}

void one_file_layout(ColumnPlan& plan) {
  DataFile f = open_data_file(support::lu::colplot_data_first, 0);
  f.header_lines = ask_header_lines("LINES_HEADER_1=");
  read_header_and_count(f);
  to_terminal_and_log(count_report(f));
  stop_unless_data(f);
  f.absc = ask_abscissa(max_columns, f);
  if (plan.choice == 1) {
    f.ord = ask_ordinate(f);
    stop_unless_matching(f.absc.size(), f.ord.size());
    f.points = f.data_lines;
    plan.files.push_back(std::move(f));
    return;
  }
  support::message("Open the file for the ordinate");
  // The ordinate file takes the unit after the abscissa file's.
  DataFile g = open_data_file(support::lu::colplot_data_first + 1, 0);
  g.header_lines = ask_header_lines("LINES_HEADER_2=");
  read_header_and_count(g);
  support::write_dialogue_line(support::lu::log, count_report(g));
  support::write_dialogue_line(support::lu::log, " in the file for the ordinate");
  stop_unless_data(g);
  g.ord = ask_ordinate(g);
  stop_unless_matching(f.absc.size(), g.ord.size());
  // Both files are read for the shorter data count: 120 abscissa lines and 100 ordinate lines give
  // 100 points per curve.
  f.points = g.points = std::min(f.data_lines, g.data_lines);
  plan.files.push_back(std::move(f));
  plan.files.push_back(std::move(g));
}

// The additional-file question of layout 3; false when the answer is 0.
bool ask_additional_file() {
  support::ask_until(
      [] {
        support::message("Enter the name of the input file for an additional plot;");
        support::usrinp_char(std::span(cfile.data(), cfile.size()), 0, "FILE=",
                             "enter 0 to continue:");
        cfile_nuls_to_blanks();
        return cfile.trimmed().size();
      },
      [](std::size_t length) { return length <= static_cast<std::size_t>(max_name_length); },
      long_name_refusal);
  // An answer of 0 ends the list; any other name stays in cfile for the next open.
  return !(cfile == "0");
}

void many_files_layout(ColumnPlan& plan) {
  DataFile f = open_data_file(support::lu::colplot_data_first, 0);
  for (int named = 1;; ++named) {
    f.header_lines = ask_header_lines("LINES_HEADER=");
    read_header_and_count(f);
    to_terminal_and_log(count_report(f));
    if (holds_no_data(f)) {
      // Skipped; the files that hold data are plotted.
      support::message(f.name + " holds no data; it is skipped");
      (void)support::close_unit(f.unit);
      const int unit = f.unit;
      // The tenth file named ends the list even when it held no data.
      if (named >= max_files) {
        support::message("Ten data files are the most that can be plotted; the plot follows.");
        break;
      }
      if (!ask_additional_file()) break;
      // With nameflag 1, the name just answered into cfile is opened without asking again.
      f = open_data_file(unit + 1, 1);
      continue;
    }
    // Abscissa columns may not exceed the curves left, which keeps ncurves at most 200.
    f.absc = ask_abscissa(max_curves - plan.ncurves, f);
    // Unlike layouts 1 and 2, a count mismatch asks for the ordinate list again instead of
    // stopping.
    for (;;) {
      f.ord = ask_ordinate(f);
      if (f.ord.size() == f.absc.size()) break;
      say_counts_differ();
    }
    // A file's curves start where the previous file's ended: files with 2 and 3 column pairs give
    // curves 0-1 and 2-4.
    f.first_curve = plan.ncurves;
    f.points = f.data_lines;
    plan.ncurves += static_cast<int>(f.absc.size());
    const int unit = f.unit;
    plan.files.push_back(std::move(f));

    if (named >= max_files) {
      support::message("Ten data files are the most that can be plotted; the plot follows.");
      break;
    }
    if (plan.ncurves >= max_curves) {
      support::message("200 curves are the most that can be plotted; the plot follows.");
      break;
    }
    if (!ask_additional_file()) break;
    f = open_data_file(unit + 1, 1);
  }
  // The program stops here only when every named file was skipped.
  if (plan.files.empty()) support::fatal("None of the files named holds data");
}

}  // namespace

void run_colplot() {
  cfile = "";
  ColumnPlan plan;
  plan.choice = ask_layout();
  // The log is opened once the layout is known and before any file dialogue, so the header echoes
  // reach it.
  open_log();

  switch (plan.choice) {
    case 1:
      support::message("Open the file containing the abscissa and ordinate data for one or");
      support::message("more plots.");
      break;
    case 2:
      support::message("Open the file containing the abscissa data for one or more plots.");
      break;
    default:
      support::message(
          "Open the file containing the abscissa and ordinate data for the first plot.");
      break;
  }
  if (plan.choice == 3) {
    many_files_layout(plan);
  } else {
    one_file_layout(plan);
    // Layouts 1 and 2 have one curve per abscissa column of the first file.
    plan.ncurves = static_cast<int>(plan.files.front().absc.size());
  }

  for (const DataFile& f : plan.files) {
    // Counting left each file at its end; it is rewound past its header here, before colplot1
    // reads from that position.
    skip_header(f);
    plan.maxpts = std::max(plan.maxpts, f.points);
  }
  for (const DataFile& f : plan.files) {
    // In layout 2 the ordinate file gives no abscissa and adds no curves; the abscissa file's
    // shared point count stands for each curve.
    if (f.absc.empty()) continue;  // the ordinate file of layout 2
    // Point counts beyond the 32-bit range are clamped for the driver's words.
    plan.npts.insert(plan.npts.end(), f.absc.size(),
                     static_cast<std::int32_t>(std::min<std::int64_t>(f.points, INT32_MAX)));
  }

  // Runs before colplot1, whose curve_styles rereads value lines from this same unit.
  xyplot_setup(support::lu::setup_file);
  colplot1(plan, support::lu::setup_file);

  plot::resettek();
  if (plot::plot_fileused != 0) plot::plot(0.0f, 0.0f, 9999);

  (void)support::close_unit(support::lu::log);
  for (const DataFile& f : plan.files) (void)support::close_unit(f.unit);
  (void)support::close_unit(support::lu::setup_file);
  // A plot or print file that could not be made or written (said when it
  // happened): the plot asked for is not there, and the answers are kept for
  // another try.
  if (plot::plot_output_failures != 0) support::stop_program(support::exit_fatal);
  (void)support::close_unit(support::lu::save_file, support::CloseMode::remove);
}

}  // namespace colplot
