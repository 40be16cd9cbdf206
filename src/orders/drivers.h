// The users a pickup or delivery task can be assigned to.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

struct Driver {
  int64_t id = 0;
  std::string name;
  std::string role;  // as stored
};
constexpr auto describe_record(std::type_identity<Driver>) {
  using R = Driver;
  return record<R>("Driver", field<&R::id>("id"), field<&R::name>("name"), field<&R::role>("role"));
}

// The active users whose role is the driver's (users::role_named: "driver"
// in any ASCII letter case), by name, with their stored role; when there is
// none, every active user of any role, by name.
Result<std::vector<Driver>> get_drivers(db::Connection& conn);

}  // namespace qs::orders
