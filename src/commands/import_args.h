// The arguments of both CSV imports: the table's whole text and the acting
// user (the session's user on the network).
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

namespace qs::commands {

struct ImportCsvArgs {
  std::string csv_content;
  int64_t operator_id = 0;
};
constexpr auto describe_record(std::type_identity<ImportCsvArgs>) {
  using R = ImportCsvArgs;
  return record<R>("Args", field<&R::csv_content>("csv_content"),
                   field<&R::operator_id>("operator_id"));
}

}  // namespace qs::commands
