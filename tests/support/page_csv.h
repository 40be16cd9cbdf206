// The page's CSV of the cells it was given (ui/shared/helpers/exportCsv.ts's
// csvText), for holding the program's exports to it: every cell guarded as
// the page guards it, quoted with its quotes doubled, lines joined by CR LF;
// and the file an export wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qs::testing {

std::string page_csv(const std::vector<std::vector<std::string>>& lines);

// The whole of the file at `path`, or "" when there is none.
std::string file_text(const std::filesystem::path& path);

}  // namespace qs::testing
