/*
 * Builds the progress JSON by joining strings; a bool and two integers need no escaping.
 */
#include "app/start_progress.h"

namespace qs::app {

std::string start_progress_json(const StartProgress& progress) {
  return std::string("{\"ready\":") + (progress.ready ? "true" : "false") +
         ",\"done\":" + std::to_string(progress.done) +
         ",\"total\":" + std::to_string(progress.total) + "}";
}

}  // namespace qs::app
