// The roles an account holds, decided by one rule for every reader: the
// start of a shop and the restore (db/stored_value_mending.h), the network
// door, sign-in, the commands that test a role, and the page
// (ui/shared/helpers/roles.ts holds the same rule). A pure rule of texts,
// kept here so that the database's start can use it too.
//
// Thread safety: pure functions.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs::users {

// The four roles, by the names the shop stores.
inline constexpr std::string_view kAdminRole = "ADMIN";
inline constexpr std::string_view kManagerRole = "MANAGER";
inline constexpr std::string_view kCashierRole = "CASHIER";
inline constexpr std::string_view kDriverRole = "DRIVER";
inline constexpr std::array<std::string_view, 4> kRoles = {kAdminRole, kManagerRole, kCashierRole,
                                                           kDriverRole};

// The stored name of the role `text` names: the name itself, or the name in
// other ASCII letter case with ASCII spaces or tabs around it ("admin",
// " Admin "). Nothing for any other text: no letter beyond ASCII is folded,
// so "admın" (a dotless i) names no role.
std::optional<std::string_view> role_named(std::string_view text);

// Whether `role` names the administrator role (role_named).
bool is_admin_role(std::string_view role);

// Whether an account of `role` may cancel an order that holds a payment:
// one of the four roles but the cashier's. An account whose role names none
// of the four has none of the rights a role gives.
bool may_cancel_paid_order(std::string_view role);

// Why an account of `role`, which names none of the four, has no rights:
// "its role "<role>" is none of ADMIN, MANAGER, CASHIER or DRIVER: it signs
// in with none of the rights a role gives until its role is chosen on the
// staff screen".
std::string unknown_role_reason(std::string_view role);

// The stored name of the role `text` names; fails with "Unknown role
// "<text>": a role is ADMIN, MANAGER, CASHIER or DRIVER" for any other text.
Result<std::string> stored_role(std::string_view text);

}  // namespace qs::users
