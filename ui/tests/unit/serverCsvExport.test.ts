import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BUSY_TRIES_AGAIN, callCommand } from '../../shared/api/callCommand';
import { ANSWER_BROKE_OFF_TEXT, CSV_PIECE_CHARS } from '../../shared/api/serverCsvExport';
import { downloadText } from '../../shared/helpers/downloadText';
import { exportListCsv, programWritesExports } from '../../shared/helpers/exportCsv';

vi.mock('../../shared/helpers/downloadText', () => ({ downloadText: vi.fn() }));

// A client terminal's export of a list the window's program writes itself:
// the server answers the file's text, and the page hands it on as it
// arrives to a file write of this terminal's program, a piece at a time,
// ending with the export's message either way (a client terminal's
// refusals read "Error: ", as its other messages do).

const PATH = '/home/shop/payments.csv';
const FAILED_TAIL = '. Choose another folder or file name and try again.';

const invoke = vi.fn();
const send = vi.fn();
const fetchMock = vi.fn();

/** A successful answer whose body arrives as these parts. */
function streamed(parts: Uint8Array[], breakOff = false): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const part of parts) controller.enqueue(part);
      if (breakOff) controller.error(new TypeError('network error'));
      else controller.close();
    },
  });
  return new Response(body, { status: 200, headers: { 'Content-Type': 'text/csv; charset=utf-8' } });
}

/** `text`'s bytes cut into parts of `size`, a character's bytes split between two. */
function parts(text: string, size: number): Uint8Array[] {
  const bytes = new TextEncoder().encode(text);
  const out: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += size) out.push(bytes.slice(at, at + size));
  return out;
}

const alerted = () => vi.mocked(window.alert).mock.calls.map(([text]) => String(text));
const localCalls = (cmd: string) => invoke.mock.calls.filter(([c]) => c === cmd).map(([, args]) => args as Record<string, unknown>);
const written = () => localCalls('append_file_piece').map((a) => String(a.text));

const exportPayments = () =>
  exportListCsv('payments_export.csv', (path) =>
    callCommand('export_payments_csv', { search: 'noor', method: 'CARD', startDate: '2025-01-01', endDate: null, path }),
  );

beforeEach(() => {
  localStorage.setItem('local_network_mode', 'CLIENT');
  localStorage.setItem('local_server_ip', '10.1.2.3');
  invoke.mockReset().mockImplementation(async (cmd: string) => (cmd === 'begin_file_write' ? 'write-1' : null));
  send.mockReset().mockImplementation(async (message: string) => (message === 'dialog.save' ? PATH : null));
  fetchMock.mockReset();
  window.__QS_BRIDGE__ = { invoke, send };
  vi.stubGlobal('fetch', fetchMock);
  vi.spyOn(window, 'alert').mockImplementation(() => {});
  vi.mocked(downloadText).mockClear();
});

afterEach(() => {
  delete window.__QS_BRIDGE__;
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('a client terminal’s export of a list', () => {
  it('writes the server’s text as it arrives, a bounded piece at a time, and says it was exported', async () => {
    expect(programWritesExports()).toBe(true);
    const line = '"ORD-000001","Amal café ""gold""","2025-01-02","12.50","CARD","\'=1+2","Admin","VALID",""';
    const text = ['"Order #","Customer Name"', ...Array.from({ length: 9000 }, () => line)].join('\r\n');
    fetchMock.mockResolvedValue(streamed(parts(text, 65_537)));
    await exportPayments();

    expect(fetchMock).toHaveBeenCalledTimes(1);
    const sent = JSON.parse(String(fetchMock.mock.calls[0][1].body)) as { cmd: string; args: Record<string, unknown> };
    expect(sent.cmd).toBe('export_payments_csv_text');
    expect(sent.args).toMatchObject({ search: 'noor', payment_method: 'CARD', start_date: '2025-01-01' });
    expect(sent.args).not.toHaveProperty('path');
    expect(localCalls('begin_file_write')).toEqual([{ path: PATH }]);
    const pieces = written();
    expect(pieces.length).toBeGreaterThan(1);
    for (const piece of pieces) expect(piece.length).toBeLessThan(CSV_PIECE_CHARS + 65_537);
    expect(pieces.join('')).toBe(text);
    expect(localCalls('append_file_piece').every((a) => a.session === 'write-1')).toBe(true);
    expect(localCalls('finish_file_write')).toEqual([{ session: 'write-1' }]);
    expect(localCalls('abort_file_write')).toEqual([]);
    expect(alerted()).toEqual(['CSV exported successfully!']);
    expect(downloadText).not.toHaveBeenCalled();
  });

  it.each([
    ['a refusal', () => new Response('No payments available to export.', { status: 500 }), 'No payments available to export.'],
    [
      'a server that stays busy',
      () => new Response('The server is busy sending other large answers; try again in a moment', { status: 503, headers: { 'Retry-After': '0' } }),
      'The server is busy sending other large answers; try again in a moment',
    ],
  ])('says why on %s, and opens no file', async (_name, answer, why) => {
    fetchMock.mockImplementation(async () => answer());
    await exportPayments();
    if (why.startsWith('The server is busy')) expect(fetchMock).toHaveBeenCalledTimes(BUSY_TRIES_AGAIN + 1);
    expect(alerted()).toEqual([`Failed to export CSV: Error: ${why}${FAILED_TAIL}`]);
    expect(localCalls('begin_file_write')).toEqual([]);
    expect(downloadText).not.toHaveBeenCalled();
  });

  it('cancels the write and says why when the answer breaks off or a piece cannot be written', async () => {
    const text = 'x'.repeat(3 * CSV_PIECE_CHARS);
    fetchMock.mockResolvedValue(streamed(parts(text, 100_000), true));
    await exportPayments();
    expect(localCalls('finish_file_write')).toEqual([]);
    expect(localCalls('abort_file_write')).toEqual([{ session: 'write-1' }]);
    expect(alerted()).toEqual([`Failed to export CSV: Error: ${ANSWER_BROKE_OFF_TEXT}${FAILED_TAIL}`]);

    invoke.mockClear();
    vi.mocked(window.alert).mockClear();
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'append_file_piece') throw 'No space left on device (os error 28)';
      return cmd === 'begin_file_write' ? 'write-1' : null;
    });
    fetchMock.mockResolvedValue(streamed(parts(text, 100_000)));
    await exportPayments();
    expect(localCalls('append_file_piece')).toHaveLength(1);
    expect(localCalls('finish_file_write')).toEqual([]);
    expect(localCalls('abort_file_write')).toEqual([{ session: 'write-1' }]);
    expect(alerted()).toEqual([`Failed to export CSV: No space left on device (os error 28)${FAILED_TAIL}`]);
    expect(downloadText).not.toHaveBeenCalled();
  });
});
