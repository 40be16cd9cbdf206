// Shows the answer files a disk with room to spare, whatever the machine's
// own disk has free, for as long as it lives: a test of whole lists then
// depends on the room its own files take, not on what other programs left
// on the disk. The disk's floor has tests of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "commands/answer_spool.h"

namespace qs::testing {

class RoomyDisk {
 public:
  // Far more than any test's files and every budget's floor together.
  static constexpr uint64_t kRoom = uint64_t{1} << 40;

  RoomyDisk() {
    for (commands::SpoolBudget* budget : budgets()) {
      budget->set_free_space_reader([](int) { return std::optional<uint64_t>(kRoom); });
    }
  }
  ~RoomyDisk() {
    for (commands::SpoolBudget* budget : budgets()) {
      budget->set_free_space_reader(commands::disk_free_space);
    }
  }
  RoomyDisk(const RoomyDisk&) = delete;
  RoomyDisk& operator=(const RoomyDisk&) = delete;

 private:
  static std::array<commands::SpoolBudget*, 2> budgets() {
    return {&commands::answer_spool_budget(), &commands::page_spool_budget()};
  }
};

}  // namespace qs::testing
