/*
 * Hands out the job list through one shared atomic index, so whichever thread is free takes the
 * next job and no job is taken twice.
 */
#include "db/shared_reads.h"

#include <atomic>
#include <cstddef>
#include <future>

namespace qs::db {

int share_reads(int readers, const std::function<Result<Connection>()>& open_reader,
                const std::vector<ReadJob>& jobs, const OwnShare& own) {
  std::atomic<std::size_t> next{0};
  std::atomic<int> unopened{0};
  auto work = [&](Connection& conn) {
    for (std::size_t i = next++; i < jobs.size(); i = next++) jobs[i](conn);
  };
  std::vector<std::future<void>> threads;
  for (int i = 0; i < readers; ++i) {
    threads.push_back(std::async(std::launch::async, [&] {
      if (Result<Connection> reader = open_reader(); reader.ok()) {
        work(*reader);
      } else {
        ++unopened;
      }
    }));
  }
  if (own.conn != nullptr) {
    if (own.first) own.first();
    work(*own.conn);
  }
  // Waiting here keeps the locals the threads use by reference alive, and get() rethrows what a
  // job threw.
  for (auto& thread : threads) thread.get();
  return unopened;
}

}  // namespace qs::db
