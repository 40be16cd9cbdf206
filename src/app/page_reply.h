// The page's reply to one call message (app/bridge.h: {"ok": true, "value"}
// or {"ok": false, "error"}), as the window hands it to the page.
//
// A whole list (CommandRow::whole_register) is held as its rows are read:
// up to 2 MiB in memory, beyond that in a file of its own
// (commands/answer_spool.h), so that a large list holds a piece of text
// while it is read; its reply is then made in one string of the reply's
// size.
//
// Thread safety: as serve_call: `ctx` belongs to the calling thread.
#pragma once

#include <string>

#include "commands/door.h"
#include "core/json_value.h"

namespace qs::app {

std::string page_reply(commands::CallContext& ctx, const JsonValue& message);

}  // namespace qs::app
