import { useCallback, useMemo, useRef, useState } from 'react';
import { useLatestLoad } from './useLatestLoad';

/** What a page command answers: some rows of the list and how many the filter finds. */
export interface ListPage<R> {
  rows: R[];
  total: number;
}

/** Rows fetched per call: a few screens' worth, so scrolling seldom waits. */
export const PAGE_ROWS = 200;

/**
 * A long list fetched a page at a time. The first page loads as
 * useLatestLoad loads (on open, when `fetchPage` changes with its filters, on
 * `load`); `loadMore` appends the next page, once at a time, until the list
 * holds `total` rows. Pages that arrive for an earlier first page are
 * dropped. A failed further page only ends that attempt: the next
 * `loadMore` tries again.
 */
export function usePagedList<P extends ListPage<unknown>>(
  fetchPage: (limit: number, offset: number) => Promise<P>,
  empty: P,
  describeError: (error: unknown) => string,
) {
  const fetchFirst = useCallback(() => fetchPage(PAGE_ROWS, 0), [fetchPage]);
  const { data: first, loading, error, load } = useLatestLoad(fetchFirst, empty, describeError);
  type Row = P['rows'][number];
  const [more, setMore] = useState<{ after: P; rows: Row[] }>({ after: empty, rows: [] });
  const pending = useRef<P | null>(null);

  const extra = more.after === first ? more.rows : null;
  const rows: Row[] = useMemo(() => (extra ? first.rows.concat(extra) : first.rows), [first, extra]);

  const loadMore = useCallback(() => {
    if (loading || rows.length >= first.total || pending.current === first) return;
    pending.current = first;
    fetchPage(PAGE_ROWS, rows.length).then(
      (page) => {
        if (pending.current !== first) return;
        pending.current = null;
        setMore((m) => ({ after: first, rows: (m.after === first ? m.rows : []).concat(page.rows) }));
      },
      () => {
        if (pending.current === first) pending.current = null;
      },
    );
  }, [fetchPage, first, loading, rows.length]);

  return { page: first, rows, loading, error, load, loadMore };
}
