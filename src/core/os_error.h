// The text of an operating-system failure as a refusal shows it: the
// system's message, then its number, "No space left on device (os error
// 28)", so that a report names the failure exactly in any language.
//
// Thread safety: safe from any thread.
#pragma once

#include <string>

namespace qs {

// "<system message> (os error <errno>)" for the error number `err`.
std::string os_error_text(int err);

}  // namespace qs
