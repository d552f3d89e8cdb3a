#include "fitstool/header_tests.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fits/card_format.hpp"
#include "fits/card_readers.hpp"
#include "fits/card_writers.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fitstool/listing.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/text_utilities.hpp"

namespace fitstool {
namespace {

constexpr std::string_view end_of_listing = "That's all";

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Whether the current map is one of the file's maps; the card routines stop
// the program for any other.
bool map_in_file(int lu) {
  if (fits::mapn >= 0 && fits::mapn <= fits::no_of_fits_maps(lu)) return true;
  support::error(-3, "The chosen map is not in the file");
  return false;
}

// Asks a text question that needs an answer; the NULs after the answer
// become blanks.
template <std::size_t N>
support::FixedText<N> ask_text(std::string_view keyword, std::string_view text) {
  support::FixedText<N> answer;
  support::usrinp_char(std::span<char>(answer.data(), N), 0, keyword, text);
  int nchar = 0, nout = 0, nrem = 0;
  support::alpha(std::span<char>(answer.data(), N), 1, static_cast<int>(N), nchar, nout, nrem, 2);
  return answer;
}

// A header holds printable ASCII only (codes 32 to 126): a text holding any
// other byte (a letter with an accent, a tab) is refused rather than
// written with blanks in its place.  `what` names the text.
std::string ascii_refusal(const support::FixedText<80>& answer, std::string_view what) {
  if (fits::is_printable_text(answer.view())) return {};
  return "The " + std::string(what) +
         " holds characters that a header cannot hold: only printable ASCII characters "
         "(codes 32 to 126) may be written";
}

// What the keyword of test 14 or 16 is for.
struct KeywordUse {
  bool text_value = false;     // test 14: a card with a text value
  bool must_be_there = false;  // test 16: a card of the header to blank
};

// Asks "KEYWORD=" until the answer is a keyword that a user may write or
// blank: a valid keyword that the library allows users to edit in this
// header (not one that gives the header its structure or describes the
// compressed image the map holds, not CONTINUE and, for a text value, not
// one whose value is a number) and, to blank a card, one the header holds.
// The answer is taken in a full line's width, so that a keyword typed too
// long is refused rather than cut to a different keyword.  Nothing when the
// header could not be read (after a message).
std::optional<support::FixedText<8>> ask_user_keyword(int lu, KeywordUse use) {
  const bool compressed = fits::is_compressed_image(lu, fits::mapn);
  for (;;) {
    const auto typed = ask_text<80>("KEYWORD=", "Enter the desired keyword:");
    const support::FixedText<8> keyword(typed.trimmed());
    const auto normal = fits::fits_keyword(keyword.view());
    if (typed.trimmed().size() > 8) {
      support::error(-1, "\"" + std::string(typed.trimmed()) +
                             "\" is too long: a keyword has at most 8 characters");
    } else if (!normal) {
      support::error(-1, "\"" + std::string(keyword.trimmed()) + "\" is not a valid keyword");
    } else if (const auto why = fits::user_card_refusal(*normal, use.text_value, compressed)) {
      support::error(-1, *why);
    } else if (!use.must_be_there) {
      return keyword;
    } else if (const auto count = fits::count_keyword_cards(lu, fits::mapn, *normal); count < 0) {
      return std::nullopt;
    } else if (count == 0) {
      support::error(-1, "The keyword " + *normal + " is not in the header");
    } else {
      return keyword;
    }
  }
}

std::int32_t ask_duplicate(std::string_view text) {
  std::int32_t duplicate = 1;
  support::usrinp_logical(duplicate, 1, "DUPLICATE=", text);
  return duplicate;
}

// Lists the cards of one map up to its END card, which shows as the line
// "That's all", then the two count lines.
void list_header(int lu, int map, std::string_view heading, std::string_view where) {
  support::message(heading);
  const support::FixedText<80> done(end_of_listing);
  // A header always ends within its own records; a damaged one ends there.
  const auto info = fits::map_info(lu, map);
  const std::int64_t last_card =
      info ? static_cast<std::int64_t>(fits::cards_per_record) * info->header_records.count() : 0;
  support::FixedText<80> card;
  std::int32_t number = 1;
  std::int32_t nonblank = 1;
  while (!(card == done)) {
    if (number > last_card) {
      card = done;
    } else {
      fits::mhfitscrd(card, lu, map, number, end_of_listing);
    }
    support::message(card.view());
    ++number;
    if (!all_blank(card.view())) ++nonblank;
  }
  --number;
  --nonblank;
  print_line(" There are " + support::format_i(number, 4) +
             " keycards, including the END keycard, in the " + std::string(where) + " header");
  print_line(" Of these, " + support::format_i(nonblank, 4) + " are nonblank");
}

}  // namespace

bool print_headers(int lu) {
  if (!map_in_file(lu)) return false;
  // The primary header is listed whenever it is not itself the map: in
  // front of one extension as in front of several.
  if (fits::primary_header_apart(lu)) list_header(lu, 0, "*** Primary Header ***", "primary");
  list_header(lu, fits::mapn, "*** Map Header ***", "map");
  return true;
}

bool write_commentary_card(int lu) {
  if (!map_in_file(lu)) return false;
  // Only the two letters of the choices name a card: any other answer is
  // refused and the choices shown again.
  const char choice = support::ask_until(
      [] {
        char answer = 'C';
        support::message("Enter a keyword choice:");
        support::message("     C = COMMENT (default)");
        support::message("     H = HISTORY");
        support::usrinp_char(std::span<char>(&answer, 1), 1, "KEYWORD_CHOICE=", " ");
        return answer;
      },
      [](char answer) {
        if (answer == 'C' || answer == 'H') return std::string();
        return "There is no keyword choice " + std::string(1, answer) +
               ": answer C for COMMENT or H for HISTORY";
      });
  const std::int32_t duplicate = ask_duplicate(
      "Do you want to create/duplicate (T = default) or replace (F) a keycard?");
  const auto text = support::ask_until(
      [] { return ask_text<80>("STRING=", "Enter the text (up to 72 characters):"); },
      [](const support::FixedText<80>& answer) { return ascii_refusal(answer, "text"); });
  const support::FixedText<80> comment;
  const std::string_view keyword = choice == 'H' ? "HISTORY" : "COMMENT";
  return fits::wrfitsmhst(lu, fits::mapn, keyword, text.view(), "C", comment.view(),
                          duplicate) == 0;
}

bool write_string_card(int lu) {
  if (!map_in_file(lu)) return false;
  const auto keyword = ask_user_keyword(lu, {.text_value = true});
  if (!keyword) return false;
  const std::int32_t duplicate =
      ask_duplicate("Do you want to create (T = default) or update (F) a keycard?");
  // A value or a comment that the card cannot hold whole is refused and
  // asked again, rather than cut.
  const auto value = support::ask_until(
      [] { return ask_text<80>("STRING_VALUE=", "Enter a value (up to 20 characters):"); },
      [](const support::FixedText<80>& answer) {
        if (auto why = ascii_refusal(answer, "value"); !why.empty()) return why;
        if (fits::string_card_room(answer.view()).whole) return std::string();
        return std::string("The value is too long: a card holds at most 68 characters of it, "
                           "a quote counting twice");
      });
  const std::size_t room = fits::string_card_room(value.view()).comment_columns;
  const auto comment = support::ask_until(
      [] { return ask_text<80>("STRING_COMMENT=", "Enter a comment (up to 47 characters):"); },
      [room](const support::FixedText<80>& answer) {
        if (auto why = ascii_refusal(answer, "comment"); !why.empty()) return why;
        if (answer.trimmed().size() <= room) return std::string();
        if (room == 0)
          return std::string("With this value the card holds no comment: answer with a blank");
        return "The comment is too long: with this value the card holds at most " +
               std::to_string(room) + " characters of it";
      });
  return fits::wrfitsmhst(lu, fits::mapn, keyword->view(), value.view(), "C", comment.view(),
                          duplicate) == 0;
}

bool write_scaling_cards(int lu) {
  if (!map_in_file(lu)) return false;
  // BSCALE and BZERO scale image pixels; in a table header they would say
  // something false about its data (tables scale each field on its own).
  if (const auto map = fits::map_info(lu, fits::mapn); !map || !map->is_image()) {
    support::error(-3, "The chosen map is not an image: BSCALE and BZERO were not written");
    return false;
  }
  double scale = 1.0;
  for (;;) {
    scale = 1.0;
    support::usrinp(std::span<double>(&scale, 1), 1, "BSCALE=",
                    "Enter a value for BSCALE (default = 1.0)");
    if (scale != 0.0) break;
    support::error(-1, "BSCALE must not be 0");
  }
  double offset = 0.0;
  support::usrinp(std::span<double>(&offset, 1), 1, "BZERO=",
                  "Enter a value for BZERO (default = 0.0)");
  // The two cards together say what the stored pixels mean: both answers
  // first, so that a run ended at the second question leaves the old pair.
  return fits::wrfitsmhv(lu, fits::mapn, "BSCALE", scale, "R8", "Scaling factor", 0) == 0 &&
         fits::wrfitsmhv(lu, fits::mapn, "BZERO", offset, "R8", "Zero offset", 0) == 0;
}

bool blank_card(int lu) {
  if (!map_in_file(lu)) return false;
  const auto keyword = ask_user_keyword(lu, {.must_be_there = true});
  if (!keyword) return false;
  const support::FixedText<80> blanks;
  return fits::wrfitsmhst(lu, fits::mapn, keyword->view(), blanks.view(), "X", blanks.view(),
                          0) == 0;
}

}  // namespace fitstool
