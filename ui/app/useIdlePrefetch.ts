import { useEffect } from 'react';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { SCREENS, screenAllowed, type ScreenEntry } from './screens';

/**
 * How long after sign-in the prefetch waits before it looks for an idle
 * moment: the landing screen's own calls go first, as commands run one at a
 * time.
 */
export const PREFETCH_DELAY_MS = 2000;

/**
 * After each sign-in, once the landing screen has had its turn and the page
 * is idle, runs the `prefetch` of every screen of `screens` the user may
 * open. A sign-out or change of user before then cancels it.
 */
export function useIdlePrefetch(screens: readonly ScreenEntry[] = SCREENS): void {
  const user = useAuthStore((s) => s.user);
  useEffect(() => {
    if (!user) return;
    const run = () => {
      for (const screen of screens) if (screen.prefetch && screenAllowed(screen, user.role)) screen.prefetch();
    };
    let idle: number | undefined;
    const timer = setTimeout(() => {
      if (typeof requestIdleCallback === 'function') idle = requestIdleCallback(run, { timeout: PREFETCH_DELAY_MS });
      else run();
    }, PREFETCH_DELAY_MS);
    return () => {
      clearTimeout(timer);
      if (idle !== undefined) cancelIdleCallback(idle);
    };
  }, [user, screens]);
}
