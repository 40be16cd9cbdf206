import { askServer, callOnThisTerminal } from './callCommand';
import { withNetworkKeys, type CommandName } from './commands';

/**
 * A list's CSV export on a client terminal. The window's program writes an
 * export from its rows to the chosen file (`export_payments_csv` and its
 * siblings); a client terminal's lists are its server's, so the server
 * answers the same file's text (`<command>_text`), sent as a whole list is,
 * and the page hands it on as it arrives, a piece at a time, to a file write
 * of this terminal's own program (`begin_file_write`, `append_file_piece`,
 * `finish_file_write`): neither holds the whole text, and the page never
 * stops for long. The file the user chose is replaced only once the whole
 * text is written; any failure cancels the write and leaves it as it was.
 */
const SERVER_CSV_EXPORTS = new Set<string>([
  'export_payments_csv',
  'export_outstanding_csv',
  'export_report_csv',
  'export_expenses_csv',
  'export_pricing_csv',
]);

/** The text handed to the program at once: a small part of a large export. */
export const CSV_PIECE_CHARS = 256 * 1024;

export const ANSWER_BROKE_OFF_TEXT = 'The connection to the server ended before the whole export arrived';

/** Whether `cmd` is an export that a client terminal asks its server's text for. */
export function isServerCsvExport(cmd: string): boolean {
  return SERVER_CSV_EXPORTS.has(cmd);
}

/**
 * Writes the export `cmd` (its filters and the chosen `path` in `args`, under
 * the page's keys) from the server's text to the file at `path`. Rejects with
 * the server's refusal (nothing is written then), the program's, or
 * ANSWER_BROKE_OFF_TEXT.
 */
export async function writeServerCsv(cmd: string, args: Record<string, unknown>): Promise<null> {
  const { path, ...filters } = args;
  const textCmd = `${cmd}_text` as CommandName;
  const response = await askServer(textCmd, withNetworkKeys(textCmd, filters));
  const reader = response.body?.getReader();
  if (!reader) throw new Error(ANSWER_BROKE_OFF_TEXT);
  const session = await callOnThisTerminal('begin_file_write', { path: String(path) });
  let finished = false;
  try {
    const decoder = new TextDecoder();
    let text = '';
    const handOn = async () => {
      await callOnThisTerminal('append_file_piece', { session, text });
      text = '';
    };
    for (;;) {
      let part: ReadableStreamReadResult<Uint8Array>;
      try {
        part = await reader.read();
      } catch {
        throw new Error(ANSWER_BROKE_OFF_TEXT);
      }
      if (part.done) break;
      text += decoder.decode(part.value, { stream: true });
      if (text.length >= CSV_PIECE_CHARS) await handOn();
    }
    text += decoder.decode();
    if (text) await handOn();
    await callOnThisTerminal('finish_file_write', { session });
    finished = true;
  } finally {
    if (!finished) {
      await reader.cancel().catch(() => undefined);
      await callOnThisTerminal('abort_file_write', { session }).catch(() => undefined);
    }
  }
  return null;
}
