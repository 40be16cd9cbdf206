import type { CsvCell } from '../shared/helpers/exportCsv';
import { centsToDecimalText } from '../shared/helpers/formatMoney';
import type { ProfitLoss } from '../shared/api/records';

const MONEY_WORDS = ['cents', 'amount', 'revenue', 'spend', 'value', 'debit', 'credit', 'balance', 'charge'];
const COUNT_KEYS = new Set(['total_orders', 'total_items', 'total_quantity']);

/** Whether a record key holds money (cents): written as units with two decimals in the export. */
export function isMoneyKey(key: string): boolean {
  const k = key.toLowerCase();
  return MONEY_WORDS.some((word) => k.includes(word)) || (k.includes('total') && !COUNT_KEYS.has(k));
}

export interface ReportCsv {
  fileName: string;
  headers: CsvCell[];
  rows: CsvCell[][];
}

/**
 * The export of a loaded report: profit and loss as three metrics; a list
 * with the keys of its first record as headers, in that record's order. Null
 * when there is nothing to export.
 */
export function reportCsv(id: string, rows: readonly object[] | null, profitLoss: ProfitLoss | null): ReportCsv | null {
  const fileName = `${id}_report.csv`;
  if (id === 'profit_loss') {
    if (!profitLoss) return null;
    return {
      fileName,
      headers: ['Metric', 'Amount'],
      rows: [
        ['Gross Sales Revenue', centsToDecimalText(profitLoss.gross_sales)],
        ['Operating Expenses', centsToDecimalText(profitLoss.total_expenses)],
        ['Net Operations Profit', centsToDecimalText(profitLoss.net_profit)],
      ],
    };
  }
  if (!rows || rows.length === 0) return null;
  const headers = Object.keys(rows[0]);
  return {
    fileName,
    headers,
    rows: rows.map((row) =>
      headers.map((key): CsvCell => {
        const value = (row as Record<string, unknown>)[key];
        if (value === null || value === undefined) return null;
        if (typeof value === 'number') return isMoneyKey(key) ? centsToDecimalText(value) : value;
        return String(value);
      }),
    ),
  };
}
