import { shellBridge } from '../api/bridge';
import { callCommand } from '../api/callCommand';
import { errorText } from '../api/errorText';
import { bytesToBase64 } from '../helpers/base64';
import type { InvoiceData } from './invoiceData';
import { renderInvoicePdf } from './InvoicePdf';

function dataUrlOf(bytes: Uint8Array): string {
  return `data:application/pdf;base64,${bytesToBase64(bytes)}`;
}

/** Saves through the shell's save dialog; false when there is no shell or it failed (the caller downloads instead). */
async function saveInShell(bytes: Uint8Array, fileName: string): Promise<boolean> {
  const send = shellBridge()?.send;
  if (!send) return false;
  try {
    const path = await send('dialog.save', {
      options: { title: 'Save Invoice PDF', defaultPath: fileName, filters: [{ name: 'PDF Document', extensions: ['pdf'] }] },
    });
    if (typeof path !== 'string') return true; // cancelled
    await callCommand('write_binary_file', { path, base64Data: dataUrlOf(bytes) });
    alert(`Invoice PDF saved successfully to:\n${path}`);
    return true;
  } catch (error) {
    console.warn('Saving through the shell failed; downloading instead:', error);
    return false;
  }
}

function download(bytes: Uint8Array, fileName: string) {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'application/pdf' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  alert('Invoice PDF downloaded successfully!');
}

/**
 * Saves the invoice of an order as "Invoice-<number>.pdf": the shell's save
 * dialog and `write_binary_file`, or a browser download when there is no
 * shell or the save fails (a client terminal's server has no file writer).
 * `bytes` skips the rendering when the caller already has the PDF.
 */
export async function saveInvoicePdf(data: InvoiceData, bytes?: Uint8Array): Promise<void> {
  let pdf: Uint8Array;
  try {
    pdf = bytes ?? (await renderInvoicePdf(data));
  } catch (error) {
    alert(`Failed to download PDF: ${errorText(error)}`);
    return;
  }
  const fileName = `Invoice-${data.orderNumber}.pdf`;
  if (await saveInShell(pdf, fileName)) return;
  download(pdf, fileName);
}
