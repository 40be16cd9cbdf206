// The page's reply to one call message (app/bridge.h: {"ok": true, "value"}
// or {"ok": false, "error"}), as the window hands it to the page.
//
// A whole list (CommandRow::whole_register) is written into a file of its
// own as its rows are read (commands/answer_spool.h), so its read snapshot
// ends with the rows and it holds a piece of text meanwhile; its reply is
// then made from the file in one string of the reply's size.
//
// Thread safety: as serve_call: `ctx` belongs to the calling thread.
#pragma once

#include <string>

#include "commands/door.h"
#include "core/json_value.h"

namespace qs::app {

std::string page_reply(commands::CallContext& ctx, const JsonValue& message);

}  // namespace qs::app
