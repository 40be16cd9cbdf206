import { useCallback, useEffect, useRef, useState } from 'react';
import { useLatestRequest } from './useLatestRequest';

interface Loaded<T> {
  fetch: (() => Promise<T>) | null;
  request: number;
  data: T;
  error: string | null;
}

/**
 * A screen's data, loaded with `fetch` when the screen opens, whenever
 * `fetch` changes (a memoised fetch changes with its filters) and on `load`.
 *
 * Only the latest request's answer is kept. A failure keeps the data there
 * was and gives `describeError` of it as `error`. `loading` is true from the
 * very render in which `fetch` changes or `load` is called, so data loaded
 * under other filters never stands on screen as the new filters' answer.
 */
export function useLatestLoad<T>(fetch: () => Promise<T>, empty: T, describeError: (error: unknown) => string) {
  const [request, setRequest] = useState(0);
  const [loaded, setLoaded] = useState<Loaded<T>>({ fetch: null, request: -1, data: empty, error: null });
  const begin = useLatestRequest();
  // The text of an error is the caller's choice at the time it arrives, not a reason to load again.
  const describe = useRef(describeError);
  describe.current = describeError;

  useEffect(() => {
    const isLatest = begin();
    fetch().then(
      (data) => isLatest() && setLoaded({ fetch, request, data, error: null }),
      (error: unknown) => isLatest() && setLoaded((last) => ({ fetch, request, data: last.data, error: describe.current(error) })),
    );
  }, [fetch, request, begin]);

  const load = useCallback(() => setRequest((r) => r + 1), []);
  const loading = loaded.fetch !== fetch || loaded.request !== request;
  return { data: loaded.data, loading, error: loading ? null : loaded.error, load };
}
