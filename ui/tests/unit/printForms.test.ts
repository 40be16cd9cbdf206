import { afterEach, describe, expect, it, vi } from 'vitest';
import { printPage, type PrintedThing } from '../../shared/print/printForms';

const MODES = ['print-receipt-mode', 'print-qr-mode', 'print-invoice-mode'];

/** The body's print modes at the moment window.print() runs, per print. */
function watchPrints() {
  const seen: string[][] = [];
  vi.spyOn(window, 'print').mockImplementation(() => {
    seen.push(MODES.filter((m) => document.body.classList.contains(m)));
  });
  return seen;
}

function mountForm(id: string, name: string) {
  const element = document.createElement('div');
  element.id = id;
  element.dataset.documentName = name;
  document.body.appendChild(element);
}

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__QS_BRIDGE__;
  document.body.replaceChildren();
  document.body.className = '';
});

describe('printPage', () => {
  it.each<[PrintedThing[], string[][]]>([
    // A report after a receipt or a label prints the page, not a hidden one.
    [['receipt', 'report'], [['print-receipt-mode'], []]],
    [['label', 'report'], [['print-qr-mode'], []]],
    [['invoice', 'receipt', 'label'], [['print-invoice-mode'], ['print-receipt-mode'], ['print-qr-mode']]],
  ])('prints %j with only its own mode set', async (things, modes) => {
    const seen = watchPrints();
    for (const thing of things) await printPage(thing);
    expect(seen).toEqual(modes);
  });

  it('clears the mode once the print is over, cancelled or not', async () => {
    watchPrints();
    await printPage('receipt');
    expect(document.body.classList.contains('print-receipt-mode')).toBe(true);
    window.dispatchEvent(new Event('afterprint'));
    expect(document.body.className).toBe('');
  });

  it('tells the shell the paper and the document name before printing', async () => {
    const send = vi.fn().mockResolvedValue(null);
    window.__QS_BRIDGE__ = { invoke: vi.fn(), send };
    watchPrints();
    mountForm('thermal-receipt', 'Receipt-ORD-000012');
    mountForm('invoice-print-pages', 'Invoice-ORD-000012');
    await printPage('receipt');
    await printPage('invoice');
    await printPage('report', 'Report-sales');
    expect(send.mock.calls.map((call) => [call[0], { ...call[1], heightMm: undefined }])).toEqual([
      ['print.paper', { form: 'receipt', name: 'Receipt-ORD-000012', heightMm: undefined }],
      ['print.paper', { form: 'a4', name: 'Invoice-ORD-000012', heightMm: undefined }],
      ['print.paper', { form: 'a4', name: 'Report-sales', heightMm: undefined }],
    ]);
  });

  it('still prints when the shell refuses the paper', async () => {
    window.__QS_BRIDGE__ = { invoke: vi.fn(), send: vi.fn().mockRejectedValue('no') };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const seen = watchPrints();
    await printPage('label');
    expect(seen).toEqual([['print-qr-mode']]);
  });
});
