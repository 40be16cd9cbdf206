/*
 * Matches free text against the four stored role names. Both permission tests and stored_role go
 * through role_named, so one spelling rule decides them, and the view it returns points into the
 * constants of kRoles, not into the caller's text.
 */
#include "core/roles.h"

namespace qs::users {

std::optional<std::string_view> role_named(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (const std::string_view role : kRoles) {
    if (role.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < role.size() && same; ++i) same = upper(text[i]) == role[i];
    if (same) return role;
  }
  return std::nullopt;
}

// An empty optional compares unequal to kAdminRole, so an unknown role is no administrator.
bool is_admin_role(std::string_view role) { return role_named(role) == kAdminRole; }

bool may_cancel_paid_order(std::string_view role) {
  const auto named = role_named(role);
  // has_value() has to be asked first: an empty optional would also differ from kCashierRole, and
  // an unknown role would then pass.
  return named.has_value() && *named != kCashierRole;
}

std::string unknown_role_reason(std::string_view role) {
  return "its role \"" + std::string(role) +
         "\" is none of ADMIN, MANAGER, CASHIER or DRIVER: it signs in with none of the rights "
         "a role gives until its role is chosen on the staff screen";
}

Result<std::string> stored_role(std::string_view text) {
  if (const auto role = role_named(text)) return std::string(*role);
  return Error{"Unknown role \"" + std::string(text) +
               "\": a role is ADMIN, MANAGER, CASHIER or DRIVER"};
}

}  // namespace qs::users
