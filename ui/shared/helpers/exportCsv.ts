import { callCommand } from '../api/callCommand';
import { isInsideShell } from '../api/bridge';
import { errorText } from '../api/errorText';
import { CSV_FILTERS, saveFileDialog } from '../api/shellDialogs';
import { downloadText } from './downloadText';

export type CsvCell = string | number | null | undefined;

// A spreadsheet runs a cell that starts with one of these as a formula.
const FORMULA_START = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
const PHONE_NUMBER = /^\+[\d\s().-]+$/;

/**
 * One cell's text: numbers in the page's default form (12.5), a missing
 * value empty, and a text that a spreadsheet would run as a formula behind a
 * leading apostrophe. Numbers and phone numbers ("+971 50 123 4567") stay as
 * they are, so prices and mobiles still read back.
 */
export function csvCellText(cell: CsvCell): string {
  if (cell === null || cell === undefined) return '';
  const text = String(cell);
  if (typeof cell === 'number' || !FORMULA_START.test(text)) return text;
  if (PLAIN_NUMBER.test(text) || PHONE_NUMBER.test(text)) return text;
  return `'${text}`;
}

/** The CSV text: every cell quoted with inner quotes doubled, lines joined by CR LF. */
export function csvText(headers: CsvCell[], rows: CsvCell[][]): string {
  const line = (cells: CsvCell[]) => cells.map((c) => `"${csvCellText(c).replace(/"/g, '""')}"`).join(',');
  return [line(headers), ...rows.map(line)].join('\r\n');
}

/**
 * Writes a shown list as a CSV file. Inside the shell the user picks the file
 * (a cancel ends quietly); elsewhere, or when the shell cannot write, the page
 * downloads it with a byte-order mark. Never throws.
 */
export async function exportCsv(fileName: string, headers: CsvCell[], rows: CsvCell[][] | null | undefined): Promise<void> {
  if (!rows || rows.length === 0) {
    alert('No records available to export.');
    return;
  }
  const text = csvText(headers, rows);
  if (isInsideShell()) {
    try {
      const path = await saveFileDialog({ defaultPath: fileName, filters: CSV_FILTERS });
      if (!path) return;
      try {
        await callCommand('write_app_text_file', { path, content: text });
      } catch {
        await callCommand('write_text_file', { path, content: text });
      }
      alert('CSV exported successfully!');
      return;
    } catch (error) {
      console.warn('Saving the CSV through the shell failed; downloading it instead:', error);
    }
  }
  try {
    downloadText(fileName, `\uFEFF${text}`);
  } catch (error) {
    alert(`Failed to export CSV: ${errorText(error)}`);
  }
}
