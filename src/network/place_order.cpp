/*
 * Ranks a connection for eviction by whether it carried a session, then by its address's standing
 * and the newcomer's.
 */
#include "network/place_order.h"

namespace qs::network {

std::optional<int> eviction_rank(PlaceHolder holder, bool newcomer_signed_in) {
  if (holder.carried_session) {
    if (newcomer_signed_in && holder.address_holds_more) return 2;
    return std::nullopt;
  }
  if (!holder.address_signed_in) return 0;
  if (newcomer_signed_in) return 1;
  return std::nullopt;
}

}  // namespace qs::network
