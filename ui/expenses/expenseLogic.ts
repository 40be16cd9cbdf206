import type { Expense } from '../shared/api/records';
import type { CsvCell } from '../shared/helpers/exportCsv';
import { centsToDecimalText } from '../shared/helpers/formatMoney';
import { decimalTextToHundredths } from '../shared/helpers/hundredths';

export const PAYMENT_METHODS = [
  { value: 'CASH', label: 'Cash' },
  { value: 'CARD', label: 'Card' },
  { value: 'BANK_TRANSFER', label: 'Bank Transfer' },
  { value: 'CHEQUE', label: 'Cheque' },
  { value: 'OTHER', label: 'Other' },
];

/** The local business date of `now`, like every other business date ("YYYY-MM-DD"). */
export function localDate(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** The text with its ASCII capitals in lower case and every other letter as it is, as the program's search folds (SQLite's lower()). */
const foldAscii = (text: string) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());

/**
 * The rows whose description, category name or reference holds the search
 * text, letter case aside for ASCII letters: the rows the program's export of
 * the same search writes (export_expenses_csv).
 */
export function searchExpenses(rows: readonly Expense[], search: string): Expense[] {
  const needle = foldAscii(search);
  if (!needle) return [...rows];
  return rows.filter((e) => [e.description, e.category_name, e.reference].some((field) => foldAscii(field ?? '').includes(needle)));
}

export interface ExpenseTotals {
  today: { cents: number; count: number };
  month: { cents: number; count: number };
  voided: number;
}

/** The summary cards' figures over the loaded rows (before the search): active rows of today and of this month, and the void ones. */
export function expenseTotals(rows: readonly Expense[], today: string): ExpenseTotals {
  const active = rows.filter((e) => e.is_void === 0);
  const of = (list: Expense[]) => ({ cents: list.reduce((sum, e) => sum + e.amount, 0), count: list.length });
  return {
    today: of(active.filter((e) => e.expense_date === today)),
    month: of(active.filter((e) => e.expense_date.startsWith(today.slice(0, 7)))),
    voided: rows.filter((e) => e.is_void === 1).length,
  };
}

export const EXPORT_HEADERS = [
  'Expense Date',
  'Category',
  'Description',
  'Amount',
  'Payment Method',
  'Reference',
  'Notes',
  'Status',
  'Recorded By',
  'Void Reason',
];

export function exportRows(rows: readonly Expense[]): CsvCell[][] {
  return rows.map((e) => [
    e.expense_date,
    e.category_name ?? 'Uncategorized',
    e.description ?? '',
    centsToDecimalText(e.amount),
    e.payment_method ?? '',
    e.reference ?? '',
    e.notes ?? '',
    e.is_void !== 0 ? 'VOIDED' : 'ACTIVE',
    e.created_by_name ?? '',
    e.void_reason ?? '',
  ]);
}

/** The typed amount in cents, or null when it is no number above zero. */
export function amountCents(text: string): number | null {
  const read = decimalTextToHundredths(text, 'Amount');
  if (!read.ok) return null;
  const cents = Number(read.value);
  return cents > 0 ? cents : null;
}

/** A trimmed text, or null when nothing is left. */
export const trimmedOrNull = (text: string): string | null => text.trim() || null;
