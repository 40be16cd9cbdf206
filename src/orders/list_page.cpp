/*
 * Refuses a page window outside its bounds, testing the limit first, so its text is returned when
 * both are wrong.
 */
#include "orders/list_page.h"

#include <string>

namespace qs::orders {

Status check_page_window(int64_t limit, int64_t offset) {
  if (limit < 1 || limit > kMaxPageRows) {
    return Error{"Page limit must be from 1 to " + std::to_string(kMaxPageRows)};
  }
  if (offset < 0) return Error{"Page offset must not be negative"};
  return Status::Ok();
}

}  // namespace qs::orders
