// The user a command acts for. A network call whose session names its user
// acts for that user, whatever id its arguments carry; the page's own calls
// and calls without a session keep the id they were given.
#pragma once

#include <cstdint>

#include "commands/invoke.h"

namespace qs::commands {

inline int64_t acting_user(const InvokeContext& ctx, int64_t given) {
  return ctx.acting_user ? ctx.acting_user->id : given;
}

}  // namespace qs::commands
