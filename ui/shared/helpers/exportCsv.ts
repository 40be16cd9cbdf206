import { callCommand } from '../api/callCommand';
import { shellBridge } from '../api/bridge';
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

/** Whether the page has the window's save dialog, through which its exports are written. */
export function savesThroughShell(): boolean {
  return typeof shellBridge()?.send === 'function';
}

/**
 * Whether the program writes a list's export itself (exportListCsv): in the
 * window, where the save dialog is. On a client terminal the server makes
 * the text and this terminal's program writes it as it arrives
 * (api/serverCsvExport.ts), so the page holds none of it there either.
 */
export function programWritesExports(): boolean {
  return savesThroughShell();
}

/**
 * The user picks the file in the window's save dialog and `write` writes it
 * there; a cancel ends quietly. Ends in a message either way: that it was
 * written, or why not and what to do. Never throws.
 */
async function saveThroughShell(fileName: string, write: (path: string) => Promise<unknown>): Promise<void> {
  try {
    const path = await saveFileDialog({ defaultPath: fileName, filters: CSV_FILTERS });
    if (!path) return;
    await write(path);
  } catch (error) {
    alert(`Failed to export CSV: ${errorText(error)}. Choose another folder or file name and try again.`);
    return;
  }
  alert('CSV exported successfully!');
}

/**
 * Writes a shown list as a CSV file. In the window the user picks the file
 * (see saveThroughShell); a page without the window's dialogs (a plain
 * browser) downloads it with a byte-order mark. Never throws.
 */
export async function exportCsv(fileName: string, headers: CsvCell[], rows: CsvCell[][] | null | undefined): Promise<void> {
  if (!rows || rows.length === 0) {
    alert('No records available to export.');
    return;
  }
  const text = csvText(headers, rows);
  if (savesThroughShell()) {
    await saveThroughShell(fileName, async (path) => {
      try {
        await callCommand('write_app_text_file', { path, content: text });
      } catch {
        await callCommand('write_text_file', { path, content: text });
      }
    });
    return;
  }
  try {
    downloadText(fileName, `\uFEFF${text}`);
  } catch (error) {
    alert(`Failed to export CSV: ${errorText(error)}`);
  }
}

/**
 * Exports a list that the program writes itself, straight from its rows to
 * the chosen file (`write(path)`, a command given the list's filters): the
 * page holds none of it, however long the list. Only where
 * programWritesExports. Never throws.
 */
export function exportListCsv(fileName: string, write: (path: string) => Promise<unknown>): Promise<void> {
  return saveThroughShell(fileName, write);
}
