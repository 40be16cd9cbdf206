/*
 * Passes remove_abandoned_temporaries a filter that accepts every name, so scratch folders and
 * whole-file temporaries are both eligible.
 */
#include "backup/leftover_files.h"

#include <string_view>

#include "core/durable_file.h"

namespace qs::backup {

void remove_leftover_files(const std::filesystem::path& folder) {
  remove_abandoned_temporaries(folder, [](std::string_view) { return true; });
}

}  // namespace qs::backup
