import { RefreshCw } from 'lucide-react';

/** Shown while the page starts and while the set-up is being stored. */
export function StartupView() {
  return (
    <div data-testid="startup-view" className="flex h-full flex-col items-center justify-center bg-page select-none">
      <div className="flex h-16 w-16 items-center justify-center rounded-full border border-line bg-white shadow-md">
        <RefreshCw size={32} className="animate-spin text-blue-600" />
      </div>
      <div className="mt-4 text-xl font-extrabold text-ink">Sudvance Enterprise</div>
      <div className="mt-1 text-xs font-medium text-ink-soft">Starting POS engine &amp; loading local database...</div>
    </div>
  );
}
