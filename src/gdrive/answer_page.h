// The pages the sign-in listener shows in the browser after the sign-in.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qs::gdrive {

// `text` with &, <, >, " and ' written as character references.
std::string escape_html(std::string_view text);

// The page of a successful link, naming the linked account.
std::string linked_page(std::string_view email);

// The page of a failed or refused sign-in answer; `message` begins
// "Authentication Error: ".
std::string failure_page(std::string_view message);

}  // namespace qs::gdrive
