// The arguments of a command about one row named by its id ("id").
#pragma once

#include <cstdint>

#include "core/record.h"

namespace qs::commands {

struct IdArgs {
  int64_t id = 0;
};
constexpr auto describe_record(std::type_identity<IdArgs>) {
  using R = IdArgs;
  return record<R>("Args", field<&R::id>("id"));
}

}  // namespace qs::commands
