import { shellBridge } from '../api/bridge';

/** What the desktop shell sets the paper to for the next print: its width comes from the form. */
export type PrintForm = 'receipt' | 'label' | 'a4';

/** What the page prints: one of its forms alone, or the screen as it is (a report). */
export type PrintedThing = 'receipt' | 'label' | 'invoice' | 'report';

const MM_PER_CSS_PX = 25.4 / 96;

interface PrintSetUp {
  paper: PrintForm;
  /** The body class that shows the form alone on paper; none for the screen as it is. */
  mode: string | null;
  /** What a plain browser reads for the paper (the shell sets it itself). */
  pageRule: string;
  /** The printed form's element: it names the document (`data-document-name`). */
  element: string | null;
  /** Whether the paper is as long as that element. */
  measured: boolean;
}

const SET_UPS: Record<PrintedThing, PrintSetUp> = {
  receipt: { paper: 'receipt', mode: 'print-receipt-mode', pageRule: '@page { size: 80mm auto; margin: 0 !important; }', element: 'thermal-receipt', measured: true },
  label: { paper: 'label', mode: 'print-qr-mode', pageRule: '@page { margin: 0mm; size: auto; }', element: 'qr-only-print-label', measured: true },
  invoice: { paper: 'a4', mode: 'print-invoice-mode', pageRule: '@page { size: A4; margin: 0; }', element: 'invoice-print-pages', measured: false },
  report: { paper: 'a4', mode: null, pageRule: '@page { size: A4; }', element: null, measured: false },
};

const PRINT_MODES = Object.values(SET_UPS).flatMap((s) => (s.mode ? [s.mode] : []));

function clearPrintMode() {
  document.body.classList.remove(...PRINT_MODES);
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
 * The one way the page prints: sets the print mode of `what` (a receipt, a
 * label or the invoice's sheets alone; nothing for a report), tells the
 * desktop shell the paper and the document's name (`documentName`, else the
 * form element's `data-document-name`, e.g. "Receipt-ORD-000012": the
 * file's name when it is printed to a file), opens
 * the print dialog and clears the mode once the print is over. A mode left
 * from an earlier print would hide the page (a report printed after a
 * receipt came out blank), so every print starts from none. WebKitGTK
 * ignores @page sizes, so the shell sets the paper itself from the message;
 * a plain browser has no shell and reads @page.
 */
export async function printPage(what: PrintedThing, documentName?: string): Promise<void> {
  const setUp = SET_UPS[what];
  clearPrintMode();
  if (setUp.mode) document.body.classList.add(setUp.mode);
  setPageRule(setUp.pageRule);
  const heightMm = setUp.measured && setUp.element ? measuredHeightMm(setUp.element) : undefined;
  const name = documentName ?? (setUp.element ? document.getElementById(setUp.element)?.dataset.documentName : undefined);
  const send = shellBridge()?.send;
  if (send) {
    const paper: Record<string, unknown> = { form: setUp.paper };
    if (heightMm !== undefined) paper.heightMm = heightMm;
    if (name) paper.name = name;
    try {
      await send('print.paper', paper);
    } catch (error) {
      console.warn('The shell did not take the paper size:', error);
    }
  }
  // The print's layout ends with afterprint (also after a cancelled dialog).
  window.addEventListener('afterprint', clearPrintMode, { once: true });
  try {
    window.print();
  } catch (error) {
    clearPrintMode();
    throw error;
  }
}

/** Prints the mounted ThermalReceipt alone, on 80 mm paper as long as the receipt. */
export const printThermalReceipt = (): Promise<void> => printPage('receipt');

/** Prints the mounted QrLabel alone, 75 mm wide. */
export const printQrLabel = (): Promise<void> => printPage('label');
