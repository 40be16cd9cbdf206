// Whether a request's Host header names this machine. A web page that points
// a DNS name of its own at the shop's server (DNS rebinding) sends that name
// as the Host, so only this machine's addresses, its host name and
// "localhost" are accepted.
//
// Thread safety: OwnHostNames may be used from several threads at once.
#pragma once

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace qs::network {

// The host part of a Host header value: the name or IPv4 address before an
// optional ":port", or the IPv6 address inside brackets; lower case.
// Empty when the value is empty or malformed (a port that is not digits).
std::string host_of_header(std::string_view header);

// This machine's names: "localhost", the host name (and "<host name>.local",
// the name other machines resolve it by over mDNS), and the address of every
// network interface. Interfaces come and go (DHCP, Wi-Fi), so a name not
// found is looked up again, at most once a second.
class OwnHostNames {
 public:
  OwnHostNames();

  // True when `host_header` (a Host header's value) names this machine.
  bool accepts(std::string_view host_header);

 private:
  using Clock = std::chrono::steady_clock;

  void refresh_locked();

  std::mutex mu_;
  std::set<std::string, std::less<>> names_;
  Clock::time_point refreshed_at_;
};

}  // namespace qs::network
