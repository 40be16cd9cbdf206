import type { ReactNode } from 'react';
import { RefreshCw } from 'lucide-react';
import { secondaryButtonClass } from '../shared/ui/form';

/** A schedule screen's title and subtitle with its buttons on the right. */
export function ScheduleHeader({ title, subtitle, children }: { title: string; subtitle: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <h1 className="text-xl font-bold text-ink">{title}</h1>
        <p className="text-sm text-ink-soft">{subtitle}</p>
      </div>
      {children}
    </div>
  );
}

/** Loads the screen again; its icon spins while a load runs. */
export function RefreshButton({ loading, onClick }: { loading: boolean; onClick: () => void }) {
  return (
    <button type="button" className={secondaryButtonClass} onClick={onClick} disabled={loading}>
      <RefreshCw size={14} className={`inline ${loading ? 'animate-spin' : ''}`} /> Refresh
    </button>
  );
}
