import { useEffect, useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { Customer } from '../shared/api/records';
import { useLatestRequest } from '../shared/helpers/useLatestRequest';
import { matchCustomers } from './posLogic';

const SEARCH_DELAY_MS = 150;

/**
 * The customers that match a search: first from the list the terminal holds
 * (the start data's first 200 and any added here), then from the whole
 * customer book once `get_customers` answers. Only the latest search's answer
 * is kept.
 */
export function useCustomerSearch(customers: readonly Customer[], search: string, limit: number): Customer[] {
  const [found, setFound] = useState<{ search: string; rows: Customer[] }>({ search: '', rows: [] });
  const begin = useLatestRequest();
  useEffect(() => {
    const text = search.trim();
    if (!text) return;
    const isLatest = begin();
    const timer = setTimeout(() => {
      callCommand('get_customers', { search: text, activeOnly: true, limit, offset: 0 })
        .then((rows) => {
          if (isLatest()) setFound({ search, rows });
        })
        .catch(() => undefined);
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [search, limit, begin]);

  const local = matchCustomers(customers, search, limit);
  if (found.search !== search || local.length >= limit) return local;
  const seen = new Set(local.map((c) => c.id));
  return [...local, ...found.rows.filter((c) => !seen.has(c.id))].slice(0, limit);
}
