/*
 * Reads three texts that describe the machine and condenses them into one keyed digest. Callers
 * take the source in force from machine_identity_source, read its components and pass them with a
 * salt to machine_identifier. Only a missing machine id is an error; the core count and product
 * name fall back to fixed texts. The source in force is one process-wide pointer, which a scoped
 * object swaps and later puts back.
 */
#include "backup/machine_identity.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <utility>

#include "core/hex_text.h"

namespace qs::backup {
namespace {

// The first line of a small system file without surrounding white space, or
// nothing when the file is missing, unreadable or blank.
std::optional<std::string> read_trimmed(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  const auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const auto last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

std::string count_physical_cores() {
  namespace fs = std::filesystem;
  // Logical processors of one core report the same package and core ids, so the set counts them
  // once. Core ids can repeat between packages, hence the pair: two packages of four cores with
  // two threads each give 16 entries but 8 pairs.
  std::set<std::pair<std::string, std::string>> cores;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/devices/system/cpu", ec)) {
    const std::string name = entry.path().filename().string();
    // Takes "cpu0" or "cpu12" and passes over "cpu", "cpufreq" and "cpuidle", which are not single
    // processors.
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    const auto package = read_trimmed(entry.path() / "topology" / "physical_package_id");
    const auto core = read_trimmed(entry.path() / "topology" / "core_id");
    if (package && core) cores.emplace(*package, *core);
  }
  return cores.empty() ? "2" : std::to_string(cores.size());
}

const SystemIdentitySource& system_source() {
  static const SystemIdentitySource source;
  return source;
}

// Null means that no replacement is in force and the system source answers.
std::atomic<const MachineIdentitySource*> g_source{nullptr};

}  // namespace

Result<MachineComponents> SystemIdentitySource::read_components() const {
  auto id = read_trimmed("/etc/machine-id");
  if (!id) id = read_trimmed("/var/lib/dbus/machine-id");
  if (!id) return Error{"The machine id cannot be read"};
  MachineComponents components;
  components.machine_id = std::move(*id);
  components.physical_cores = count_physical_cores();
  components.product_name =
      read_trimmed("/sys/class/dmi/id/product_name").value_or(std::string(kUnknownProduct));
  return components;
}

const MachineIdentitySource& machine_identity_source() {
  const MachineIdentitySource* replaced = g_source.load();
  return replaced != nullptr ? *replaced : system_source();
}

// Keeps the pointer it displaces, so nested replacements must end in reverse order; `source` has
// to outlive this object.
ScopedMachineIdentitySource::ScopedMachineIdentitySource(const MachineIdentitySource& source)
    : previous_(g_source.exchange(&source)) {}

ScopedMachineIdentitySource::~ScopedMachineIdentitySource() { g_source.store(previous_); }

std::string machine_identifier(const MachineComponents& components, std::string_view salt) {
  // The order and the lack of separators are part of the identifier: changing either gives another
  // digest, and backups sealed under the earlier one would no longer open here.
  const std::string joined =
      components.machine_id + components.physical_cores + components.product_name;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()),
       reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest, &length);
  return hex_text(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace qs::backup
