#include "app/print_paper.h"

#include <algorithm>

namespace qs::app {
namespace {

constexpr double kMinLengthMm = 10;
// A receipt of a few hundred lines; beyond that the roll is cut anyway.
constexpr double kMaxLengthMm = 5000;
constexpr double kA4LengthMm = 297;

double measured_length(const nlohmann::json& payload) {
  auto height = payload.find("heightMm");
  if (height == payload.end() || !height->is_number()) return kA4LengthMm;
  const double mm = height->get<double>();
  if (!(mm == mm)) return kA4LengthMm;  // NaN
  return std::clamp(mm, kMinLengthMm, kMaxLengthMm);
}

}  // namespace

Result<Paper> paper_for_print(const nlohmann::json& payload) {
  auto form = payload.is_object() ? payload.find("form") : payload.end();
  const std::string name = payload.is_object() && form != payload.end() && form->is_string()
                               ? form->get<std::string>()
                               : "";
  if (name == "receipt") return Paper{"Receipt 80 mm", 80, measured_length(payload), true};
  if (name == "label") return Paper{"Label 75 mm", 75, measured_length(payload), true};
  if (name == "a4") return Paper{"A4", 210, kA4LengthMm, true};
  return Error{"Unknown print form"};
}

}  // namespace qs::app
