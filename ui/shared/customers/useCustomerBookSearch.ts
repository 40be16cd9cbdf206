import { useEffect, useState } from 'react';
import { callCommand } from '../api/callCommand';
import type { Customer } from '../api/records';
import { useLatestRequest } from '../helpers/useLatestRequest';

/** How long the search waits for the typing to pause. */
export const SEARCH_DELAY_MS = 150;

/** The answer of the whole customer book to one search text. */
export interface BookAnswer {
  search: string;
  rows: Customer[];
}

/**
 * Searches the whole customer book through `get_customers` a moment after
 * the text stops changing: the first `limit` matches, or at once the first
 * `limit` customers for an empty text when `emptyToo` is set. Only the
 * newest search's answer is kept; a failed search keeps the answer there was.
 */
export function useCustomerBookSearch(search: string, limit: number, { activeOnly = false, emptyToo = false } = {}): BookAnswer | null {
  const [answer, setAnswer] = useState<BookAnswer | null>(null);
  const begin = useLatestRequest();
  useEffect(() => {
    const text = search.trim();
    if (!text && !emptyToo) return;
    const isLatest = begin();
    const ask = () =>
      callCommand('get_customers', { ...(text ? { search: text } : {}), ...(activeOnly ? { activeOnly } : {}), limit, offset: 0 })
        .then((rows) => {
          if (isLatest()) setAnswer({ search, rows });
        })
        .catch(() => undefined);
    if (!text) {
      void ask();
      return;
    }
    const timer = setTimeout(ask, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [search, limit, activeOnly, emptyToo, begin]);
  return answer;
}
