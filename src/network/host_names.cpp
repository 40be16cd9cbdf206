#include "network/host_names.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace qs::network {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The addresses of every interface that is up, as text ("192.168.1.20",
// "fe80::1"), without an IPv6 zone.
void add_interface_addresses(std::set<std::string, std::less<>>& names) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr) continue;
    std::array<char, INET6_ADDRSTRLEN> text{};
    const void* raw = nullptr;
    if (a->ifa_addr->sa_family == AF_INET) {
      raw = &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      raw = &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
    }
    if (raw != nullptr && inet_ntop(a->ifa_addr->sa_family, raw, text.data(), text.size())) {
      names.insert(lower(text.data()));
    }
  }
}

// True for what may follow the host: nothing, or ":" and a port of at most
// five digits ("127.0.0.1:7890.evil" names another host).
bool valid_port_part(std::string_view rest) {
  if (rest.empty()) return true;
  if (rest.front() != ':' || rest.size() > 6) return false;
  return std::ranges::all_of(rest.substr(1), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string host_of_header(std::string_view header) {
  if (header.empty()) return {};
  std::string_view host;
  std::string_view rest;
  if (header.front() == '[') {
    const auto close = header.find(']');
    if (close == std::string_view::npos) return {};
    host = header.substr(1, close - 1);
    rest = header.substr(close + 1);
  } else {
    const auto colon = header.find(':');
    host = header.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : header.substr(colon);
  }
  if (!valid_port_part(rest)) return {};
  return lower(host);
}

OwnHostNames::OwnHostNames() {
  const std::lock_guard<std::mutex> lock(mu_);
  refresh_locked();
}

bool OwnHostNames::accepts(std::string_view host_header) {
  const std::string host = host_of_header(host_header);
  if (host.empty()) return false;
  const std::lock_guard<std::mutex> lock(mu_);
  if (names_.contains(host)) return true;
  if (Clock::now() - refreshed_at_ < std::chrono::seconds(1)) return false;
  refresh_locked();
  return names_.contains(host);
}

void OwnHostNames::refresh_locked() {
  std::set<std::string, std::less<>> names = {"localhost"};
  std::array<char, 256> host{};
  if (gethostname(host.data(), host.size() - 1) == 0 && host[0] != '\0') {
    const std::string name = lower(host.data());
    names.insert(name);
    names.insert(name + ".local");
  }
  add_interface_addresses(names);
  names_ = std::move(names);
  refreshed_at_ = Clock::now();
}

}  // namespace qs::network
