import { Cell, Pie, PieChart, ResponsiveContainer } from 'recharts';
import type { StatusSlice } from '../shared/api/records';

/** The period's orders by status: a donut with the total in its centre and a legend beside it. */
export function StatusDonut({ slices }: { slices: StatusSlice[] }) {
  const total = slices.reduce((sum, s) => sum + s.count, 0);
  return (
    <section className="flex flex-col rounded-xl border border-line bg-white p-4" data-testid="status-donut">
      <h2 className="text-sm font-bold text-ink">Order Workload Distribution</h2>
      <p className="text-xs text-ink-soft">Current status breakdowns across all active and completed tickets</p>
      <div className="mt-3 flex flex-1 flex-wrap items-center gap-4">
        <div className="relative h-44 w-44 shrink-0">
          <ResponsiveContainer width="100%" height="100%" initialDimension={{ width: 176, height: 176 }}>
            <PieChart>
              <Pie
                data={slices}
                dataKey="count"
                nameKey="label"
                innerRadius={50}
                outerRadius={75}
                paddingAngle={3}
                isAnimationActive={false}
              >
                {slices.map((s) => (
                  <Cell key={s.status} fill={s.color} />
                ))}
              </Pie>
            </PieChart>
          </ResponsiveContainer>
          <div className="pointer-events-none absolute inset-0 flex flex-col items-center justify-center">
            <span className="text-xl font-bold text-ink" data-testid="donut-total">
              {total}
            </span>
            <span className="text-[10px] text-ink-soft">Total</span>
          </div>
        </div>
        <ul className="min-w-40 flex-1 space-y-1.5 text-xs">
          {slices.map((s) => (
            <li key={s.status} className="flex items-center gap-2" data-slice={s.status}>
              <span className="h-2.5 w-2.5 rounded-full" style={{ background: s.color }} />
              <span className="flex-1 text-ink">{s.label}</span>
              <span className="font-bold text-ink">{s.count}</span>
              <span className="text-ink-soft">({s.percentage}%)</span>
            </li>
          ))}
        </ul>
      </div>
      <div className="mt-3 flex justify-between border-t border-line pt-2 text-[10px] text-ink-faint">
        <span>Live status monitor</span>
        <span>Owner Insight Ready</span>
      </div>
    </section>
  );
}
