import type { Customer } from '../shared/api/records';
import { useCustomerBookSearch } from '../shared/customers/useCustomerBookSearch';
import { matchCustomers } from './posLogic';

/**
 * The customers that match a search: first from the list the terminal holds
 * (the start data's first 200 and any added here), then from the whole
 * customer book once `get_customers` answers. Only the latest search's answer
 * is kept.
 */
export function useCustomerSearch(customers: readonly Customer[], search: string, limit: number): Customer[] {
  const found = useCustomerBookSearch(search, limit, { activeOnly: true });
  const local = matchCustomers(customers, search, limit);
  if (found?.search !== search || local.length >= limit) return local;
  const seen = new Set(local.map((c) => c.id));
  return [...local, ...found.rows.filter((c) => !seen.has(c.id))].slice(0, limit);
}
