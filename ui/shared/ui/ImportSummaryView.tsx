import type { ImportSummary } from '../api/records';

/** The counts and row messages of a CSV import. */
export function ImportSummaryView({
  title,
  summary,
  labels,
  detailsLabel,
}: {
  title: string;
  summary: ImportSummary;
  /** Label per count shown, in order. */
  labels: { key: 'total_rows' | 'success_count' | 'skip_count' | 'error_count'; label: string }[];
  /** A heading above the row messages. */
  detailsLabel?: string;
}) {
  return (
    <div className="space-y-2 rounded-md border border-line bg-page p-3 text-sm" data-testid="import-summary">
      <p className="font-semibold text-ink">{title}</p>
      <dl className="grid grid-cols-2 gap-1">
        {labels.map(({ key, label }) => (
          <div key={key} className="flex gap-2">
            <dt className="text-ink-soft">{label}</dt>
            <dd className="font-semibold text-ink">{summary[key]}</dd>
          </div>
        ))}
      </dl>
      {summary.error_details.length > 0 && detailsLabel && <p className="text-xs font-semibold text-ink">{detailsLabel}</p>}
      {summary.error_details.length > 0 && (
        <ul className="max-h-40 overflow-y-auto text-xs text-red-700">
          {summary.error_details.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
