// The settings a new database receives, in the order they are written.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qs::db {

struct DefaultSetting {
  std::string_view key;
  std::string_view value;  // empty text is stored as such, never as NULL
};

inline constexpr size_t kDefaultSettingCount = 49;
// Every start writes back the first this many entries where their keys are
// missing; the backup-schedule entries after them reach a database only when
// it is created, and their readers carry their own defaults.
inline constexpr size_t kRestoredSettingCount = 43;

extern const std::array<DefaultSetting, kDefaultSettingCount> default_settings;

}  // namespace qs::db
