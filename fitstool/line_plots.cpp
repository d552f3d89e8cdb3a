/*
 * Runs the line-plot program on one FITS file opened on unit 11: each pass asks a command, opens
 * the file on the first pass only, checks that its maps are usable images, picks maps, planes and
 * the common size, then plots rows, columns or one cut at an angle. All choices live in
 * line_plot_scratch, so a pass starts from what the one before left. The command is asked before
 * the file on the first pass. AS only works after an S of the same run has loaded the display. The
 * file stays open until MORE is answered no, and the run's status sums up every pass.
 */
#include "fitstool/line_plots.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "display/cursor_and_graphics.hpp"
#include "display/frame.hpp"
#include "display/state.hpp"
#include "fits/card_readers.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/open.hpp"
#include "fitstool/angled_cuts.hpp"
#include "fitstool/cut_curves.hpp"
#include "fitstool/map_copy.hpp"
#include "fitstool/section_loader.hpp"
#include "fitstool/world_coordinates.hpp"
#include "plot/availability.hpp"
#include "plot/devices.hpp"
#include "plot/terminal_modes.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/terminal.hpp"
#include "support/text_utilities.hpp"
#include "support/value_lists.hpp"

namespace fitstool {

// Shared by every pass of a run and by the angled-cut routines, which receive it. linepl_fits
// resets first_pass, display_loaded and cut_drawn at the start of each run; the other fields are
// refilled by the steps of a pass.
LinePlotScratch line_plot_scratch;

namespace {

// The unit openfits opens the file on and closefits closes. Every index and card lookup in this
// file reads through it.
constexpr int lu = 11;

std::string i4(std::int64_t v) { return support::format_i(v, 4); }

// The map as the index describes it (an empty view for a map the file
// does not have).
fits::MapInfo info_of(std::int32_t map) {
  return fits::map_info(lu, map).value_or(fits::MapInfo{});
}

MapExtent extent_of(std::int32_t map) {
  const fits::MapInfo m = info_of(map);
  return {m.columns, m.rows};
}

// A map whose index gives no planes, or one the file lacks, counts as one plane, so plane 1 is
// always a valid answer.
std::int32_t planes_of(std::int32_t map) { return std::max(info_of(map).planes, 1); }

bool holds_pixels(std::int32_t map) { return info_of(map).holds_pixels; }

std::string between(std::int64_t low, std::int64_t high) {
  return "between " + std::to_string(low) + " and " + std::to_string(high);
}

// ---------------------------------------------------------------------------
// Command.

void show_commands() {
  using support::message;
  message("Enter a command:");
  message("     R = Plots one or more rows (default)");
  message("     C = Plots one or more columns");
  message("     A = Plots at any angle (manual input of position)");
  // The display commands are listed only when plot::display_availability.saoimage is nonzero.
  if (plot::display_availability.saoimage != 0) {
    message("    AS = Plots at any angle (SAOimage cursor input;  SAOimage already loaded");
    message("     S = Plots at any angle (SAOimage cursor input;  need to load SAOimage");
  }
}

bool is_command(const support::FixedText<2>& c) {
  return c == "R" || c == "C" || c == "A" || c == "AS" || c == "S";
}

// The cuts at an angle: typed centre (A) or picked on the display (AS, S).
bool angled(const LinePlotScratch& s) {
  return s.command == "A" || s.command == "AS" || s.command == "S";
}

// Asks until the answer is R, C, A, AS or S (exact, upper case).  AS picks
// the centre on the map an earlier S of this call loaded: before that no
// display map shows the file.
void ask_command(LinePlotScratch& s) {
  // The check returns only true or false, with no message of its own, so a blank or unknown answer
  // just shows the menu again.
  s.command = support::ask_until(
      [] {
        show_commands();
        support::FixedText<2> command;  // blank: the menu again
        support::usrinp_char(std::span<char>(command.data(), 2), 1, "COMMAND=", " ");
        int nchar = 0, nout = 0, nrem = 0;
        support::alpha(std::span<char>(command.data(), 2), 1, 2, nchar, nout, nrem, 2);
        return command;
      },
      [&s](const support::FixedText<2>& command) {
        // display_loaded is set only by load_display, so AS before any S in this run is refused
        // with a message.
        if (command == "AS" && !s.display_loaded) {
          support::error(-1, "Command AS needs the map loaded on SAOimage: use S first");
          return false;
        }
        return is_command(command);
      });
}

CutKind kind_of(const LinePlotScratch& s) {
  return s.command == "C" ? CutKind::columns : CutKind::rows;
}

// ---------------------------------------------------------------------------
// Maps and planes.

// One number in low..high (mode 1: an empty answer keeps `value`).
std::int32_t ask_number(std::string_view keyword, std::string_view text, std::int32_t value,
                        std::int32_t low, std::int32_t high, std::string_view what) {
  // An answer outside low..high gets the message and the question again. For example, with low 1
  // and high 5, an answer of 7 prints "The map number must lie between 1 and 5".
  return support::ask_until(
      [&] {
        std::int32_t answer = value;
        support::usrinp(std::span<std::int32_t>(&answer, 1), 1, keyword, text);
        return answer;
      },
      [&](std::int32_t answer) { return answer >= low && answer <= high; },
      std::string(what) + " must lie " + between(low, high));
}

// The maps that can be plotted: numbers within the file (from `first`, 0
// where the primary header holds an image), maps holding pixels.  Reports
// the first that is not.
bool plottable(std::span<const std::int32_t> maps, std::int32_t first, std::int32_t nmaps) {
  for (const std::int32_t m : maps) {
    // For example, with first 0 and nmaps 3, maps 0 to 3 pass this test. A map is also refused if
    // it holds no pixels or unscaled_map_refusal objects to it.
    if (m < first || m > nmaps) {
      support::error(-1, "Map numbers must lie " + between(first, nmaps));
      return false;
    }
    if (!holds_pixels(m)) {
      support::error(-1, "Map " + std::to_string(m) + " holds no image pixels");
      return false;
    }
    if (const std::string refusal = unscaled_map_refusal(info_of(m)); !refusal.empty()) {
      support::error(-1, refusal);
      return false;
    }
  }
  return true;
}

void ask_maps(LinePlotScratch& s) {
  // One slot per map in the file. For example, first_map 0 and nmaps 3 gives four slots prefilled
  // 0,1,2,3, so an empty answer selects all maps. The list is then cut to the count support::inel
  // returns.
  const std::int32_t count = s.nmaps - s.first_map + 1;
  const auto n = static_cast<std::size_t>(count);
  s.maps = support::ask_until(
      [&] {
        std::vector<std::int32_t> list(n);
        for (std::size_t i = 0; i < n; ++i) list[i] = s.first_map + static_cast<std::int32_t>(i);
        support::usrinp(std::span<std::int32_t>(list), 1,
                        "MAPS=", "Enter the map numbers:  (default = all)");
        list.resize(static_cast<std::size_t>(support::inel(list, count)));
        return list;
      },
      [&](const std::vector<std::int32_t>& list) {
        return !list.empty() && plottable(list, s.first_map, s.nmaps);
      });
}

void ask_map(LinePlotScratch& s) {
  // ask_number has already kept the answer in range; this outer loop also refuses a map without
  // pixels or one unscaled_map_refusal rejects.
  const std::int32_t map = support::ask_until(
      [&] {
        return ask_number("MAP=", "Enter the map number:  (default = 1)", 1, s.first_map,
                          s.nmaps, "The map number");
      },
      [&](const std::int32_t& m) {
        return plottable(std::span<const std::int32_t>(&m, 1), s.first_map, s.nmaps);
      });
  s.maps = {map};
}

std::int32_t ask_plane(std::string_view text, std::int32_t planes) {
  return ask_number("PLANE=", text, 1, 1, planes, "The plane number");
}

void choose_maps_and_planes(LinePlotScratch& s) {
  constexpr std::string_view one_map_text = "Enter the plane number:  (default = 1)";
  constexpr std::string_view several_text = "Enter the plane number:  (default =1)";
  s.maps = {1};
  s.planes = {1};
  // A file whose single map is map 1 gets no map question, and the plane is asked only when that
  // map has more than one.
  if (s.nmaps == 1 && s.first_map == 1) {
    if (planes_of(1) > 1) s.planes[0] = ask_plane(one_map_text, planes_of(1));
    return;
  }
  if (s.first_map == 0) support::message("Map 0 is the primary header's image");
  // A cut at an angle uses exactly one map and one plane.
  if (angled(s)) {
    ask_map(s);
    if (planes_of(s.maps[0]) > 1) s.planes[0] = ask_plane(several_text, planes_of(s.maps[0]));
    return;
  }
  ask_maps(s);
  // The plane is bounded by the fewest planes among the chosen maps, so the same plane number
  // exists in each. For example, maps of 3 and 5 planes allow planes 1 to 3.
  std::int32_t fewest = 9999;
  for (const std::int32_t m : s.maps) fewest = std::min(fewest, planes_of(m));
  if (s.maps.size() == 1) {
    support::message("There are " + i4(planes_of(s.maps[0])) + " planes in this map");
  } else {
    support::terminal::write_line(" The minimum number of planes for any map ");
    support::terminal::write_line("");
    support::terminal::write_line("in the set is " + i4(fewest));
  }
  const std::int32_t plane = ask_plane(several_text, fewest);
  s.planes.assign(s.maps.size(), plane);
}

// Prints the format and size of every selected map and keeps the size
// every one of them has.
void summarise(LinePlotScratch& s) {
  support::message("Reading from the file");
  // The extent starts as the first map's and shrinks to the smallest columns and rows over all
  // chosen maps, so every row, column and range asked later exists in each. For example, 512x400
  // and 256x600 give 256x400.
  s.extent = extent_of(s.maps[0]);
  for (const std::int32_t m : s.maps) {
    // BITPIX is read as text with "?" as the default, so "?" means the card could not be found.
    fits::chfitsmhv(s.map_format, lu, m, "BITPIX", "?");
    if (s.map_format == "?") support::error(-3, "Error getting data format");
    const MapExtent e = extent_of(m);
    s.summary_line = "Map number " + i4(m) + " contains " + i4(e.rows) + " rows of " +
                     i4(e.columns) + " pixels in " + std::string(s.map_format.view()) + " format";
    support::message(s.summary_line.view());
    s.extent.columns = std::min(s.extent.columns, e.columns);
    s.extent.rows = std::min(s.extent.rows, e.rows);
  }
}

// ---------------------------------------------------------------------------
// Rows and columns.

// Entries a row or column list holds: one per row or column of the map, up
// to this many (a longer answer is refused by the prompt as too many).
constexpr std::int32_t max_list_entries = 1 << 20;

// A list of lines (rows or columns) 1..limit, an answer required.
std::vector<std::int32_t> ask_lines(std::string_view keyword, std::string_view text,
                                    std::int32_t limit, std::string_view what) {
  // The list is capped at the smaller of the line count and max_list_entries. It starts filled
  // with support::int_end_marker, and mode 0 demands an answer.
  const std::int32_t entries = std::min(limit, max_list_entries);
  return support::ask_until(
      [&] {
        std::vector<std::int32_t> list(static_cast<std::size_t>(entries), support::int_end_marker);
        support::usrinp(std::span<std::int32_t>(list), 0, keyword, text);
        list.resize(static_cast<std::size_t>(support::inel(list, entries)));
        return list;
      },
      [&](const std::vector<std::int32_t>& list) {
        return !list.empty() && std::all_of(list.begin(), list.end(),
                                            [&](std::int32_t v) { return v >= 1 && v <= limit; });
      },
      std::string(what) + " must lie " + between(1, limit));
}

// The first and last pixel of the plotted range, within 1..limit.
std::array<std::int32_t, 2> ask_range(std::string_view keyword, std::string_view text,
                                      std::int32_t limit, std::string_view what) {
  return support::ask_until(
      [&] {
        // The default pair is the whole line. A pair such as 10,5 (end before start) or one past
        // the limit is refused and asked again.
        std::array<std::int32_t, 2> range{1, limit};
        support::usrinp(std::span<std::int32_t>(range), 1, keyword, text);
        return range;
      },
      [&](const std::array<std::int32_t, 2>& r) {
        return r[0] >= 1 && r[1] <= limit && r[0] <= r[1];
      },
      std::string(what) + " must lie " + between(1, limit) + ", the second not before the first");
}

void choose_lines(LinePlotScratch& s) {
  s.rows = {1};
  s.columns = {1};
  if (kind_of(s) == CutKind::rows) {
    // A one-row map plots row 1 without asking. The column range is asked either way.
    if (s.extent.rows >= 2) {
      s.rows = ask_lines("ROWS=", "Enter the row numbers:", s.extent.rows, "Row numbers");
    }
    s.range = ask_range(
        "COLUMNS=", "Enter the start-column and the end-column:  (default = entire range)",
        s.extent.columns, "The start-column and the end-column");
  } else {
    s.columns =
        ask_lines("COLUMNS=", "Enter the column numbers:", s.extent.columns, "Column numbers");
    s.range = ask_range("ROWS=", "Enter the start-row and the end-row:  (default = entire range)",
                        s.extent.rows, "The start-row and the end-row");
  }
}

// ---------------------------------------------------------------------------
// Labels.

void make_labels(LinePlotScratch& s) {
  const std::int32_t map = s.maps[0];
  if (!angled(s)) {
    // Row cuts run along axis 1 and column cuts along axis 2. binvalfits fills the axis type,
    // start, end and step for that axis.
    const int axis = kind_of(s) == CutKind::rows ? 1 : 2;
    binvalfits(lu, map, std::span<char>(s.axis_type.data(), s.axis_type.size()), s.x0, s.xn, s.dx,
               1, axis);
    const auto& type = s.axis_type;
    // The wavelength labels apply only along axis 1; on axis 2 such a type falls through to the
    // CTYPE card.
    const bool wavelength = type == "WAVELENGTH" || type == "WAVELENGTH(A)" || type == "WAVEL(A)";
    if (axis == 1 && wavelength) {
      s.xlabel = "WAVELENGTH (Angstroms)";
    } else if (axis == 1 && type == "LOG(WAVEL(A))") {
      s.xlabel = "log(Wavelength (Angstroms))";
    } else if (type == "SPATIAL FREQUENCY") {
      std::string comment = fits::chfitsmhc(lu, map, axis_card("CDELT", axis), "?", 50);
      // Trailing blanks and NULs are removed from the CDELT comment. An all-blank comment becomes
      // empty, giving the label "SPATIAL FREQUENCY ()".
      const auto end = comment.find_last_not_of(std::string_view(" \0", 2));
      comment.resize(end == std::string::npos ? 0 : end + 1);
      s.step_comment = comment;
      s.xlabel = "SPATIAL FREQUENCY (" + comment + ")";
    } else {
      fits::chfitsmhv(s.xlabel, lu, map, axis_card("CTYPE", axis), "?");
    }
  }
  if (s.axis_type == "SPATIAL FREQUENCY") {
    s.ylabel = "POWER";
  } else {
    fits::chfitsmhv(s.ylabel, lu, map, "BUNIT   ", "ADU");
  }
  // The title is taken from OBJECT, then COMMENT when OBJECT is missing, then RUN (default blank)
  // when both are missing or COMMENT is empty.
  fits::chfitsmhv(s.title, lu, map, "OBJECT  ", "UNDEF");
  if (s.title == "UNDEF") fits::chfitsmhv(s.title, lu, map, "COMMENT ", "UNDEF");
  if (s.title == "UNDEF" || s.title == "") fits::chfitsmhv(s.title, lu, map, "RUN     ", " ");
}

// ---------------------------------------------------------------------------
// Plots.

bool plot_lines(LinePlotScratch& s) {
  CurveRequest r;
  r.kind = kind_of(s);
  r.maps = s.maps;
  r.planes = s.planes;
  r.lines = r.kind == CutKind::rows ? std::span<const std::int32_t>(s.rows)
                                    : std::span<const std::int32_t>(s.columns);
  r.first = s.range[0];
  r.last = s.range[1];
  r.x0 = s.x0;
  r.dx = s.dx;
  r.axis = r.kind == CutKind::rows ? 1 : 2;
  r.xlabel = s.xlabel.view();
  r.ylabel = s.ylabel.view();
  r.title = s.title.view();
  // A range longer than max_curve_points is still passed whole, and only its first
  // max_curve_points points are drawn, as the message says.
  if (std::int64_t{r.last} - r.first + 1 > max_curve_points) {
    support::message("Only the first " + std::to_string(max_curve_points) +
                     " points of the range are plotted");
  }
  s.average = false;
  // The average question is asked only when there is more than one curve; with one curve average
  // stays false.
  if (curve_count(r) > 1) {
    std::int32_t average = 0;
    support::usrinp_logical(
        average, 1, "PLOT_AVERAGE=",
        r.kind == CutKind::rows
            ? "Do you want to plot only the average of all the rows?  (default = F)"
            : "Do you want to plot only the average of all the columns?  (default = F)");
    s.average = average != 0;
  }
  r.average = s.average;
  return linepl2_fits(r);
}

bool plot_samples(LinePlotScratch& s) {
  CurveSet set(1);
  // set_cut_curve fails when every sampled pixel is undefined, and then nothing is drawn.
  if (!set_cut_curve(set, s.samples, s.range[1])) {
    support::error(-1, "The chosen pixels are all undefined: there is nothing to plot");
    return false;
  }
  plot_curves(set, s.xlabel.view(), s.ylabel.view(), s.title.view());
  return true;
}

// Command S: the display started and reset, and the chosen map and plane
// loaded as display map 1.  False when no display is running.
bool load_display(LinePlotScratch& s) {
  // Display map 1 is made current before the display is started, which is the map saodels loads
  // into.
  display::saofacts_integer2.current_map = 1;
  if (display::saostart() != 0) {
    support::error(-1, "No image display is running: the cut is abandoned");
    return false;
  }
  display::saofirst();
  const std::int32_t map = fits::mapn, plane = fits::planen;
  // saodels works on the globally selected map and plane, so the chosen pair is swapped in for the
  // load and the previous selection restored afterwards.
  fits::mapn = s.maps[0];
  fits::planen = s.planes[0];
  saodels(lu, 1, 0);
  fits::mapn = map;
  fits::planen = plane;
  s.display_loaded = true;
  return true;
}

// One plot of the pass.  Returns false when nothing was drawn.
bool plot_pass(LinePlotScratch& s) {
  if (angled(s)) {
    bool cut = false;
    if (s.command == "A") {
      cut = typed_angled_cut(s, s.extent);
    } else {
      // S loads the display again on every pass; AS reuses the map loaded earlier.
      if (s.command == "S" && !load_display(s)) return false;
      cut = cursor_angled_cut(s, s.extent);
      // Recorded so that linepl_fits erases the drawn cut once the pass ends.
      s.cut_drawn = cut;
    }
    if (!cut) return false;
    make_labels(s);
    return plot_samples(s);
  }
  choose_lines(s);
  make_labels(s);
  return plot_lines(s);
}

// Every map of the file must be an image of 2 or 3 axes.
bool axes_usable(const LinePlotScratch& s) {
  // Only maps 1 up to the smaller of nmaps and fits::max_maps are checked here; map 0 is checked
  // when it is chosen, by plottable.
  for (std::int32_t m = 1; m <= s.nmaps && m <= fits::max_maps; ++m) {
    const std::int32_t naxis = info_of(m).naxis;
    if (naxis != 2 && naxis != 3) {
      support::error(-3, "Sorry, NAXIS must be 2 or 3");
      return false;
    }
  }
  // Where map 0 is an image too, the maps are chosen: none is the map.
  const bool only_map = s.nmaps == 1 && s.first_map == 1;
  if (only_map && !holds_pixels(1)) {
    support::error(-3, "The map of the file holds no image pixels");
    return false;
  }
  if (only_map) {
    if (const std::string refusal = unscaled_map_refusal(info_of(1)); !refusal.empty()) {
      support::error(-3, refusal);
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns the nonzero error of openfits, 2 when a map's axes are unusable, 1 when some pass
// failed, and 0 otherwise.
std::int32_t linepl_fits() {
  LinePlotScratch& s = line_plot_scratch;
  support::message("LINEPL_FITS, Version 4U");
  s.first_pass = true;
  s.display_loaded = false;
  s.cut_drawn = false;
  // A pass that drew nothing, or whose plot did not reach every output
  // file, has not done what was asked: the run then ends with status 1.
  bool failed = false;
  for (;;) {
    ask_command(s);
    if (s.first_pass) {
      std::int32_t old = 1;
      s.file_name = "";
      s.open_format = "";
      std::int32_t ierr = 0, ncols = 0, nrows = 0;
      fits::openfits(lu, old, "FILE=", s.file_name, 1, 1, s.nmaps, s.opened_planes, ncols, nrows,
                     s.open_format, ierr);
      // When the file fails to open, the run returns at once, with nothing to close.
      if (ierr != 0) return ierr;
      s.first_map = fits::first_pixel_map(lu);
      s.first_pass = false;
    }
    if (!axes_usable(s)) return 2;
    choose_maps_and_planes(s);
    summarise(s);
    // A snapshot of the output-failure count: a pass that drew its plot but raised this count
    // still marks the run failed.
    const std::int32_t output_failures = plot::plot_output_failures;
    if (plot_pass(s)) {
      // Only a pass that drew something goes through tekpau, resettek and plot9999ques.
      plot::tekpau(0.0F, 5.7F, 0);
      plot::resettek();
      plot::plot9999ques();
    } else {
      failed = true;
    }
    if (plot::plot_output_failures != output_failures) failed = true;
    std::int32_t more = 0;
    support::usrinp_logical(more, 1,
                            "MORE=", "More plotting with this file and command?  (default = N)");
    s.more = more != 0;
    if (s.cut_drawn) {  // the cut drawn on the display goes with its pass
      display::sao_erase_cursor(0);
      s.cut_drawn = false;
    }
    if (!s.more) {
      // The file is closed only when the run ends. Later passes reuse it because first_pass stays
      // false.
      fits::closefits(lu);
      return failed ? 1 : 0;
    }
  }
}

}  // namespace fitstool
