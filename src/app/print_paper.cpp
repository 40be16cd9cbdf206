#include "app/print_paper.h"

#include <algorithm>
#include <string_view>

namespace qs::app {
namespace {

constexpr double kMinLengthMm = 10;
// A receipt of a few hundred lines; beyond that the roll is cut anyway.
constexpr double kMaxLengthMm = 5000;
constexpr double kA4LengthMm = 297;

// A member given once; anything else reads as absent.
const JsonValue* member(const JsonValue& object, std::string_view key) {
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
  if (!(mm == mm)) return kA4LengthMm;  // NaN
  return std::clamp(mm, kMinLengthMm, kMaxLengthMm);
}

}  // namespace

Result<Paper> paper_for_print(const JsonValue& payload) {
  const JsonValue* form = member(payload, "form");
  const std::string name =
      form != nullptr && form->kind == JsonValue::Kind::kString ? form->text : std::string();
  if (name == "receipt") return Paper{"Receipt 80 mm", 80, measured_length(payload), true};
  if (name == "label") return Paper{"Label 75 mm", 75, measured_length(payload), true};
  if (name == "a4") return Paper{"A4", 210, kA4LengthMm, true};
  return Error{"Unknown print form"};
}

}  // namespace qs::app
