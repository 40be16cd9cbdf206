// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { InvoiceData } from '../../shared/print/invoiceData';
import { renderInvoicePdf } from '../../shared/print/InvoicePdf';

// The invoice as pdftotext reads it back: what a shop's customer sees,
// word by word with each word's place on its page.
const NOTO = '/usr/share/fonts/truetype/noto/';
const canRead = existsSync('/usr/bin/pdftotext') && existsSync(`${NOTO}NotoSansArabic-Regular.ttf`);
const work = mkdtempSync(join(tmpdir(), 'invoice-text-'));
afterAll(() => rmSync(work, { recursive: true, force: true }));

const loadFont = async (file: string) => new Uint8Array(readFileSync(NOTO + file));

function invoice(over: Partial<InvoiceData> = {}, company: Partial<InvoiceData['company']> = {}): InvoiceData {
  return {
    orderNumber: 'ORD-000012',
    orderDate: '2026-03-14',
    expectedDelivery: '2026-03-16',
    customerName: 'Aisha Khan',
    customerCode: 'CUST-000003',
    customerMobile: '+971 50 111 2233',
    items: [{ itemName: 'Shirt', serviceName: 'Wash', qty: 2, unitPriceCents: 500 }],
    subtotalCents: 1000,
    surchargeCents: 0,
    discountCents: 0,
    deliveryChargeCents: 0,
    taxCents: 50,
    grandTotalCents: 1050,
    amountPaidCents: 0,
    paymentStatus: 'UNPAID',
    company: { name: 'Clean Co', address: 'Main Street 1', phone: '04 123 4567', currencySymbol: 'AED', ...company },
    ...over,
  };
}

let counter = 0;
async function pdfFile(data: InvoiceData): Promise<string> {
  const file = join(work, `invoice-${++counter}.pdf`);
  writeFileSync(file, await renderInvoicePdf(data, loadFont));
  return file;
}

// pdftotext writes right-to-left words in reading order, in Arabic's joined
// (presentation) forms and between direction marks: compare letters.
const plain = (text: string) => text.normalize('NFKC').replace(/[\u200e\u200f\u202a-\u202e]/g, '');

const textOf = (file: string) => plain(execFileSync('pdftotext', ['-layout', file, '-']).toString());

interface Word {
  page: number;
  text: string;
  xMin: number;
  yMin: number;
  yMax: number;
}

// -bbox writes a word's letters as they stand on the page, left to right:
// an Arabic word's are turned back to reading order.
const readingOrder = (word: string) => (/[\u0600-\u06ff]/.test(word) ? [...word].reverse().join('') : word);

