// The four time slots a shop starts with, written by the first start and
// written again when the shop has deleted every slot.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

struct DefaultTimeSlot {
  std::string_view name;
  std::string_view start;
  std::string_view end;
  int64_t display_order;  // counted from 1
};

inline constexpr std::array<DefaultTimeSlot, 4> kDefaultTimeSlots = {{
    {"Morning", "09:00", "12:00", 1},
    {"Afternoon", "12:00", "16:00", 2},
    {"Evening", "16:00", "21:00", 3},
    {"Night", "21:00", "23:00", 4},
}};

// Inserts one active slot. Returns SQLite's text on failure.
Status insert_time_slot(Connection& conn, const DefaultTimeSlot& slot);

}  // namespace qs::db
