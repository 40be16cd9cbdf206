// Result writers: how command results become JSON. A result record gets a
// `to_json(nlohmann::ordered_json&, const Record&)` in its own namespace
// that writes its keys in field order; the page receives that order, and
// the network door re-sorts every object's keys (see command_table.h).
// Optional values are written as null, never left out.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "orders/financials.h"

namespace nlohmann {

template <class T>
struct adl_serializer<std::optional<T>> {
  template <class Json>
  static void to_json(Json& j, const std::optional<T>& value) {
    if (value) {
      j = *value;
    } else {
      j = nullptr;
    }
  }
};

}  // namespace nlohmann

namespace qs::orders {

void to_json(nlohmann::ordered_json& j, const OrderFinancials& f);

}  // namespace qs::orders
