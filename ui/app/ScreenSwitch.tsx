import { Suspense } from 'react';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { findScreen, screenAllowed } from './screens';

/** A screen of the registry without its component yet: it shows its title. */
function PendingScreen({ titleKey }: { titleKey: string }) {
  const t = useLanguageStore((s) => s.t);
  return (
    <h1 data-testid="screen-title" className="text-xl font-bold text-ink">
      {t(titleKey)}
    </h1>
  );
}

/** Shows the screen of a screen id (screens.ts); an unknown id, or one the user's role may not open, shows nothing. */
export function ScreenSwitch({ screen }: { screen: string }) {
  const role = useAuthStore((s) => s.user?.role);
  const entry = findScreen(screen);
  if (!entry || !screenAllowed(entry, role)) return null;
  if (!entry.component) return <PendingScreen key={entry.id} titleKey={entry.labelKey} />;
  const Screen = entry.component;
  return (
    <Suspense fallback={null}>
      <Screen key={entry.id} />
    </Suspense>
  );
}
