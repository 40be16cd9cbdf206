import type { ProfitLoss } from '../shared/api/records';

/** The margin in whole per cent, halves upward; null without sales. */
export function profitMargin(pl: ProfitLoss): number | null {
  if (pl.gross_sales <= 0) return null;
  return Math.floor((pl.net_profit / pl.gross_sales) * 100 + 0.5);
}

/** Profit and loss as three figures and the net profit margin. */
export function ProfitLossView({ pl, money }: { pl: ProfitLoss; money: (cents: number) => string }) {
  const margin = profitMargin(pl);
  const cards = [
    { label: 'Gross Sales Revenue', value: money(pl.gross_sales), note: 'Excludes cancelled orders', tone: 'text-ink' },
    { label: 'Operating Expenses', value: money(pl.total_expenses), note: 'Excludes voided operational costs', tone: 'text-red-600' },
    {
      label: 'Net Profit',
      value: money(pl.net_profit),
      note: 'Consolidated net income',
      tone: pl.net_profit >= 0 ? 'text-emerald-600' : 'text-red-600',
    },
  ];
  return (
    <div className="space-y-4" data-testid="profit-loss">
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        {cards.map((c) => (
          <div key={c.label} className="rounded-xl border border-line bg-white p-4">
            <div className="text-xs font-semibold text-ink-soft">{c.label}</div>
            <div className={`mt-1 text-xl font-bold ${c.tone}`}>{c.value}</div>
            <div className="text-[11px] text-ink-faint">{c.note}</div>
          </div>
        ))}
      </div>
      <div className="rounded-xl border border-line bg-white p-4">
        <div className="text-sm font-bold text-ink">Operational Net Profit Margin</div>
        {margin === null ? (
          <p className="mt-2 text-sm text-ink-soft">Margin unavailable (no sales recorded in date range).</p>
        ) : (
          <>
            <div className="mt-2 h-3 w-full overflow-hidden rounded-full bg-page">
              <div
                className={`h-full ${margin >= 0 ? 'bg-emerald-500' : 'bg-red-500'}`}
                style={{ width: `${Math.min(100, Math.max(0, margin))}%` }}
              />
            </div>
            <p className="mt-2 text-sm text-ink">Current Profit Margin: {margin}%</p>
          </>
        )}
      </div>
    </div>
  );
}
