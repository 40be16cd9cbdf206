/** The dashboard's periods, chart metrics and the texts and colours it derives from its figures. */
export type Period = 'today' | 'this_week' | 'this_month';
export type Metric = 'sales' | 'collections' | 'orders';

export const PERIODS: { id: Period; labelKey: string }[] = [
  { id: 'today', labelKey: 'dash.today' },
  { id: 'this_week', labelKey: 'dash.this_week' },
  { id: 'this_month', labelKey: 'dash.this_month' },
];

export const METRICS: { id: Metric; labelKey: string; color: string; series: string }[] = [
  { id: 'sales', labelKey: 'dash.tab_sales', color: '#8B6914', series: 'Sales' },
  { id: 'collections', labelKey: 'dash.tab_collections', color: '#2563EB', series: 'Collections' },
  { id: 'orders', labelKey: 'dash.tab_orders_count', color: '#0D9488', series: 'Orders' },
];

/** The greeting's text key for the local hour. */
export function greetingKey(hour: number): string {
  if (hour < 12) return 'dash.greeting_morning';
  if (hour < 17) return 'dash.greeting_afternoon';
  return 'dash.greeting_evening';
}

/** Today in the header's form: "Sun, December 13, 2026". */
export function headerDate(date: Date): string {
  return date.toLocaleDateString('en-US', { weekday: 'short', month: 'long', day: 'numeric', year: 'numeric' });
}

/** A trend card's footer: up (green) from 0, down (red) below; one decimal. */
export function trendFooter(percent: number | null | undefined, vsPrev: string): { up: boolean; text: string } {
  const p = typeof percent === 'number' && Number.isFinite(percent) ? percent : 0;
  return p >= 0 ? { up: true, text: `↑ +${p.toFixed(1)}% ${vsPrev}` } : { up: false, text: `↓ ${p.toFixed(1)}% ${vsPrev}` };
}

const GREEN = 'bg-emerald-100 text-emerald-700';
const TEAL = 'bg-teal-100 text-teal-700';
const RED = 'bg-red-100 text-red-700';
const AMBER = 'bg-amber-100 text-amber-700';

export function orderStatusBadge(status: string): string {
  if (status === 'COMPLETED') return GREEN;
  if (status === 'READY') return TEAL;
  if (status === 'CANCELLED') return RED;
  return AMBER;
}

export function paymentStatusBadge(status: string): string {
  if (status === 'PAID') return GREEN;
  if (status === 'PARTIALLY_PAID') return AMBER;
  return RED;
}

/** The donut's slices before any figures arrive. */
export const EMPTY_SLICES = [
  { status: 'RECEIVED', labelKey: 'status.pending', color: '#3B82F6' },
  { status: 'PROCESSING', labelKey: 'status.in_progress', color: '#F59E0B' },
  { status: 'READY', labelKey: 'status.ready', color: '#0D9488' },
  { status: 'COMPLETED', labelKey: 'status.delivered', color: '#10B981' },
  { status: 'CANCELLED', labelKey: 'common.cancel', color: '#EF4444' },
];
