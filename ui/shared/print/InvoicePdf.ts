import { jsPDF } from 'jspdf';
import { amountInWords } from './amountInWords';
import type { InvoiceData } from './invoiceData';
import { formatAmount, formatPdfMoney } from './money';
import { embedFontsFor, type FontLoader } from './pdfFonts';
import { textRuns, type TextRun } from './pdfRuns';
import { taxableBase, taxLines } from './taxLines';

const PAGE_W = 595.28;
const PAGE_H = 841.89;
const PAD = 28;
const CONTENT_W = PAGE_W - 2 * PAD;
const LINE = 1.4;

// The footer's rule; nothing else is drawn from here down.
const FOOTER_TOP = PAGE_H - 24 - 26;
const CONTENT_BOTTOM = FOOTER_TOP - 8;

type Style = 'normal' | 'bold' | 'italic' | 'bolditalic';
interface TextOptions {
  size?: number;
  style?: Style;
  align?: 'left' | 'right' | 'center';
  color?: number;
  maxWidth?: number;
}

// The runs are already in drawing order: jsPDF must not reorder them again.
const VISUAL = { isInputVisual: true, isOutputVisual: true } as const;

interface TextEvents {
  getTopics(): Record<string, Record<string, [unknown, boolean]>>;
  unsubscribe(token: string): boolean;
}

/**
 * Takes jsPDF's own Arabic joining out of `doc`'s text(): the runs arrive
 * joined already (Writer's shape) and in drawing order, where a second pass
 * reads an alef followed by a lam as the lam-alef ligature (خالد would print
 * as خلاد).
 */
function withoutSecondArabicPass(doc: jsPDF, shape: unknown) {
  const events = (doc.internal as unknown as { events: TextEvents }).events;
  const handlers = events.getTopics().preProcessText ?? {};
  for (const [token, [handler]] of Object.entries(handlers)) if (handler === shape) events.unsubscribe(token);
}

/**
 * Draws texts in runs: each run in Helvetica, or in the embedded Noto font
 * of its script (pdfRuns.ts), so a line that mixes scripts keeps all of it.
 */
class Writer {
  private readonly shape: (text: string) => string;

  constructor(
    readonly doc: jsPDF,
    private readonly embedded: Set<string>,
  ) {
    const arabic = doc as unknown as { processArabic?: (text: string) => string };
    this.shape = arabic.processArabic ? (text) => arabic.processArabic!(text) : (text) => text;
    withoutSecondArabicPass(doc, arabic.processArabic);
  }

  private use(run: TextRun, style: Style, size: number) {
    if (run.font && this.embedded.has(run.font.name)) this.doc.setFont(run.font.name, 'normal');
    else this.doc.setFont('helvetica', style);
    this.doc.setFontSize(size);
  }

  private runWidth(run: TextRun, style: Style, size: number): number {
    this.use(run, style, size);
    return this.doc.getTextWidth(run.text);
  }

  /** Lines of `text` within `width`, broken between words (inside a word only when it is wider alone). */
  lines(text: string, width: number, o: TextOptions = {}): string[] {
    const fits = (line: string) => this.width(line, o) <= width;
    const lines: string[] = [];
    for (const paragraph of text.split(/\r?\n/)) {
      let line = '';
      for (const word of paragraph.split(' ')) {
        const joined = line ? `${line} ${word}` : word;
        if (fits(joined)) {
          line = joined;
          continue;
        }
        if (line) lines.push(line);
        line = word;
        while (line.length > 1 && !fits(line)) {
          let cut = line.length - 1;
          while (cut > 1 && !fits(line.slice(0, cut))) cut -= 1;
          lines.push(line.slice(0, cut));
          line = line.slice(cut);
        }
      }
      lines.push(line);
    }
    return lines;
  }

  /** The height `text` takes at `o`. */
  height(text: string, o: TextOptions = {}): number {
    const lines = o.maxWidth ? this.lines(text, o.maxWidth, o).length : 1;
    return lines * (o.size ?? 9) * LINE;
  }

