/*
 * Keeps two records in step under one mutex: the places by ticket, and a tally of lists per
 * address and account key. When full, enter() swaps a victim's place for the newcomer's in one
 * locked step and ends the victim afterwards; leave() takes a ticket out of both records.
 */
#include "network/list_places.h"

#include <algorithm>
#include <utility>

namespace qs::network {

ListPlaces::Entered ListPlaces::enter(const Holder& holder, std::function<void()> cut,
                                      const ClientPace* pace) {
  std::function<void()> cut_victim;
  Entered entered;
  {
    const std::lock_guard<std::mutex> lock(mu_);
    if (held(holder.address) >= shares_.per_address) return {Refusal::kAddress};
    if (!holder.account.empty() && held(holder.account) >= shares_.per_account) {
      return {Refusal::kAccount};
    }
    if (places_.size() >= shares_.places) {
      const auto victim = yielding(holder);
      if (victim == places_.end()) return {Refusal::kServer};
      count(victim->second.holder, -1);
      cut_victim = std::move(victim->second.cut);
      places_.erase(victim);
    }
    entered.ticket = next_ticket_++;
    count(holder, 1);
    places_.emplace(entered.ticket, Place{holder, std::move(cut), pace, Clock::now()});
  }
  // Run after the lock's scope has closed: a cut that came back into leave() would otherwise lock
  // mu_ a second time on the same thread.
  if (cut_victim) cut_victim();
  return entered;
}

ListPlaces::Places::iterator ListPlaces::yielding(const Holder& holder) {
  auto most = places_.end();
  std::size_t its_count = 0;
  for (auto it = places_.begin(); it != places_.end(); ++it) {
    const std::size_t its = standing(it->second.holder);
    // Strictly greater, so among equal counts the lowest ticket, the oldest list, stays chosen.
    if (its > its_count) {
      its_count = its;
      most = it;
    }
  }
  // A newcomer holding 1 needs a caller with 3: after the swap both hold 2. Against 2 the swap
  // would merely turn the counts round.
  if (most != places_.end() && its_count >= standing(holder) + 2) return most;
  return slowest();
}

ListPlaces::Places::iterator ListPlaces::slowest() {
  if (shares_.slow_pace == 0) return places_.end();
  const auto now = Clock::now();
  auto slowest = places_.end();
  double slowest_pace = static_cast<double>(shares_.slow_pace);
  for (auto it = places_.begin(); it != places_.end(); ++it) {
    const Place& place = it->second;
    if (place.pace == nullptr || !place.pace->behind || now - place.since < shares_.slow_after) {
      continue;
    }
    // The floor of one millisecond keeps the division defined when slow_after is 0 and the place
    // was only just taken.
    const double seconds = std::max(std::chrono::duration<double>(now - place.since).count(), 1e-3);
    const double pace = static_cast<double>(place.pace->taken.load()) / seconds;
    if (pace < slowest_pace) {
      slowest_pace = pace;
      slowest = it;
    }
  }
  return slowest;
}

void ListPlaces::leave(uint64_t ticket) {
  const std::lock_guard<std::mutex> lock(mu_);
  const auto it = places_.find(ticket);
  if (it == places_.end()) return;  // cut for another, and forgotten then
  // Counted before the erase, since the holder is read out of the place itself.
  count(it->second.holder, -1);
  places_.erase(it);
}

std::size_t ListPlaces::held_by(const Holder& holder) const {
  const std::lock_guard<std::mutex> lock(mu_);
  return standing(holder);
}

std::size_t ListPlaces::taken() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return places_.size();
}

std::size_t ListPlaces::held(const std::string& key) const {
  const auto it = held_.find(key);
  return it == held_.end() ? 0 : it->second;
}

std::size_t ListPlaces::standing(const Holder& holder) const {
  return std::max(held(holder.address), holder.account.empty() ? 0 : held(holder.account));
}

void ListPlaces::count(const Holder& holder, int by) {
  for (const std::string* key : {&holder.address, &holder.account}) {
    if (key->empty()) continue;
    std::size_t& n = held_[*key];
    n = static_cast<std::size_t>(static_cast<int64_t>(n) + by);
    // A caller without lists keeps no entry, so the map grows only with those holding places.
    if (n == 0) held_.erase(*key);
  }
}

}  // namespace qs::network
