import { Suspense } from 'react';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useNavigationStore } from '../shared/stores/useNavigationStore';
import { FailsAlone } from '../shared/ui/FailsAlone';
import { findScreen, screenAllowed } from './screens';

/**
 * The card that stands in for a screen that failed while drawing: its error
 * and the ways back. The frame around it and every other screen keep working.
 */
function ScreenFailed({ screen, error, retry }: { screen: string; error: Error; retry: () => void }) {
  const setScreen = useNavigationStore((s) => s.setScreen);
  return (
    <div className="flex justify-center p-4" data-testid="screen-error">
      <div className="w-full max-w-md rounded-lg border border-line bg-white p-6 text-center shadow-lg">
        <div className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-red-100 text-2xl font-bold text-red-600">!</div>
        <h2 className="mt-3 text-lg font-bold text-ink">This screen stopped working</h2>
        <p className="mt-1 text-sm text-ink-soft">The other screens keep working: choose one from the menu, or open this one again.</p>
        <pre dir="ltr" className="mt-3 max-h-32 overflow-auto rounded-md bg-red-50 p-2 text-left font-mono text-xs whitespace-pre-wrap text-red-700">
          {error.message || String(error)}
        </pre>
        <div className="mt-4 flex gap-2">
          <button type="button" onClick={retry} className="flex-1 rounded-md bg-brand py-2 text-sm font-semibold text-white hover:bg-brand-dark">
            Open Again
          </button>
          {screen !== 'dashboard' && (
            <button type="button" onClick={() => setScreen('dashboard')} className="flex-1 rounded-md border border-line py-2 text-sm font-semibold text-ink">
              Back to Dashboard
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

/**
 * Shows the screen of a screen id (screens.ts); an unknown id, or one the
 * user's role may not open, shows nothing. Each screen fails alone: a failure
 * while drawing it shows its error in its place, and choosing another screen
 * (or the same one again) draws afresh.
 */
export function ScreenSwitch({ screen }: { screen: string }) {
  const role = useAuthStore((s) => s.user?.role);
  const entry = findScreen(screen);
  if (!entry || !screenAllowed(entry, role)) return null;
  const Screen = entry.component;
  return (
    <FailsAlone key={entry.id} name={`the ${entry.id} screen`} fallback={(error, retry) => <ScreenFailed screen={entry.id} error={error} retry={retry} />}>
      <Suspense fallback={null}>
        <Screen />
      </Suspense>
    </FailsAlone>
  );
}