  /** Writes text with its top at y; returns the y below it. */
  text(text: string, x: number, y: number, o: TextOptions = {}): number {
    const size = o.size ?? 9;
    const style = o.style ?? 'normal';
    const lines = o.maxWidth ? this.lines(text, o.maxWidth, o) : [text];
    this.doc.setTextColor(o.color ?? 0);
    for (const [i, line] of lines.entries()) {
      const runs = textRuns(line, this.shape);
      const widths = runs.map((run) => this.runWidth(run, style, size));
      const total = widths.reduce((a, b) => a + b, 0);
      let cx = o.align === 'right' ? x - total : o.align === 'center' ? x - total / 2 : x;
      const baseline = y + size + i * size * LINE - size * 0.2;
      runs.forEach((run, r) => {
        this.use(run, style, size);
        this.doc.text(run.text, cx, baseline, VISUAL);
        cx += widths[r];
      });
    }
    return y + lines.length * size * LINE;
  }

  width(text: string, o: TextOptions = {}): number {
    const style = o.style ?? 'normal';
    const size = o.size ?? 9;
    return textRuns(text, this.shape).reduce((sum, run) => sum + this.runWidth(run, style, size), 0);
  }
}

/** Every text the invoice may draw, for choosing the fonts to embed. */
function textsOf(data: InvoiceData): string[] {
  const c = data.company;
  return [
    c.name,
    c.address,
    c.authorizedSignatory ?? '',
    c.invoiceTermsConditions ?? '',
    c.invoiceNote ?? '',
    c.invoiceThankYouText ?? '',
    c.invoiceFooterText ?? '',
    c.bankName ?? '',
    c.bankAccountName ?? '',
    data.customerName,
    data.notes ?? '',
    ...data.items.flatMap((i) => [i.itemName, i.serviceName]),
  ];
}

/**
 * The A4 tax invoice of an order as PDF bytes, headed "TAX INVOICE": the
 * shop, the customer and order boxes, the items, the summary, the amount in
 * words, bank and signature, note, terms and the footer.
 */
export async function renderInvoicePdf(data: InvoiceData, loadFont?: FontLoader): Promise<Uint8Array> {
  const doc = new jsPDF({ unit: 'pt', format: 'a4', compress: true });
  const embedded = await embedFontsFor(doc, textsOf(data), loadFont);
  drawInvoice(new Writer(doc, embedded), data);
  return new Uint8Array(doc.output('arraybuffer'));
}

/**
 * Where the next block goes. A block that does not fit above the footer
 * moves whole to a new page, which starts with the shop's header again.
 */
class Flow {
  y = PAD;
  constructor(
    private readonly doc: jsPDF,
    private readonly header: () => number,
  ) {
    this.y = header();
  }

  /** Makes room for `height` below y: a new page when it does not fit; true when it turned the page. */
  room(height: number): boolean {
    if (this.y + height <= CONTENT_BOTTOM) return false;
    this.doc.addPage();
    this.y = this.header();
    return true;
  }
}

