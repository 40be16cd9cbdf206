// Percent-encoding of the values placed in the cloud drive's addresses and
// form bodies, and the lenient decoding of the sign-in answer's query.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::gdrive {

// ASCII letters, digits and "-", ".", "_", "~" pass unchanged; every other
// byte becomes "%" and two upper-case hexadecimal digits (a space "%20").
std::string percent_encode(std::string_view text);

// An application/x-www-form-urlencoded body: name=value pairs in the given
// order, joined by "&", each side percent-encoded as above.
std::string form_encode(const std::vector<std::pair<std::string_view, std::string_view>>& fields);

// Each "%" followed by two hexadecimal digits (either case) becomes that
// byte; everything else passes unchanged, including "+" and a "%" not
// followed by two hexadecimal digits. When the decoded bytes are not valid
// UTF-8 the text is returned undecoded.
std::string percent_decode(std::string_view text);

}  // namespace qs::gdrive
