// The window of one page of a paged list, shared by the arguments of every
// page command: "limit" rows from "offset", both required on both doors.
// The list itself checks them (orders/list_page.h).
//
// Thread safety: a plain record.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/record.h"

namespace qs::commands {

struct PageWindow {
  int64_t limit = 0;
  int64_t offset = 0;
};

// The description of a command's arguments R from its own fields; when R
// derives from PageWindow, the window's two fields follow them.
template <class R>
constexpr auto args_record(auto... fields) {
  if constexpr (std::is_base_of_v<PageWindow, R>) {
    return record<R>("Args", fields..., field<&R::limit>("limit"), field<&R::offset>("offset"));
  } else {
    return record<R>("Args", fields...);
  }
}

}  // namespace qs::commands
