import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { TrendPoint } from '../shared/api/records';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { ChoiceButtons } from './ChoiceButtons';
import { METRICS, type Metric } from './dashboardText';

const AXIS_TICK = { fontSize: 10, fontWeight: 700, fill: '#6B6059' };

/** The daily trend as bars of the chosen metric, one per trend point. */
export function TrendChart({
  points,
  metric,
  onMetric,
  symbol,
}: {
  points: TrendPoint[];
  metric: Metric;
  onMetric: (metric: Metric) => void;
  symbol: string;
}) {
  const t = useLanguageStore((s) => s.t);
  const spec = METRICS.find((m) => m.id === metric)!;
  const data = points.map((p) => ({
    label: p.label,
    value: metric === 'sales' ? p.sales_cents / 100 : metric === 'collections' ? p.collections_cents / 100 : p.orders_count,
  }));
  return (
    <section className="rounded-xl border border-line bg-white p-4" data-testid="trend-chart">
      <div className="mb-3 flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="text-sm font-bold text-ink">{t('dash.performance_trend')}</h2>
          <p className="text-xs text-ink-soft">{t('dash.trend_subtitle')}</p>
        </div>
        <ChoiceButtons
          name="metric"
          choices={METRICS}
          chosen={metric}
          onChoose={onMetric}
          frameClassName="flex rounded-lg border border-line p-0.5"
          buttonClassName="px-2.5 py-1"
        />
      </div>
      <div className="h-64 w-full">
        <ResponsiveContainer width="100%" height="100%" initialDimension={{ width: 600, height: 256 }}>
          <BarChart data={data} margin={{ top: 8, right: 8, left: 0, bottom: 0 }}>
            <CartesianGrid strokeDasharray="3 3" stroke="#E8E0D0" vertical={false} />
            <XAxis dataKey="label" tick={AXIS_TICK} tickLine={false} axisLine={false} />
            <YAxis tick={AXIS_TICK} tickLine={false} axisLine={false} width={56} />
            <Tooltip
              formatter={(value) => {
                const n = Number(value);
                return [metric === 'orders' ? `${n} Orders` : `${n.toFixed(2)} ${symbol}`, spec.series];
              }}
            />
            <Bar dataKey="value" name={spec.series} fill={spec.color} radius={[4, 4, 0, 0]} maxBarSize={42} isAnimationActive={false} />
          </BarChart>
        </ResponsiveContainer>
      </div>
    </section>
  );
}
