import type { PaymentListRow } from '../shared/api/records';
import type { CsvCell } from '../shared/helpers/exportCsv';
import { centsToDecimalText } from '../shared/helpers/formatMoney';
import { PAYMENT_METHODS } from '../shared/orders/paymentMethods';

/** The method filter's choices; `ALL` sends no method. */
export const METHOD_OPTIONS = [{ value: 'ALL', label: 'All Methods' }, ...PAYMENT_METHODS] as const;

/** The register's filters as the user set them; dates are "YYYY-MM-DD" or empty. */
export interface PaymentFilters {
  search: string;
  method: string;
  startDate: string;
  endDate: string;
}

export const NO_FILTERS: PaymentFilters = { search: '', method: 'ALL', startDate: '', endDate: '' };

/** Whether any filter differs from its default (shows "Clear Filters"). */
export function filtersSet(f: PaymentFilters): boolean {
  return f.search !== '' || f.method !== 'ALL' || f.startDate !== '' || f.endDate !== '';
}

/** The `list_payments` arguments of the filters: empty texts and `ALL` go as null. */
export function listPaymentsArgs(f: PaymentFilters) {
  return {
    search: f.search || null,
    method: f.method === 'ALL' ? null : f.method,
    startDate: f.startDate || null,
    endDate: f.endDate || null,
  };
}

/**
 * The loaded rows that the filters keep, checked again in the page before an
 * export: the search in the order number, customer or reference (letter case
 * aside), the method, and the payment date within the dates (as text).
 */
export function filterPayments(rows: readonly PaymentListRow[], f: PaymentFilters): PaymentListRow[] {
  const needle = f.search.toLowerCase();
  return rows.filter(
    (p) =>
      (!needle || [p.order_number, p.customer_name, p.reference_number].some((v) => (v ?? '').toLowerCase().includes(needle))) &&
      (f.method === 'ALL' || p.payment_method === f.method) &&
      (!f.startDate || p.payment_date >= f.startDate) &&
      (!f.endDate || p.payment_date <= f.endDate),
  );
}

export const PAYMENT_EXPORT_HEADERS = [
  'Order #',
  'Customer Name',
  'Payment Date',
  'Amount',
  'Method',
  'Reference #',
  'Recorded By',
  'Void Status',
  'Void Reason',
];

export function paymentExportRows(rows: readonly PaymentListRow[]): CsvCell[][] {
  return rows.map((p) => [
    p.order_number,
    p.customer_name,
    p.payment_date,
    centsToDecimalText(p.amount_cents),
    p.payment_method,
    p.reference_number ?? '',
    p.recorded_by_name,
    p.is_void ? 'VOIDED' : 'VALID',
    p.void_reason ?? '',
  ]);
}

/** The hour and minute of a UTC timestamp in the viewer's local time ("09:05"); empty when unreadable. */
export function localTimeOfDay(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}
