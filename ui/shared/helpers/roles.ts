/** The four roles, by the names the shop stores. */
export const ROLES = ['ADMIN', 'MANAGER', 'CASHIER', 'DRIVER'] as const;
export type Role = (typeof ROLES)[number];

/**
 * The stored name of the role `text` names: the name itself, or the name in
 * other ASCII letter case with spaces or tabs around it ("admin", " Admin ").
 * Null for any other text: no letter beyond ASCII is folded, so "admın" (a
 * dotless i) names no role. The native side decides roles by the same rule.
 */
export function roleNamed(text: string | null | undefined): Role | null {
  const folded = (text ?? '').replace(/^[ \t]+|[ \t]+$/g, '').replace(/[a-z]/g, (c) => c.toUpperCase());
  return ROLES.find((role) => role === folded) ?? null;
}

/** Whether `role` names the administrator's role (roleNamed). */
export function isAdminRole(role: string | null | undefined): boolean {
  return roleNamed(role) === 'ADMIN';
}