function drawInvoice(w: Writer, data: InvoiceData) {
  const doc = w.doc;
  const c = data.company;
  const shop = c.name;
  const india = c.region === 'India';
  const money = (cents: number) => formatPdfMoney(cents, c.currencySymbol, c.region);
  doc.setProperties({ title: `Invoice-${data.orderNumber}`, author: shop, subject: `Tax Invoice ${data.orderNumber}` });
  doc.setLineWidth(0.5);

  // 1. Header, on every page: the shop at the left (60 %), the title at the right (40 %).
  const header = (): number => {
    const y = PAD;
    let left = PAD;
    if (c.logoDataUrl) {
      try {
        doc.addImage(c.logoDataUrl, 'PNG', PAD, y, 42, 42);
        left = PAD + 50;
      } catch (error) {
        console.warn('Logo not drawn on the invoice:', error);
      }
    }
    const leftW = CONTENT_W * 0.6 - (left - PAD);
    let ly = w.text(shop.toUpperCase(), left, y, { size: 15, style: 'bold', maxWidth: leftW });
    if (c.address) ly = w.text(c.address, left, ly, { size: 8, maxWidth: leftW });
    let contact = `Phone: ${c.phone}`;
    if (c.email) contact += ` | Email: ${c.email}`;
    if (india && c.companyGstin) contact += ` | GSTIN: ${c.companyGstin}`;
    else if (c.taxRegistration) contact += ` | TRN: ${c.taxRegistration}`;
    ly = w.text(contact, left, ly, { size: 8, maxWidth: leftW });
    const right = PAGE_W - PAD;
    let ry = w.text('TAX INVOICE', right, y, { size: 16, style: 'bold', align: 'right' });
    ry = w.text(`Order No: ${data.orderNumber}`, right, ry + 2, { align: 'right' });
    ry = w.text(`Date: ${data.orderDate}`, right, ry, { align: 'right' });
    const bottom = Math.max(ly, ry, c.logoDataUrl ? PAD + 42 : 0) + 6;
    doc.setLineWidth(1.5);
    doc.line(PAD, bottom, PAGE_W - PAD, bottom);
    doc.setLineWidth(0.5);
    return bottom + 10;
  };
  const flow = new Flow(doc, header);

  // 2. Customer and order boxes, 48 % each.
  const boxW = CONTENT_W * 0.48;
  const boxTop = flow.y;
  const box = (x: number, title: string, rows: string[]) => {
    let by = w.text(title.toUpperCase(), x + 6, boxTop + 6, { style: 'bold', size: 8, color: 90 });
    for (const row of rows) by = w.text(row, x + 6, by + 1, { maxWidth: boxW - 12 });
    return by + 6;
  };
  const customerBottom = box(PAD, 'Customer Information', [
    `Name: ${data.customerName}`,
    `Code: ${data.customerCode}`,
    `Mobile: ${data.customerMobile}`,
  ]);
  const orderRows = [`Expected Delivery: ${data.expectedDelivery}`, `Payment Status: ${data.paymentStatus}`];
  if (data.notes) orderRows.push(`Notes: ${data.notes}`);
  const orderBottom = box(PAGE_W - PAD - boxW, 'Order Information', orderRows);
  const boxBottom = Math.max(customerBottom, orderBottom);
  doc.rect(PAD, boxTop, boxW, boxBottom - boxTop);
  doc.rect(PAGE_W - PAD - boxW, boxTop, boxW, boxBottom - boxTop);
  flow.y = boxBottom + 12;

  // 3. Items; the table's head again on every page it runs onto.
  const cols = [
    { head: 'S.N', share: 0.08, align: 'center' as const },
    { head: 'Garment/Item', share: 0.38, align: 'left' as const },
    { head: 'Service', share: 0.22, align: 'left' as const },
    { head: 'Qty', share: 0.1, align: 'center' as const },
    { head: 'Rate', share: 0.11, align: 'right' as const },
    { head: 'Amount', share: 0.11, align: 'right' as const },
  ];
  const xs: number[] = [];
  let cx = PAD;
  for (const col of cols) {
    xs.push(cx);
    cx += col.share * CONTENT_W;
  }
  const cellX = (i: number) => {
    const width = cols[i].share * CONTENT_W;
    if (cols[i].align === 'center') return xs[i] + width / 2;
    if (cols[i].align === 'right') return xs[i] + width - 4;
    return xs[i] + 4;
  };
  const tableHead = () => {
    doc.setFillColor(235, 235, 235);
    doc.rect(PAD, flow.y, CONTENT_W, 18, 'F');
    cols.forEach((col, i) => w.text(col.head, cellX(i), flow.y + 4, { style: 'bold', align: col.align }));
    flow.y += 18;
  };
  tableHead();
  const sac = c.defaultHsnSac || '999712';
  const nameW = cols[1].share * CONTENT_W - 8;
  const serviceW = cols[2].share * CONTENT_W - 8;
  data.items.forEach((item, index) => {
    const cells = [
      String(index + 1),
      item.itemName,
      item.serviceName,
      String(item.qty),
      formatAmount(item.unitPriceCents),
      formatAmount(item.qty * item.unitPriceCents),
    ];
    const rows = Math.max(w.lines(item.itemName, nameW).length, w.lines(item.serviceName, serviceW).length + (india ? 1 : 0));
    const height = rows * 9 * LINE + 8;
    if (flow.room(height)) tableHead();
    const y = flow.y;
    cells.forEach((text, i) => {
      const o = { align: cols[i].align, maxWidth: i === 1 ? nameW : i === 2 ? serviceW : undefined };
      const below = w.text(text, cellX(i), y + 4, o);
      if (i === 2 && india) w.text(`(SAC: ${sac})`, cellX(i), below, { size: 7, color: 90 });
    });
    flow.y += height;
    doc.setDrawColor(220);
    doc.line(PAD, flow.y, PAGE_W - PAD, flow.y);
    doc.setDrawColor(0);
  });
  flow.y += 10;

  // 4. Summary, 48 % at the right, kept whole on one page.
  const sumX = PAGE_W - PAD - boxW;
  const taxable = data.taxableBaseCents ?? taxableBase(data.subtotalCents, data.surchargeCents, data.discountCents);
  const upper: [string, string][] = [['Subtotal', money(data.subtotalCents)]];
  if (data.surchargeCents > 0) upper.push(['Surcharge', money(data.surchargeCents)]);
  if (data.discountCents > 0) upper.push(['Discount', `-${money(data.discountCents)}`]);
  if (data.deliveryChargeCents > 0) upper.push(['Delivery Charge', money(data.deliveryChargeCents)]);
  for (const line of taxLines(data.taxCents, taxable, data.deliveryChargeCents, c.region, 'pdf')) upper.push([line.label, money(line.cents)]);
  const rowHeight = (size: number) => 3 + size * LINE + 1;
  // The rows above, the shaded Grand Total (10 pt) and the two below it.
  flow.room(upper.length * rowHeight(9) + 2 + rowHeight(10) + 4 + 2 * rowHeight(9));
  const sumRow = (label: string, value: string, o: TextOptions = {}) => {
    w.text(label, sumX + 6, flow.y + 3, o);
    flow.y = w.text(value, PAGE_W - PAD - 6, flow.y + 3, { ...o, align: 'right' }) + 1;
  };
  for (const [label, value] of upper) sumRow(label, value);
  flow.y += 2;
  doc.setFillColor(235, 235, 235);
  doc.rect(sumX, flow.y, boxW, 18, 'F');
  doc.setLineWidth(1);
  doc.line(sumX, flow.y, PAGE_W - PAD, flow.y);
  doc.line(sumX, flow.y + 18, PAGE_W - PAD, flow.y + 18);
  doc.setLineWidth(0.5);
  sumRow('Grand Total', money(data.grandTotalCents), { style: 'bold', size: 10 });
  flow.y += 4;
  sumRow('Amount Paid', money(data.amountPaidCents));
  sumRow('Balance Due', money(data.grandTotalCents - data.amountPaidCents), { style: 'bold' });
  flow.y += 10;

  // 5. Amount in words.
  const words = `Amount Chargeable (in words): ${amountInWords(data.grandTotalCents, c.currencySymbol, c.region)}`;
  const wordsOptions: TextOptions = { style: 'bolditalic', maxWidth: CONTENT_W - 12 };
  flow.room(5 + w.height(words, wordsOptions) + 5);
  const wordsTop = flow.y;
  const wordsBottom = w.text(words, PAD + 6, wordsTop + 5, wordsOptions);
  doc.rect(PAD, wordsTop, CONTENT_W, wordsBottom - wordsTop + 5);
  flow.y = wordsBottom + 16;

  // 6. Bank details and signature, side by side on one page.
  const bankRows: string[] = [];
  const showBank = Boolean(c.showBankOnInvoice && c.bankName);
  if (showBank) {
    bankRows.push(`Bank: ${c.bankName}`, `A/C Name: ${c.bankAccountName || shop}`, `A/C No: ${c.bankAccountNumber ?? ''}`);
    if (india && c.bankIfscCode) bankRows.push(`IFSC: ${c.bankIfscCode}`);
    if (!india && c.bankIban) bankRows.push(`IBAN: ${c.bankIban}`);
  }
  const bankOptions: TextOptions = { size: 8, maxWidth: CONTENT_W / 2 - 12 };
  const bankHeight = showBank ? 6 + 9 * LINE + bankRows.reduce((sum, row) => sum + w.height(row, bankOptions), 0) + 6 : 0;
  const signHeight = 9 * LINE + 48 + 2 + 8 * LINE;
  flow.room(Math.max(bankHeight, signHeight));
  const blockTop = flow.y;
  let bankBottom = blockTop;
  if (showBank) {
    let by = w.text('Payment Bank Details', PAD + 6, blockTop + 6, { style: 'bold' });
    for (const row of bankRows) by = w.text(row, PAD + 6, by, bankOptions);
    bankBottom = by + 6;
    doc.rect(PAD, blockTop, CONTENT_W / 2, bankBottom - blockTop);
  }
  const signX = PAGE_W - PAD - CONTENT_W * 0.45;
  const signW = CONTENT_W * 0.45;
  let sy = w.text(`For ${shop.toUpperCase()}`, signX + signW / 2, blockTop, { style: 'bold', align: 'center' });
  sy += 48;
  doc.line(signX + 20, sy, signX + signW - 20, sy);
  sy = w.text(c.authorizedSignatory || 'Authorized Signatory', signX + signW / 2, sy + 2, { align: 'center', size: 8 });
  flow.y = Math.max(bankBottom, sy) + 12;

  // 7. Note.
  if (c.invoiceNote) {
    const note = `Note: ${c.invoiceNote}`;
    const noteOptions: TextOptions = { size: 7, style: 'italic', maxWidth: CONTENT_W };
    flow.room(w.height(note, noteOptions));
    flow.y = w.text(note, PAD, flow.y, noteOptions) + 6;
  }

  // 8. Terms, line by line: the box closes at the bottom of a page and
  // opens again on the next.
  const terms = (c.invoiceTermsConditions ?? '')
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  if (terms.length > 0) {
    const termOptions: TextOptions = { size: 7, maxWidth: CONTENT_W - 12 };
    const titleHeight = 5 + 8 * LINE;
    flow.room(titleHeight + w.height(terms[0], termOptions) + 5);
    let top = flow.y;
    flow.y = w.text('Terms & Conditions', PAD + 6, flow.y + 5, { style: 'bold', size: 8 });
    for (const line of terms) {
      const height = w.height(line, termOptions);
      if (flow.y + height + 5 > CONTENT_BOTTOM) {
        doc.rect(PAD, top, CONTENT_W, flow.y - top + 5);
        flow.room(Number.POSITIVE_INFINITY);
        top = flow.y;
        flow.y += 5;
      }
      flow.y = w.text(line, PAD + 6, flow.y, termOptions);
    }
    doc.rect(PAD, top, CONTENT_W, flow.y - top + 5);
  }

  // 9. Footer, 24 pt above the bottom of every page.
  const pages = doc.getNumberOfPages();
  for (let page = 1; page <= pages; page++) {
    doc.setPage(page);
    doc.setDrawColor(180);
    doc.setLineWidth(0.3);
    doc.line(PAD, FOOTER_TOP, PAGE_W - PAD, FOOTER_TOP);
    doc.setDrawColor(0);
    const fy2 = w.text(c.invoiceThankYouText || `Thank you for choosing ${shop}!`, PAGE_W / 2, FOOTER_TOP + 3, { size: 8, color: 110, align: 'center' });
    w.text(c.invoiceFooterText || 'Standard Terms & Conditions Apply.', PAGE_W / 2, fy2, { size: 8, color: 110, align: 'center' });
  }
}
