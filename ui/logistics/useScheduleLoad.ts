import { useCallback, useEffect, useState } from 'react';
import { useLatestRequest } from '../shared/helpers/useLatestRequest';
import { errorText } from './scheduleLogic';

/**
 * Loads a schedule screen's lists with `fetch` when it opens, whenever
 * `fetch` changes (a filter) and on `load`. Only the answer to the latest
 * request is kept; a failure keeps the lists that were there and gives its
 * text as `error`.
 */
export function useScheduleLoad<T>(fetch: () => Promise<T>, empty: T) {
  const [data, setData] = useState<T>(empty);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const begin = useLatestRequest();

  const load = useCallback(async () => {
    const isLatest = begin();
    setLoading(true);
    setError(null);
    try {
      const answer = await fetch();
      if (isLatest()) setData(answer);
    } catch (e) {
      if (isLatest()) setError(errorText(e));
    }
    if (isLatest()) setLoading(false);
  }, [begin, fetch]);

  useEffect(() => {
    load();
  }, [load]);

  return { data, loading, error, load };
}
