#include "fits/extension_form.hpp"

#include <algorithm>
#include <span>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/create.hpp"
#include "fits/file_growth.hpp"
#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

// The keyword of a card: columns 1-8 without trailing blanks.
std::string keyword_of(const std::string& card) {
  return std::string(support::trim_right(std::string_view(card).substr(0, 8)));
}

bool is_axis_keyword(const std::string& k) {  // NAXIS or NAXISn
  if (!k.starts_with("NAXIS")) return false;
  for (std::size_t i = 5; i < k.size(); ++i)
    if (k[i] < '0' || k[i] > '9') return false;
  return true;
}

// Checksums of the old header and data no longer hold for either new
// header; a stale checksum would make the file fail verification.
bool is_checksum_keyword(const std::string& k) { return k == "CHECKSUM" || k == "DATASUM"; }

bool is_coordinate_keyword(const std::string& k) {
  for (const std::string_view p : {"CRPIX", "CRVAL", "CDELT", "CTYPE", "CUNIT"})
    if (k.starts_with(p)) return true;
  return false;
}

// The EXTEND card of the new primary header made from the old one: a
// fixed-format logical keeps its card with T in column 30; anything else
// becomes a fresh EXTEND = T card with the old comment.
std::string extend_true(const std::string& card) {
  const std::string_view c(card);
  if ((c[29] == 'T' || c[29] == 'F') && support::trim(c.substr(10, 19)).empty()) {
    std::string out = card;
    out[29] = 'T';
    return out;
  }
  const auto comment = card_text::comment_of(card);
  return value_card("EXTEND", *value_field(1.0, ValueForm::logical),
                    comment.value_or("There are FITS extensions"));
}

// The new headers carry the old cards as printable text (bytes outside
// 32-126 as blanks), where the index takes only control bytes for blanks.
// A card that then says something else about the data (a value, a keyword
// or an END card that could not be read before, and now can) would change
// what the pixels mean or where they lie.
bool rewriting_changes_meaning(const std::string& raw) {
  const std::string printable = printable_text(raw);
  if (printable == card_text::view(card_text::clean(raw))) return false;
  const std::string k = keyword_of(printable);
  return card_text::is_end(printable) || is_structural_keyword(k) || k == "BSCALE" ||
         k == "BZERO" || k == "BLANK" || k == "CTYPE3";
}

}  // namespace

std::vector<std::string> converted_extension_cards(const std::vector<std::string>& old_cards) {
  std::vector<std::string> out;
  bool in_axes = false;
  bool inserted = false;
  // An image extension's PCOUNT = 0 and GCOUNT = 1, right after the axes.
  const auto add_counts = [&] {
    out.push_back(value_card("PCOUNT", *value_field(0, ValueForm::int32), ""));
    out.push_back(value_card("GCOUNT", *value_field(1, ValueForm::int32), ""));
    inserted = true;
  };
  for (const auto& raw : old_cards) {
    const std::string card = printable_text(raw);
    const std::string k = keyword_of(card);
    if (card_text::is_end(card)) break;
    const bool axis = is_axis_keyword(k);
    if (axis) {
      in_axes = true;
    } else if (in_axes && !inserted) {
      add_counts();
    }
    if (k == "SIMPLE")
      out.push_back(string_card("XTENSION", "'IMAGE   '", "Image extension"));
    else if (k != "EXTEND" && k != "BLOCKED" && k != "PCOUNT" && k != "GCOUNT" &&
             !is_checksum_keyword(k))
      out.push_back(card);
  }
  if (!inserted) add_counts();
  out.push_back(end_card());
  return out;
}

std::vector<std::string> converted_primary_cards(const std::vector<std::string>& old_cards) {
  const std::string extend_card =
      value_card("EXTEND", *value_field(1.0, ValueForm::logical), "There are FITS extensions");
  const bool has_extend = std::any_of(old_cards.begin(), old_cards.end(), [](const auto& c) {
    return keyword_of(printable_text(c)) == "EXTEND";
  });
  std::vector<std::string> out;
  bool extend_done = false;
  bool after_axis = false;
  for (const auto& raw : old_cards) {
    const std::string card = printable_text(raw);
    const std::string k = keyword_of(card);
    const bool end = card_text::is_end(card);
    const bool axis = is_axis_keyword(k);
    if (!has_extend && !extend_done && !axis && (after_axis || end)) {
      out.push_back(extend_card);
      extend_done = true;
    }
    after_axis = axis;
    if (end) break;
    if (k == "EXTEND") {
      if (!extend_done) out.push_back(extend_true(card));
      extend_done = true;
    } else if (k == "NAXIS") {
      out.push_back(value_card("NAXIS", *value_field(0, ValueForm::int32), ""));
    } else if (!axis && k != "BLOCKED" && k != "PCOUNT" && k != "GCOUNT" &&
               !is_coordinate_keyword(k) && !is_checksum_keyword(k)) {
      // The rest stays.  (PCOUNT and GCOUNT describe the data, which move
      // to the extension; a primary header may not hold them.)
      out.push_back(card);
    }
  }
  out.push_back(end_card());
  return out;
}

