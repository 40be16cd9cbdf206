import { afterEach, describe, expect, it, vi } from 'vitest';
import { csvCellText, csvText, exportCsv, exportListCsv, programWritesExports } from '../../shared/helpers/exportCsv';
import * as download from '../../shared/helpers/downloadText';
import { formatMoney } from '../../shared/helpers/formatMoney';
import { useCompanyStore } from '../../shared/stores/useCompanyStore';

afterEach(() => {
  delete window.__QS_BRIDGE__;
  localStorage.removeItem('local_network_mode');
  vi.restoreAllMocks();
  useCompanyStore.setState({ currencySymbol: 'AED' });
});

describe('csvCellText', () => {
  it.each([
    ['=SUM(A1)', "'=SUM(A1)"],
    ['@cmd', "'@cmd"],
    ['+cmd|x', "'+cmd|x"],
    ['-2+3', "'-2+3"],
    ['\tx', "'\tx"],
    ['\rx', "'\rx"],
    ['-12.50', '-12.50'],
    ['+971 50 123 4567', '+971 50 123 4567'],
    ['+1 (555) 010-0100', '+1 (555) 010-0100'],
    ['plain', 'plain'],
    [12.5, '12.5'],
    [-3, '-3'],
    [null, ''],
    [undefined, ''],
    // The edges of the number and phone patterns (tests/core/csv_text_test.cpp holds the program to them).
    ['', ''],
    ['-1.', '-1.'],
    ['-.5', '-.5'],
    ['-.', "'-."],
    ['+1e5', '+1e5'],
    ['-1E-5', '-1E-5'],
    ['-1e', "'-1e"],
    ['+', "'+"],
    ['+\u00a0971\u3000', '+\u00a0971\u3000'],
    ['+971\u200b', "'+971\u200b"],
    ['+٩٧١', "'+٩٧١"],
    ['-محمد', "'-محمد"],
    ['محمد', 'محمد'],
  ])('%j → %j', (cell, expected) => {
    expect(csvCellText(cell)).toBe(expected);
  });

  it('quotes every cell, doubles quotes and joins lines with CR LF', () => {
    expect(csvText(['Name', 'Note', 'X', 'N'], [['Ali, Jr', 'say "hi"', null, 12.5]])).toBe(
      '"Name","Note","X","N"\r\n"Ali, Jr","say ""hi""","","12.5"',
    );
  });
});

describe('exportCsv', () => {
  it('only alerts when there is nothing to export', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await exportCsv('x.csv', ['a'], []);
    expect(alert).toHaveBeenCalledWith('No records available to export.');
  });

  it('writes through the save dialog, falls back to the second writer, and ends quietly on cancel', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const invoke = vi.fn().mockRejectedValueOnce('no').mockResolvedValue(null);
    const send = vi.fn().mockResolvedValueOnce('/tmp/out.csv').mockResolvedValueOnce(null);
    window.__QS_BRIDGE__ = { invoke, send };
    await exportCsv('c.csv', ['a'], [['1']]);
    expect(send).toHaveBeenCalledWith('dialog.save', {
      options: { defaultPath: 'c.csv', filters: [{ name: 'CSV Files', extensions: ['csv'] }] },
    });
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(['write_app_text_file', 'write_text_file']);
    expect(invoke).toHaveBeenLastCalledWith('write_text_file', { path: '/tmp/out.csv', content: '"a"\r\n"1"' });
    expect(alert).toHaveBeenCalledWith('CSV exported successfully!');
    alert.mockClear();
    await exportCsv('c.csv', ['a'], [['1']]);
    expect(alert).not.toHaveBeenCalled();
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});

describe('a CSV the shell cannot save', () => {
  const REFUSED = 'Permission denied (os error 13)';
  const TOLD = `Failed to export CSV: ${REFUSED}. Choose another folder or file name and try again.`;

  it.each([
    ['both writers refuse', () => vi.fn().mockRejectedValue(REFUSED), () => vi.fn().mockResolvedValue('/tmp/out.csv')],
    ['the save dialog fails', () => vi.fn(), () => vi.fn().mockRejectedValue(REFUSED)],
  ])('tells the user why when %s, and never downloads it instead', async (_case, makeInvoke, makeSend) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const downloaded = vi.spyOn(download, 'downloadText');
    window.__QS_BRIDGE__ = { invoke: makeInvoke(), send: makeSend() };
    await exportCsv('c.csv', ['a'], [['1']]);
    expect(alert.mock.calls).toEqual([[TOLD]]);
    expect(downloaded).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });

  it('a list the program writes itself: to the chosen path, said when written, told why when not, quiet on cancel', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const send = vi.fn().mockResolvedValueOnce('/tmp/a.csv').mockResolvedValueOnce('/tmp/b.csv').mockResolvedValueOnce(null);
    window.__QS_BRIDGE__ = { invoke: vi.fn(), send };
    const write = vi.fn().mockResolvedValueOnce(3).mockRejectedValueOnce(REFUSED);
    await exportListCsv('p.csv', write);
    expect(send).toHaveBeenCalledWith('dialog.save', {
      options: { defaultPath: 'p.csv', filters: [{ name: 'CSV Files', extensions: ['csv'] }] },
    });
    expect(write).toHaveBeenLastCalledWith('/tmp/a.csv');
    expect(alert).toHaveBeenLastCalledWith('CSV exported successfully!');
    await exportListCsv('p.csv', write);
    expect(write).toHaveBeenLastCalledWith('/tmp/b.csv');
    expect(alert).toHaveBeenLastCalledWith(TOLD);
    await exportListCsv('p.csv', write);
    expect(write).toHaveBeenCalledTimes(2);
    expect(alert).toHaveBeenCalledTimes(2);
  });
});

describe('formatMoney', () => {
  it.each([
    ['₹', 0, '₹ 0.00'],
    ['', 123456, 'AED 1234.56'],
    ['AED', -1250, 'AED -12.50'],
    ['SAR', -5, 'SAR -0.05'],
  ])('%j %d → %j', (symbol, cents, text) => {
    useCompanyStore.setState({ currencySymbol: symbol });
    expect(formatMoney(cents)).toBe(text);
  });
});

describe('programWritesExports', () => {
  it('holds in the window, on a client terminal too, not in a plain browser', () => {
    expect(programWritesExports()).toBe(false);
    window.__QS_BRIDGE__ = { invoke: vi.fn(), send: vi.fn() };
    expect(programWritesExports()).toBe(true);
    localStorage.setItem('local_network_mode', 'CLIENT');
    expect(programWritesExports()).toBe(true);
  });
});
