import type { OutstandingCustomer } from '../shared/api/records';
import type { CsvCell } from '../shared/helpers/exportCsv';
import { centsToDecimalText } from '../shared/helpers/formatMoney';

export type OutstandingSortKey = 'name' | 'opening' | 'order' | 'total';

export interface OutstandingSort {
  key: OutstandingSortKey;
  descending: boolean;
}

/** On opening, the largest total debtor first. */
export const DEFAULT_SORT: OutstandingSort = { key: 'total', descending: true };

/** The rows whose name or code holds the text (letter case aside) or whose mobile holds it as typed. */
export function filterOutstanding(rows: readonly OutstandingCustomer[], text: string): OutstandingCustomer[] {
  if (!text) return [...rows];
  const needle = text.toLowerCase();
  return rows.filter(
    (r) => r.name.toLowerCase().includes(needle) || r.customer_code.toLowerCase().includes(needle) || r.mobile.includes(text),
  );
}

const AMOUNT_OF: Record<Exclude<OutstandingSortKey, 'name'>, (r: OutstandingCustomer) => number> = {
  opening: (r) => r.opening_balance_cents,
  order: (r) => r.order_outstanding_cents,
  total: (r) => r.total_outstanding_cents,
};

/** A sorted copy; equal keys keep the server's order (the sort is stable). */
export function sortOutstanding(rows: readonly OutstandingCustomer[], sort: OutstandingSort): OutstandingCustomer[] {
  const sign = sort.descending ? -1 : 1;
  if (sort.key === 'name') {
    const keyed = rows.map((r) => ({ r, name: r.name.toLowerCase() }));
    keyed.sort((a, b) => sign * (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    return keyed.map((k) => k.r);
  }
  const amount = AMOUNT_OF[sort.key];
  return [...rows].sort((a, b) => sign * (amount(a) - amount(b)));
}

/** The page command's `sort`: the key and its direction, as `total_desc`. */
export function sortArgument(sort: OutstandingSort): string {
  return `${sort.key}_${sort.descending ? 'desc' : 'asc'}`;
}

/** A header click: the current key flips its direction, another key is chosen descending. */
export function nextSort(current: OutstandingSort, key: OutstandingSortKey): OutstandingSort {
  return current.key === key ? { key, descending: !current.descending } : { key, descending: true };
}

export interface OutstandingTotals {
  total: number;
  orders: number;
  opening: number;
  debtors: number;
}

/** The four summary cards over the filtered rows. */
export function outstandingTotals(rows: readonly OutstandingCustomer[]): OutstandingTotals {
  const totals: OutstandingTotals = { total: 0, orders: 0, opening: 0, debtors: rows.length };
  for (const r of rows) {
    totals.total += r.total_outstanding_cents;
    totals.orders += r.order_outstanding_cents;
    totals.opening += r.opening_balance_cents;
  }
  return totals;
}

/** The first letters of the name's first two words, upper-cased. */
export function initials(name: string): string {
  return name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => Array.from(word)[0].toUpperCase())
    .join('');
}

export const OUTSTANDING_EXPORT_HEADERS = [
  'Customer Code',
  'Customer Name',
  'Mobile',
  'Opening Balance',
  'Unpaid Orders Outstanding',
  'Total Outstanding',
];

export function outstandingExportRows(rows: readonly OutstandingCustomer[]): CsvCell[][] {
  return rows.map((r) => [
    r.customer_code,
    r.name,
    r.mobile,
    centsToDecimalText(r.opening_balance_cents),
    centsToDecimalText(r.order_outstanding_cents),
    centsToDecimalText(r.total_outstanding_cents),
  ]);
}
