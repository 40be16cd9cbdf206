/*
 * Turns the page's print request into a paper and a document name, and finds an unused path for a
 * PDF. Mistyped or missing members fall back to defaults, except the form, which must be a known
 * one. free_pdf_path relies on plain_document_name having cleaned its name, since it joins that
 * name to the folder unchanged.
 */
#include "app/print_paper.h"

#include <algorithm>
#include <cassert>
#include <string_view>

namespace qs::app {
namespace {

constexpr double kMinLengthMm = 10;
// A receipt of a few hundred lines; beyond that the roll is cut anyway.
constexpr double kMaxLengthMm = 5000;
constexpr double kA4LengthMm = 297;
constexpr std::size_t kMaxNameBytes = 100;

// A member given once; anything else reads as absent.
const JsonValue* member(const JsonValue& object, std::string_view key) {
  // A payload that is not an object has no members, so callers need no check of their own;
  // paper_for_print then fails for want of a form.
  if (object.kind != JsonValue::Kind::kObject) return nullptr;
  const auto found = object.find(key);
  return found.size() == 1 ? &found[0].value : nullptr;
}

double measured_length(const JsonValue& payload) {
  const JsonValue* height = member(payload, "heightMm");
  if (height == nullptr) return kA4LengthMm;
  double mm = 0;
  switch (height->kind) {
    case JsonValue::Kind::kInt:
      mm = static_cast<double>(height->int_value);
      break;
    case JsonValue::Kind::kUint:
      mm = static_cast<double>(height->uint_value);
      break;
    case JsonValue::Kind::kFloat:
      mm = height->float_value;
      break;
    default:
      return kA4LengthMm;
  }
  // NaN is the only value unequal to itself. It must go before the clamp, whose comparisons are
  // all false for NaN and would let it through.
  if (!(mm == mm)) return kA4LengthMm;  // NaN
  // Zero and negative heights become 10, and 6000 or infinity becomes 5000.
  return std::clamp(mm, kMinLengthMm, kMaxLengthMm);
}

}  // namespace

Result<Paper> paper_for_print(const JsonValue& payload) {
  const JsonValue* form = member(payload, "form");
  // A missing form, or one that is not text, becomes the empty string, which matches no branch
  // below and so fails.
  const std::string kind =
      form != nullptr && form->kind == JsonValue::Kind::kString ? form->text : std::string();
  Paper paper;
  if (kind == "receipt") {
    paper = Paper{"Receipt 80 mm", 80, measured_length(payload), true};
  } else if (kind == "label") {
    paper = Paper{"Label 75 mm", 75, measured_length(payload), true};
  } else if (kind == "a4") {
    // The page's heightMm is not read here: A4 keeps its fixed length.
    paper = Paper{"A4", 210, kA4LengthMm, true};
  } else {
    return Error{"Unknown print form"};
  }
  const JsonValue* name = member(payload, "name");
  if (name != nullptr && name->kind == JsonValue::Kind::kString) {
    paper.document_name = plain_document_name(name->text);
  }
  return paper;
}

std::string plain_document_name(std::string_view name) {
  std::string plain;
  // The cut and the replacement work on bytes, so a two-byte UTF-8 letter becomes two underscores.
  for (const char c : name.substr(0, kMaxNameBytes)) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '-' || c == '_' || c == '.';
    // Tests the text built so far, so a whole leading run is dropped: "../a" loses both dots, then
    // the slash becomes '_', giving "_a".
    if (plain.empty() && (c == '.' || c == ' ')) continue;
    plain += kept ? c : '_';
  }
  while (!plain.empty() && (plain.back() == ' ' || plain.back() == '.')) plain.pop_back();
  // A name of dots and blanks only, or an empty one, arrives here empty.
  return plain.empty() ? "Print" : plain;
}

std::filesystem::path free_pdf_path(const std::filesystem::path& folder, std::string_view name) {
  assert(plain_document_name(name) == name && "the name is plain");
  std::filesystem::path path = folder / (std::string(name) + ".pdf");
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as taken.
  // Numbering starts at 2 because the plain name is the first try.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(path, error)); ++n) {
    path = folder / (std::string(name) + " (" + std::to_string(n) + ").pdf");
  }
  return path;
}

}  // namespace qs::app
