import { useCallback, useEffect, useRef } from 'react';

/**
 * For lists that reload on every keystroke or filter change: each call to
 * the returned `begin` starts a request and gives back `isLatest`, which
 * stays true only while no newer request has begun and the component is
 * still mounted. A slow answer to an older request checks it and is dropped
 * instead of replacing a newer one.
 */
export function useLatestRequest(): () => () => boolean {
  const latest = useRef(0);
  useEffect(
    () => () => {
      latest.current += 1;
    },
    [],
  );
  return useCallback(() => {
    const request = ++latest.current;
    return () => request === latest.current;
  }, []);
}
