// Processors shared out between a benchmark's server and its clients. On a
// shop's LAN the counters and any misbehaving device are other machines:
// their own work (a thousand client threads of a flood) never falls on the
// server's processors. A benchmark that runs both ends in one process can
// give the server one half of the processors it may use and every client
// thread the other half, so that what it measures is the server's sharing
// between its callers, not the clients' share of the server's machine.
//
// Thread safety: split_processors() is called once, from the thread that
// then starts the server, before any client thread starts.
#pragma once

#include <sched.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qs::bench {

namespace detail {
inline cpu_set_t& client_processors() {
  static cpu_set_t set;
  return set;
}
inline bool& processors_split() {
  static bool split = false;
  return split;
}
inline std::string processor_list(const std::vector<int>& cpus) {
  std::string text;
  for (const int cpu : cpus) text += (text.empty() ? "" : ",") + std::to_string(cpu);
  return text;
}
}  // namespace detail

// Keeps the calling thread (and every thread it starts from now on: the
// server's) on the lower half of the processors it may use, and leaves the
// upper half to OnClientProcessors. With fewer than four processors
// nothing is split; says which it did.
inline void split_processors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  if (cpus.size() < 4) {
    std::printf("(%zu processors: the server and its clients share them)\n", cpus.size());
    return;
  }
  const std::vector<int> server(cpus.begin(), cpus.begin() + cpus.size() / 2);
  const std::vector<int> clients(cpus.begin() + cpus.size() / 2, cpus.end());
  cpu_set_t server_set;
  CPU_ZERO(&server_set);
  for (const int cpu : server) CPU_SET(cpu, &server_set);
  CPU_ZERO(&detail::client_processors());
  for (const int cpu : clients) CPU_SET(cpu, &detail::client_processors());
  if (sched_setaffinity(0, sizeof server_set, &server_set) != 0) return;
  detail::processors_split() = true;
  std::printf(
      "(the server on processors %s, its clients on %s: on a shop's LAN they are other "
      "machines)\n",
      detail::processor_list(server).c_str(), detail::processor_list(clients).c_str());
}

// While it lives, the calling thread runs on the clients' processors (when
// split_processors() has split them).
class OnClientProcessors {
 public:
  OnClientProcessors() {
    if (!detail::processors_split()) return;
    moved_ = sched_getaffinity(0, sizeof before_, &before_) == 0 &&
             sched_setaffinity(0, sizeof(cpu_set_t), &detail::client_processors()) == 0;
  }
  ~OnClientProcessors() {
    if (moved_) sched_setaffinity(0, sizeof before_, &before_);
  }
  OnClientProcessors(const OnClientProcessors&) = delete;
  OnClientProcessors& operator=(const OnClientProcessors&) = delete;

 private:
  cpu_set_t before_{};
  bool moved_ = false;
};

}  // namespace qs::bench
