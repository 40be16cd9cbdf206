import type { AuditLogRow } from '../shared/api/records';

/** The stored time in the local date-and-time form, or the text as stored when it is no date. */
export function formatLogTime(createdAt: string): string {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? createdAt : date.toLocaleString();
}

export function LogsTab({ entries }: { entries: AuditLogRow[] }) {
  return (
    <div className="rounded-lg border border-line bg-white p-5" data-testid="logs-tab">
      <h2 className="mb-4 text-sm font-bold text-ink">System Audit Trail</h2>
      <div className="space-y-2">
        {entries.map((entry) => (
          <div key={entry.id} className="rounded-md border border-line p-3">
            <div className="flex items-center justify-between gap-2">
              <span className="rounded bg-brand-light px-2 py-0.5 text-[10px] font-bold text-brand">{entry.action}</span>
              <bdi className="text-[11px] text-ink-faint">{formatLogTime(entry.created_at)}</bdi>
            </div>
            {/* Isolated: a time, an English detail with its codes and amounts, and the operator line keep their order on a right-to-left page. */}
            <p className="mt-1 text-sm text-ink">
              <bdi>{entry.details}</bdi>
            </p>
            <p className="mt-1 text-[11px] text-ink-soft">
              <bdi>Operator: {entry.username || 'System'}</bdi>
            </p>
          </div>
        ))}
      </div>
    </div>
  );
}
