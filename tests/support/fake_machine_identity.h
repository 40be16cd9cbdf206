// A machine identity for tests: fixed components, or a failure to read them
// (the backup key then comes from the installation's fallback text), with
// installation values whose salt, fallback text and multiplier are known.
#pragma once

#include "backup/machine_identity.h"
#include "core/install_values.h"

namespace qs::testing {

class FakeMachineIdentity final : public backup::MachineIdentitySource {
 public:
  explicit FakeMachineIdentity(backup::MachineComponents components, bool fails = false)
      : components_(std::move(components)), fails_(fails) {}

  Result<backup::MachineComponents> read_components() const override {
    if (fails_) return Error{"The machine id cannot be read"};
    return components_;
  }

 private:
  backup::MachineComponents components_;
  bool fails_;
};

inline backup::MachineComponents test_machine() {
  return {"0123456789abcdef0123456789abcdef", "4", "ThinkCentre M720q"};
}

inline constexpr std::string_view kTestSalt = "qs_test_salt_21chars_";
inline constexpr std::string_view kTestFallback = "fallback_text_of_forty_two_characters_0042";
inline constexpr uint8_t kTestMultiplier = 37;

inline InstallValues with_backup_key_values(InstallValues values) {
  values.machine_id_salt = std::string(kTestSalt);
  values.backup_key_fallback_text = std::string(kTestFallback);
  values.backup_key_position_multiplier = kTestMultiplier;
  return values;
}

}  // namespace qs::testing
