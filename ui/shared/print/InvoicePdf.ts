import { jsPDF } from 'jspdf';
import { amountInWords } from './amountInWords';
import type { InvoiceData } from './invoiceData';
import { formatAmount, formatPdfMoney } from './money';
import { embedFontsFor, fontForText } from './pdfFonts';
import { taxLines } from './taxLines';

const PAGE_W = 595.28;
const PAGE_H = 841.89;
const PAD = 28;
const CONTENT_W = PAGE_W - 2 * PAD;
const LINE = 1.4;

type Style = 'normal' | 'bold' | 'italic' | 'bolditalic';
interface TextOptions {
  size?: number;
  style?: Style;
  align?: 'left' | 'right' | 'center';
  color?: number;
  maxWidth?: number;
}

/** Draws texts in Helvetica, or in the embedded Noto font of their script. */
class Writer {
  constructor(
    readonly doc: jsPDF,
    private readonly embedded: Set<string>,
  ) {}

  private use(text: string, style: Style, size: number) {
    const font = fontForText(text);
    if (font && this.embedded.has(font.name)) this.doc.setFont(font.name, 'normal');
    else this.doc.setFont('helvetica', style);
    this.doc.setFontSize(size);
  }

  /** Lines of `text` within `width`, in its font. */
  lines(text: string, width: number, o: TextOptions = {}): string[] {
    this.use(text, o.style ?? 'normal', o.size ?? 9);
    return this.doc.splitTextToSize(text, width) as string[];
  }

  /** Writes text with its top at y; returns the y below it. */
  text(text: string, x: number, y: number, o: TextOptions = {}): number {
    const size = o.size ?? 9;
    const lines = o.maxWidth ? this.lines(text, o.maxWidth, o) : [text];
    this.use(text, o.style ?? 'normal', size);
    this.doc.setTextColor(o.color ?? 0);
    for (const [i, line] of lines.entries()) {
      this.doc.text(line, x, y + size + i * size * LINE - size * 0.2, { align: o.align ?? 'left' });
    }
    return y + lines.length * size * LINE;
  }

