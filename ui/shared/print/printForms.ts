import { shellBridge } from '../api/bridge';

/** What the desktop shell sets the paper to for the next print: its width comes from the form. */
export type PrintForm = 'receipt' | 'label' | 'a4';

const MM_PER_CSS_PX = 25.4 / 96;

function setPrintMode(mode: 'print-receipt-mode' | 'print-qr-mode') {
  const body = document.body;
  body.classList.remove(mode === 'print-receipt-mode' ? 'print-qr-mode' : 'print-receipt-mode');
  body.classList.add(mode);
}

function setPageRule(rule: string) {
  let style = document.getElementById('print-page-style');
  if (!style) {
    style = document.createElement('style');
    style.id = 'print-page-style';
    document.head.appendChild(style);
  }
  style.textContent = rule;
}

/** The printed height of a form, in millimetres: laid out off screen with its print box. */
function measuredHeightMm(id: string): number | undefined {
  const element = document.getElementById(id);
  if (!element) return undefined;
  document.body.classList.add('print-measure');
  const style = getComputedStyle(element);
  const px = element.getBoundingClientRect().height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  document.body.classList.remove('print-measure');
  // Printed text runs a little taller than on screen (font hinting, rounding
  // of line boxes): 5 % and 2 mm of slack keep the last line on the page.
  return px > 0 ? Math.ceil(px * MM_PER_CSS_PX * 1.05) + 2 : undefined;
}

/**
 * Tells the desktop shell what the next print is, then opens the print
 * dialog. WebKitGTK ignores @page sizes, so the shell sets the paper itself
 * from this message; a plain browser has no shell and reads @page.
 */
export async function printForm(form: PrintForm, heightMm?: number): Promise<void> {
  const send = shellBridge()?.send;
  if (send) {
    try {
      await send('print.paper', heightMm === undefined ? { form } : { form, heightMm });
    } catch (error) {
      console.warn('The shell did not take the paper size:', error);
    }
  }
  window.print();
}

/** Prints the mounted ThermalReceipt alone, on 80 mm paper as long as the receipt. */
export function printThermalReceipt(): Promise<void> {
  setPrintMode('print-receipt-mode');
  setPageRule('@page { size: 80mm auto; margin: 0 !important; }');
  return printForm('receipt', measuredHeightMm('thermal-receipt'));
}

/** Prints the mounted QrLabel alone, 75 mm wide. */
export function printQrLabel(): Promise<void> {
  setPrintMode('print-qr-mode');
  setPageRule('@page { margin: 0mm; size: auto; }');
  return printForm('label', measuredHeightMm('qr-only-print-label'));
}
