/** A decoded tracking payload: whatever the JSON held; the page falls back per key. */
export interface DecodedPayload {
  n?: unknown;
  d?: unknown;
  e?: unknown;
  c?: unknown;
  s?: unknown;
  g?: unknown;
  p?: unknown;
  u?: unknown;
  i?: unknown;
}

/**
 * Reads the `d` parameter: URL-safe Base64 (padding optional) of UTF-8 JSON.
 * Null for anything that is not such a JSON object.
 */
export function decodeTrackingPayload(d: string | null): DecodedPayload | null {
  if (!d) return null;
  const standard = d.replace(/-/g, '+').replace(/_/g, '/');
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(standard) || standard.replace(/=+$/, '').length % 4 === 1) return null;
  try {
    const padded = standard.replace(/=+$/, '');
    const binary = atob(padded + '='.repeat((4 - (padded.length % 4)) % 4));
    const bytes = Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
    const parsed: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as DecodedPayload) : null;
  } catch {
    return null;
  }
}

export interface TrackingRow {
  name: string;
  service: string;
  qty: number;
  rateCents: number;
  totalCents: number;
}

export interface TrackingView {
  orderNumber: string;
  orderDate: string;
  delivery: string;
  customer: string;
  rows: TrackingRow[];
  currency: string;
  subtotalCents: number;
  grandTotalCents: number;
  paidCents: number;
  dueCents: number;
  fullyPaid: boolean;
  phase: string;
  step: number;
  barPercent: number;
}

const text = (v: unknown, fallback: string) => (typeof v === 'string' && v !== '' ? v : fallback);
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

const PHASES: Record<string, [string, number, number]> = {
  UNPAID: ['Order Received', 1, 0],
  PAID: ['Processing & Cleaning', 2, 33],
  PARTIALLY_PAID: ['Processing', 2, 33],
};

/** What the page shows for a decoded payload; missing keys take their fallbacks. */
export function trackingView(p: DecodedPayload): TrackingView {
  const items = Array.isArray(p.i) ? p.i : [];
  const rows = items.map((raw): TrackingRow => {
    const item = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
    const qty = num(item.q);
    const rate = num(item.p);
    return { name: text(item.n, ''), service: text(item.s, ''), qty, rateCents: rate, totalCents: qty * rate };
  });
  const subtotal = rows.reduce((sum, r) => sum + r.totalCents, 0);
  const grand = num(p.g) || subtotal;
  const paid = num(p.p);
  const due = grand - paid;
  const status = typeof p.s === 'string' && p.s !== '' ? p.s : 'UNPAID';
  let [phase, step, bar] = PHASES[status] ?? ['Order Registered', 1, 0];
  if (due <= 0) [phase, step, bar] = ['Laundry Ready for Collection', 3, 66];
  return {
    orderNumber: text(p.n, 'N/A'),
    orderDate: text(p.d, 'N/A'),
    delivery: text(p.e, 'N/A'),
    customer: text(p.c, 'Walk-in Customer'),
    rows,
    currency: text(p.u, '₹'),
    subtotalCents: subtotal,
    grandTotalCents: grand,
    paidCents: paid,
    dueCents: due,
    fullyPaid: due <= 0,
    phase,
    step,
    barPercent: bar,
  };
}

/** Cents as "12.50". */
export function amount(cents: number): string {
  return (cents / 100).toFixed(2);
}
