import { Suspense } from 'react';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { findScreen, screenAllowed } from './screens';

/** Shows the screen of a screen id (screens.ts); an unknown id, or one the user's role may not open, shows nothing. */
export function ScreenSwitch({ screen }: { screen: string }) {
  const role = useAuthStore((s) => s.user?.role);
  const entry = findScreen(screen);
  if (!entry || !screenAllowed(entry, role)) return null;
  const Screen = entry.component;
  return (
    <Suspense fallback={null}>
      <Screen key={entry.id} />
    </Suspense>
  );
}
