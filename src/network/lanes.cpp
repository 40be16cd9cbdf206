// The threads that run the LAN server's lanes, and the sweep that enforces
// deadlines, lends a lane whose threads are all held by calls another
// thread, and hands freed memory back.
#include <malloc.h>

#include <exception>

#include "network/connection.h"
#include "network/server_state.h"

namespace qs::network {

void LanServer::State::sweep() {
  std::vector<std::shared_ptr<Connection>> overdue;
  {
    const std::lock_guard<std::mutex> lock(mu);
    if (stopped && connections.empty()) {
      for (auto& lane : lanes) lane->guard.reset();
      return;
    }
    const auto now = Clock::now();
    for (auto& [raw, weak] : connections) {
      if (!raw->overdue(now)) continue;
      if (auto c = weak.lock()) overdue.push_back(std::move(c));
    }
  }
  for (auto& c : overdue) c->cut_off();
  connection_rate.forget_idle();
  help_held_lanes();
  // Freed answer text stays with the allocator's arenas otherwise, and an
  // attack that made the server hold gigabytes once would keep them.
  if (answers.take_large_release() && Clock::now() - trimmed_at > std::chrono::seconds(1)) {
    ::malloc_trim(0);
    trimmed_at = Clock::now();
  }
  sweep_timer.expires_after(kSweepEvery);
  sweep_timer.async_wait([this](const ErrorCode& ec) {
    if (!ec) sweep();
  });
}

void LanServer::State::run_io(asio::io_context& loop) {
  for (;;) {
    try {
      loop.run();
      break;
    } catch (const std::exception& e) {
      log_fault("a connection failed", e.what());
    } catch (...) {
      log_fault("a connection failed", "unknown fault");
    }
  }
  --running_threads;
}

void LanServer::State::help_held_lanes() {
  for (auto it = helpers.begin(); it != helpers.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = helpers.erase(it);
    --helpers_running;
  }
  for (auto& lane : lanes) {
    const bool held = lane->held();
    const uint64_t done = lane->calls_done;
    if (held && lane->held_at_last_sweep && done == lane->done_at_last_sweep && !stopped &&
        helpers_running < options.max_helper_threads) {
      ++lane->runners;  // counted now, so the next sweep sees it
      ++helpers_running;
      Helper& helper = helpers.emplace_back();
      helper.thread = std::thread([this, &l = *lane, &helper] { run_helper(l, helper); });
    }
    lane->held_at_last_sweep = held;
    lane->done_at_last_sweep = done;
  }
}

void LanServer::State::run_helper(Lane& lane, Helper& helper) {
  // Leaves once another thread of the lane is free, or the lane has ended.
  while (lane.runners - lane.in_call < 2 && !lane.loop.stopped()) {
    try {
      lane.loop.run_one_for(kSweepEvery);
    } catch (const std::exception& e) {
      log_fault("a connection failed", e.what());
    } catch (...) {
      log_fault("a connection failed", "unknown fault");
    }
  }
  --lane.runners;
  helper.done = true;
}

}  // namespace qs::network
