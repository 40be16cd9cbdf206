// The machine's identity: the three texts from which the backup key is
// derived, and the identifier built from them. A backup sealed on one machine
// opens only where the same identifier comes out, so every text here must
// stay the same across reboots and operating-system upgrades.
//
// Thread safety: the system source reads files and keeps no state; any
// thread may use it. ScopedMachineIdentitySource is for tests and must not
// overlap other threads' use of machine_identity_source().
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace qs::backup {

// The components, in the order they are joined.
struct MachineComponents {
  std::string machine_id;      // the installation's machine id
  std::string physical_cores;  // decimal count of physical processor cores
  std::string product_name;    // the hardware's product name
};

// Where the components come from; tests supply other machines and failures.
class MachineIdentitySource {
 public:
  virtual ~MachineIdentitySource() = default;
  // The components, or an error when the machine id cannot be read (the
  // key then falls back to the installation's fallback text).
  virtual Result<MachineComponents> read_components() const = 0;
};

// This machine: /etc/machine-id (else /var/lib/dbus/machine-id), the
// distinct physical cores under /sys/devices/system/cpu ("2" when they
// cannot be counted) and /sys/class/dmi/id/product_name (kUnknownProduct
// when absent). The product name stands where the operating system's name
// would: an operating-system upgrade must not lock every earlier backup.
class SystemIdentitySource final : public MachineIdentitySource {
 public:
  Result<MachineComponents> read_components() const override;
};

inline constexpr std::string_view kUnknownProduct = "Generic PC";

// The source in force: the system's unless a test replaced it.
const MachineIdentitySource& machine_identity_source();

// Replaces the source for the lifetime of the object (tests).
class ScopedMachineIdentitySource {
 public:
  explicit ScopedMachineIdentitySource(const MachineIdentitySource& source);
  ~ScopedMachineIdentitySource();
  ScopedMachineIdentitySource(const ScopedMachineIdentitySource&) = delete;
  ScopedMachineIdentitySource& operator=(const ScopedMachineIdentitySource&) = delete;

 private:
  const MachineIdentitySource* previous_;
};

// HMAC-SHA256 of the three components joined without separators, keyed with
// the bytes of `salt`, as 64 lowercase hexadecimal characters.
std::string machine_identifier(const MachineComponents& components, std::string_view salt);

}  // namespace qs::backup
