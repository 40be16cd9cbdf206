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

/** The page command's `sort`: the key and its direction, as `total_desc`. */
export function sortArgument(sort: OutstandingSort): string {
  return `${sort.key}_${sort.descending ? 'desc' : 'asc'}`;
}

/** A header click: the current key flips its direction, another key is chosen descending. */
export function nextSort(current: OutstandingSort, key: OutstandingSortKey): OutstandingSort {
  return current.key === key ? { key, descending: !current.descending } : { key, descending: true };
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
