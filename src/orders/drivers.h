// The users a pickup or delivery task can be assigned to.
//
// Thread safety: opens its own connection on `db_path`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.h"

namespace qs::orders {

struct Driver {
  int64_t id = 0;
  std::string name;
  std::string role;  // as stored
};

void to_json(nlohmann::ordered_json& j, const Driver& d);

// The active users whose role is "driver" in any letter case, by name; when
// there is none, every active user of any role, by name.
Result<std::vector<Driver>> get_drivers(const std::string& db_path);

}  // namespace qs::orders