  width(text: string, o: TextOptions = {}): number {
    this.use(text, o.style ?? 'normal', o.size ?? 9);
    return this.doc.getTextWidth(text);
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
export async function renderInvoicePdf(data: InvoiceData): Promise<Uint8Array> {
  const doc = new jsPDF({ unit: 'pt', format: 'a4', compress: true });
  const embedded = await embedFontsFor(doc, textsOf(data));
  drawInvoice(new Writer(doc, embedded), data);
  return new Uint8Array(doc.output('arraybuffer'));
}

function drawInvoice(w: Writer, data: InvoiceData) {
  const doc = w.doc;
  const c = data.company;
  const shop = c.name;
  const india = c.region === 'India';
  const money = (cents: number) => formatPdfMoney(cents, c.currencySymbol, c.region);
  doc.setProperties({ title: `Invoice-${data.orderNumber}`, author: shop, subject: `Tax Invoice ${data.orderNumber}` });
  doc.setLineWidth(0.5);

  // 1. Header: the shop at the left (60 %), the title at the right (40 %).
  let y = PAD;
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
  y = Math.max(ly, ry, c.logoDataUrl ? PAD + 42 : 0) + 6;
  doc.setLineWidth(1.5);
  doc.line(PAD, y, PAGE_W - PAD, y);
  doc.setLineWidth(0.5);
  y += 10;

  // 2. Customer and order boxes, 48 % each.
  const boxW = CONTENT_W * 0.48;
  const boxTop = y;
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
  y = boxBottom + 12;

  // 3. Items.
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
  doc.setFillColor(235, 235, 235);
  doc.rect(PAD, y, CONTENT_W, 18, 'F');
  cols.forEach((col, i) => w.text(col.head, cellX(i), y + 4, { style: 'bold', align: col.align }));
  y += 18;
  const sac = c.defaultHsnSac || '999712';
  data.items.forEach((item, index) => {
    const cells = [
      String(index + 1),
      item.itemName,
      item.serviceName,
      String(item.qty),
      formatAmount(item.unitPriceCents),
      formatAmount(item.qty * item.unitPriceCents),
    ];
    const nameLines = w.lines(item.itemName, cols[1].share * CONTENT_W - 8);
    const serviceLines = w.lines(item.serviceName, cols[2].share * CONTENT_W - 8);
    const rows = Math.max(nameLines.length, serviceLines.length + (india ? 1 : 0));
    const height = rows * 9 * LINE + 8;
    if (y + height > PAGE_H - 80) {
      doc.addPage();
      y = PAD;
    }
    cells.forEach((text, i) => {
      const o = { align: cols[i].align, maxWidth: i === 1 || i === 2 ? cols[i].share * CONTENT_W - 8 : undefined };
      const below = w.text(text, cellX(i), y + 4, o);
      if (i === 2 && india) w.text(`(SAC: ${sac})`, cellX(i), below, { size: 7, color: 90 });
    });
    y += height;
    doc.setDrawColor(220);
    doc.line(PAD, y, PAGE_W - PAD, y);
    doc.setDrawColor(0);
  });
  y += 10;

  // 4. Summary, 48 % at the right.
  const sumX = PAGE_W - PAD - boxW;
  const sumRow = (label: string, value: string, o: TextOptions = {}) => {
    w.text(label, sumX + 6, y + 3, o);
    y = w.text(value, PAGE_W - PAD - 6, y + 3, { ...o, align: 'right' }) + 1;
  };
  if (y > PAGE_H - 260) {
    doc.addPage();
    y = PAD;
  }
  sumRow('Subtotal', money(data.subtotalCents));
  if (data.surchargeCents > 0) sumRow('Surcharge', money(data.surchargeCents));
  if (data.discountCents > 0) sumRow('Discount', `-${money(data.discountCents)}`);
  if (data.deliveryChargeCents > 0) sumRow('Delivery Charge', money(data.deliveryChargeCents));
  const taxableBase = data.taxableBaseCents ?? data.subtotalCents + data.surchargeCents - data.discountCents;
  for (const line of taxLines(data.taxCents, taxableBase, data.deliveryChargeCents, c.region, 'pdf')) sumRow(line.label, money(line.cents));
  y += 2;
  doc.setFillColor(235, 235, 235);
  doc.rect(sumX, y, boxW, 18, 'F');
  doc.setLineWidth(1);
  doc.line(sumX, y, PAGE_W - PAD, y);
  doc.line(sumX, y + 18, PAGE_W - PAD, y + 18);
  doc.setLineWidth(0.5);
  sumRow('Grand Total', money(data.grandTotalCents), { style: 'bold', size: 10 });
  y += 4;
  sumRow('Amount Paid', money(data.amountPaidCents));
  sumRow('Balance Due', money(data.grandTotalCents - data.amountPaidCents), { style: 'bold' });
  y += 10;

  // 5. Amount in words.
  const words = `Amount Chargeable (in words): ${amountInWords(data.grandTotalCents, c.currencySymbol, c.region)}`;
  const wordsBottom = w.text(words, PAD + 6, y + 5, { style: 'bolditalic', maxWidth: CONTENT_W - 12 });
  doc.rect(PAD, y, CONTENT_W, wordsBottom - y + 5);
  y = wordsBottom + 16;

  // 6. Bank details and signature.
  const blockTop = y;
  let bankBottom = y;
  if (c.showBankOnInvoice && c.bankName) {
    const bankRows = [`Bank: ${c.bankName}`, `A/C Name: ${c.bankAccountName || shop}`, `A/C No: ${c.bankAccountNumber ?? ''}`];
    if (india && c.bankIfscCode) bankRows.push(`IFSC: ${c.bankIfscCode}`);
    if (!india && c.bankIban) bankRows.push(`IBAN: ${c.bankIban}`);
    let by = w.text('Payment Bank Details', PAD + 6, y + 6, { style: 'bold' });
    for (const row of bankRows) by = w.text(row, PAD + 6, by, { size: 8, maxWidth: CONTENT_W / 2 - 12 });
    bankBottom = by + 6;
    doc.rect(PAD, y, CONTENT_W / 2, bankBottom - y);
  }
  const signX = PAGE_W - PAD - CONTENT_W * 0.45;
  const signW = CONTENT_W * 0.45;
  let sy = w.text(`For ${shop.toUpperCase()}`, signX + signW / 2, blockTop, { style: 'bold', align: 'center' });
  sy += 48;
  doc.line(signX + 20, sy, signX + signW - 20, sy);
  sy = w.text(c.authorizedSignatory || 'Authorized Signatory', signX + signW / 2, sy + 2, { align: 'center', size: 8 });
  y = Math.max(bankBottom, sy) + 12;

  // 7. Note; 8. terms.
  if (c.invoiceNote) y = w.text(`Note: ${c.invoiceNote}`, PAD, y, { size: 7, style: 'italic', maxWidth: CONTENT_W }) + 6;
  const terms = (c.invoiceTermsConditions ?? '')
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  if (terms.length > 0) {
    const top = y;
    let ty = w.text('Terms & Conditions', PAD + 6, y + 5, { style: 'bold', size: 8 });
    for (const line of terms) ty = w.text(line, PAD + 6, ty, { size: 7, maxWidth: CONTENT_W - 12 });
    doc.rect(PAD, top, CONTENT_W, ty - top + 5);
  }

  // 9. Footer, 24 pt above the bottom of every page.
  const pages = doc.getNumberOfPages();
  for (let page = 1; page <= pages; page++) {
    doc.setPage(page);
    const fy = PAGE_H - 24 - 26;
    doc.setDrawColor(180);
    doc.setLineWidth(0.3);
    doc.line(PAD, fy, PAGE_W - PAD, fy);
    doc.setDrawColor(0);
    const fy2 = w.text(c.invoiceThankYouText || `Thank you for choosing ${shop}!`, PAGE_W / 2, fy + 3, { size: 8, color: 110, align: 'center' });
    w.text(c.invoiceFooterText || 'Standard Terms & Conditions Apply.', PAGE_W / 2, fy2, { size: 8, color: 110, align: 'center' });
  }
}