/** Every word of every page with its box (points from the page's top). */
function wordsOf(file: string): Word[] {
  const html = execFileSync('pdftotext', ['-bbox', file, '-']).toString();
  const words: Word[] = [];
  let page = 0;
  for (const line of html.split('\n')) {
    if (line.includes('<page ')) page += 1;
    const m = line.match(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">(.*)<\/word>/);
    if (m) words.push({ page, text: readingOrder(plain(m[4].replace(/&amp;/g, '&'))), xMin: Number(m[1]), yMin: Number(m[2]), yMax: Number(m[3]) });
  }
  return words;
}

/** The words on the line of `first` from it rightwards, left to right as printed. */
function lineFrom(words: Word[], first: string): string[] {
  const start = words.find((w) => w.text === first);
  if (!start) return [];
  // Fonts differ in height: a word is on the line when it spans its middle.
  const middle = (start.yMin + start.yMax) / 2;
  return words
    .filter((w) => w.page === start.page && w.yMin <= middle && w.yMax >= middle && w.xMin >= start.xMin)
    .sort((a, b) => a.xMin - b.xMin)
    .map((w) => w.text);
}

describe.runIf(canRead)('the invoice’s text', () => {
  // Each line as printed, left to right: a right-to-left name reads from
  // the right, so its first word stands rightmost, and the numbers inside
  // it stay where they are read.
  it.each([
    ['an Arabic name', invoice({ customerName: 'سارة أحمد' }), ['Name:', 'أحمد', 'سارة', 'Expected']],
    ['a Tamil name', invoice({ customerName: 'முருகன்' }), ['Name:', 'முருகன்', 'Expected']],
    ['a Devanagari name', invoice({ customerName: 'Ravi शर्मा' }), ['Name:', 'Ravi', 'शर्मा', 'Expected']],
    ['a Malayalam name', invoice({ customerName: 'അനു' }), ['Name:', 'അനു', 'Expected']],
    ['numbers inside Arabic', invoice({ customerName: 'سارة 12 أحمد' }), ['Name:', 'أحمد', '12', 'سارة', 'Expected']],
    ['Latin and Arabic notes', invoice({ notes: 'Handle with care يدويا' }), ['Notes:', 'Handle', 'with', 'care', 'يدويا']],
    [
      'a Latin and Arabic item',
      invoice({ items: [{ itemName: 'Blazer سارة', serviceName: 'Dry Clean', qty: 1, unitPriceCents: 2500 }] }),
      ['Blazer', 'سارة', 'Dry', 'Clean'],
    ],
    [
      'a Latin and Tamil item',
      invoice({ items: [{ itemName: 'Veshti வேட்டி', serviceName: 'Wash', qty: 1, unitPriceCents: 800 }] }),
      ['Veshti', 'வேட்டி', 'Wash'],
    ],
    // A line that starts in Arabic reads from the right: its Latin words
    // stand to the left of the Arabic.
    ['an Arabic-led thank-you line', invoice({}, { invoiceThankYouText: 'شكرا for choosing us' }), ['for', 'choosing', 'us', 'شكرا']],
  ])('%s', async (_what, data, expected) => {
    const file = await pdfFile(data);
    const text = textOf(file);
    for (const label of ['Name:', 'Code:', 'Mobile:', 'Expected Delivery:', 'Payment Status:', 'TAX INVOICE']) expect(text).toContain(label);
    expect(lineFrom(wordsOf(file), expected[0]).slice(0, expected.length)).toEqual(expected.map(plain));
  });
});

describe.runIf(canRead)('the invoice’s spelling', () => {
  // Every word of a name or a note as typed, whatever its script: Arabic
  // letters joined once (an alef before a lam stays an alef), Indic letters
  // and signs kept. pdftotext's reading of a line gives each word's letters
  // in reading order (ligatures taken apart by NFKC), which the page's boxes
  // cannot; the words are compared as a set, their order on the line being
  // the table above's concern.
  const words = (text: string) => text.normalize('NFKC').split(/[\s\u200e\u200f\u202a-\u202e]+/).filter(Boolean).sort();
  const lineOf = (file: string, label: string) =>
    execFileSync('pdftotext', [file, '-'])
      .toString()
      .split('\n')
      .find((line) => line.startsWith(label)) ?? '';
  it.each([
    ['خالد'],
    ['سالم'],
    ['صالح'],
    ['عبد الله'],
    ['لا'],
    ['خالد Smith سالم'],
    ['صالح 1234 خالد'],
    ['Ravi शर्मा'],
    ['முருகன்'],
    ['తెలుగు'],
    ['ಕನ್ನಡ'],
    ['അനു'],
  ])('%s', async (typed) => {
    const file = await pdfFile(invoice({ customerName: typed, notes: typed }));
    for (const label of ['Name:', 'Notes:']) expect(words(lineOf(file, label)), label).toEqual(words(`${label} ${typed}`));
  });
});

describe.runIf(canRead)('the invoice’s pages', () => {
  const FOOTER_TOP = 841.89 - 24 - 26;
  const items = (n: number) =>
    Array.from({ length: n }, (_, i) => ({ itemName: `Item${String(i + 1).padStart(2, '0')}`, serviceName: 'Wash', qty: 1, unitPriceCents: 100 }));
  const terms = (n: number) => Array.from({ length: n }, (_, i) => `Term${String(i + 1).padStart(2, '0')} applies to every order.`).join('\n');
  const FOOTER = ['Thank', 'you', 'for', 'choosing', 'Clean', 'Co!', 'Standard', 'Terms', '&', 'Conditions', 'Apply.'];

  it.each([
    [4, 3],
    [4, 30],
    [16, 3],
    [16, 30],
    [17, 3],
    [17, 30],
  ])('%i lines and %i lines of terms: each once, none over the footer', async (lines, termLines) => {
    const data = invoice(
      { items: items(lines) },
      { invoiceTermsConditions: terms(termLines), showBankOnInvoice: true, bankName: 'First Bank', bankAccountNumber: '123', invoiceNote: 'Keep this invoice.' },
    );
    const words = wordsOf(await pdfFile(data));
    const count = (text: string) => words.filter((w) => w.text === text).length;
    for (let i = 1; i <= lines; i++) expect(count(`Item${String(i).padStart(2, '0')}`), `item ${i}`).toBe(1);
    for (let i = 1; i <= termLines; i++) expect(count(`Term${String(i).padStart(2, '0')}`), `term ${i}`).toBe(1);
    for (const once of ['Subtotal', 'Balance', 'Chargeable', 'Bank:', 'Authorized', 'Note:']) expect(count(once), once).toBe(1);
    const pages = Math.max(...words.map((w) => w.page));
    for (let page = 1; page <= pages; page++) {
      const on = words.filter((w) => w.page === page);
      expect(on.some((w) => w.text === 'INVOICE'), `header on page ${page}`).toBe(true);
      expect(on.filter((w) => w.yMax > FOOTER_TOP).map((w) => w.text), `below the footer rule on page ${page}`).toEqual(FOOTER);
    }
  });
});