std::int64_t ExtensionPlan::new_data_first() const noexcept {
  return 1 + static_cast<std::int64_t>((primary.size() + extension.size())) / record_bytes;
}

std::int64_t ExtensionPlan::new_last() const noexcept {
  return new_data_first() + (data_last - data_first + 1) - 1;
}

std::optional<std::string> extension_form_refusal(int lu) {
  const UnitIntegers& ix = fitsfacts_integer4[lu];
  const UnitLogicals& fl = fitsfacts_logicals[lu];
  if (ix.state != IndexState::ok || ix.form != FileForm::plain_image || ix.map_count != 1 ||
      ix.header_records[1].first != 1)
    return "The file is not a plain image";
  if (fl.damaged) return "The file has a damaged header";
  if (fl.truncated[1]) return truncation_text(1);
  if (fl.size_untold[1])
    return "The header of the file does not tell the size of its data (an axis or BITPIX cannot "
           "be read)";
  // The data must be the pixels the axes describe, nothing besides: the
  // extension header gets PCOUNT = 0 and GCOUNT = 1.
  const auto format = map_format(lu, 1);
  std::int64_t bytes = format ? format_info(*format).bytes_per_pixel : 0;
  bool described = map_holds_pixels(lu, 1);
  for (const std::int64_t n : {ix.naxis1[1], ix.naxis2[1], ix.naxis3[1]})
    if (n < 0 || __builtin_mul_overflow(bytes, n, &bytes)) described = false;
  if (!described || bytes != ix.data_bytes[1])
    return "The data of the file are not a plain image (random groups, or a size its axes do not "
           "describe)";
  return std::nullopt;
}

std::error_code plan_extension_form(int lu, ExtensionPlan& plan) {
  const UnitIntegers& ix = fitsfacts_integer4[lu];
  const RecordRange header = ix.header_records[1];
  if (const auto why = extension_form_refusal(lu)) {
    support::error(-3, *why + "; it was not changed");
    return std::make_error_code(std::errc::invalid_argument);
  }
  HeaderCards header_cards;
  if (auto ec = read_header_cards(lu, 1, header_cards)) {
    report_record_read_failure();
    return ec;
  }
  if (!header_cards.ended) {
    support::error(-3, "The header of the image has no END card");
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (std::any_of(header_cards.cards.begin(), header_cards.cards.end(), rewriting_changes_meaning)) {
    support::error(-3, "A card that describes the data of the image holds bytes that are not text");
    return std::make_error_code(std::errc::invalid_argument);
  }
  plan.primary = header_block(converted_primary_cards(header_cards.cards));
  plan.extension = header_block(converted_extension_cards(header_cards.cards));
  plan.header_records = header.count();
  plan.data_first = ix.data_records[1].first;
  plan.data_last = ix.data_records[1].last;
  return {};
}

std::error_code apply_extension_form(FileRewrite& rewrite, const ExtensionPlan& plan,
                                     std::int64_t extra_records) {
  const std::int64_t data_records = std::max<std::int64_t>(plan.data_last - plan.data_first + 1, 0);
  const std::int64_t total = plan.new_data_first() - 1 + data_records + extra_records;
  const std::int64_t old_size = rewrite.original_size();
  const std::int64_t new_size = total * record_bytes;
  const std::int64_t shift = plan.new_data_first() - plan.data_first;

  std::error_code ec = rewrite.failure();
  if (!ec && new_size > old_size) ec = rewrite.extend_to(new_size);
  if (!ec)
    ec = rewrite.move(record_offset(plan.data_first), data_records * record_bytes,
                      record_offset(plan.data_first + shift));
  if (!ec && shift < 0) {
    // The image moved towards the front: what lay behind it is stale.
    const std::int64_t from = record_offset(plan.new_last() + 1);
    const std::int64_t to = std::min(old_size, new_size);
    if (to > from) ec = rewrite.zero(from, to - from);
    if (!ec && new_size < old_size) ec = rewrite.truncate_to(new_size);
  }
  if (!ec) ec = rewrite.write(0, plan.primary + plan.extension);
  return ec;
}

int convert_to_extension_form(int lu, std::int64_t extra_records) {
  ExtensionPlan plan;
  if (plan_extension_form(lu, plan)) return 2;
  FileRewrite rewrite(lu);
  std::error_code ec = apply_extension_form(rewrite, plan, extra_records);
  if (!ec) ec = support::flush_unit(lu);
  if (ec) {
    report_rewrite_failure(ec, rewrite.rollback());
    return 2;
  }
  rewrite.commit();
  get_fits_info(lu);
  return 0;
}

}  // namespace fits
