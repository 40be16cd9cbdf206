import { exportCsv, exportListCsv, programWritesExports, type CsvCell } from './exportCsv';

/** A list shown a page at a time (usePagedList) and how its whole export is made. */
export interface PagedListExport<R> {
  /** The shown list's state: a loaded first page that found nothing needs no export. */
  shown: { loading: boolean; error: string | null; page: { total: number } };
  fileName: string;
  /** The message when the filter keeps nothing. */
  emptyText: string;
  /** The program writes the file at `path` from its own rows (programWritesExports). */
  write: (path: string) => Promise<unknown>;
  /** Elsewhere: the whole list under the filter, read when asked for. */
  readAll: () => Promise<R[]>;
  /** What a failed read says. */
  readErrorText: (error: unknown) => string;
  headers: CsvCell[];
  /** The file's lines of the rows that `readAll` answered that the filter keeps, one a row. */
  lines: (all: R[]) => CsvCell[][];
}

/**
 * Exports the whole list under its filters. In the window the program writes
 * it from its rows straight to the chosen file, however long it is (on a
 * client terminal from its server's text); a page without the window's
 * dialogs reads it when asked for and builds the file itself. A failed read
 * or an empty list ends in a message.
 */
export async function exportPagedList<R>(list: PagedListExport<R>): Promise<void> {
  if (programWritesExports()) {
    const { loading, error, page } = list.shown;
    if (!loading && !error && page.total === 0) {
      alert(list.emptyText);
      return;
    }
    await exportListCsv(list.fileName, list.write);
    return;
  }
  let all: R[];
  try {
    all = await list.readAll();
  } catch (e) {
    alert(list.readErrorText(e));
    return;
  }
  const lines = list.lines(all);
  if (lines.length === 0) {
    alert(list.emptyText);
    return;
  }
  void exportCsv(list.fileName, list.headers, lines);
}
