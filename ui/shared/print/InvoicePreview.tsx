import { X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { errorText } from '../api/errorText';
import { useCompanyStore } from '../stores/useCompanyStore';
import { pdfCompany } from './company';
import type { InvoiceData } from './invoiceData';
import { renderInvoicePdf } from './InvoicePdf';
import { renderPdfPages, type RenderedPage } from './pdfPages';
import { printPage } from './printForms';
import { saveInvoicePdf } from './saveInvoicePdf';

/** The invoice as the PDF shows it: the full shop block and no payment method. */
export function invoiceForPdf(invoice: InvoiceData): InvoiceData {
  return { ...invoice, paymentMethod: undefined, company: pdfCompany(useCompanyStore.getState()) };
}

function Sheet({ page, forPrint }: { page: RenderedPage; forPrint: boolean }) {
  const holder = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = holder.current;
    if (!el) return;
    if (forPrint) {
      const img = document.createElement('img');
      img.src = page.canvas.toDataURL('image/png');
      img.alt = '';
      el.replaceChildren(img, page.textLayer);
    } else {
      el.replaceChildren(page.canvas);
    }
  }, [page, forPrint]);
  return <div ref={holder} className={forPrint ? 'invoice-print-page' : 'invoice-sheet'} style={{ aspectRatio: `${page.widthPx} / ${page.heightPx}` }} />;
}

/** The full-screen invoice preview: the PDF drawn page by page, with print, save (`saveLabel`) and close. */
export function InvoicePreview({ invoice, onClose, saveLabel = 'Save PDF' }: { invoice: InvoiceData; onClose: () => void; saveLabel?: string }) {
  const [pages, setPages] = useState<RenderedPage[] | null>(null);
  const [bytes, setBytes] = useState<Uint8Array | null>(null);
  const [error, setError] = useState('');
  const data = invoiceForPdf(invoice);

  useEffect(() => {
    let live = true;
    renderInvoicePdf(invoiceForPdf(invoice))
      .then(async (pdf) => {
        if (!live) return;
        setBytes(pdf);
        const rendered = await renderPdfPages(pdf);
        if (live) setPages(rendered);
      })
      .catch((e: unknown) => live && setError(errorText(e)));
    return () => {
      live = false;
    };
  }, [invoice]);

  return (
    <div className="fixed inset-0 z-50 flex flex-col bg-ink/75" role="dialog" aria-label={`Invoice Preview (${invoice.orderNumber})`} data-testid="invoice-preview">
      <header className="flex items-center gap-3 bg-white px-4 py-3">
        <div className="flex-1">
          <h2 className="font-bold text-ink">Invoice Preview ({invoice.orderNumber})</h2>
          <p className="text-xs text-ink-soft">Generated PDF Invoice for print &amp; download</p>
        </div>
        <button type="button" className="rounded-md border border-line px-3 py-1.5 text-sm" disabled={!pages} onClick={() => void printPage('invoice')} data-testid="print-invoice">
          Print
        </button>
        <button type="button" className="rounded-md border border-line px-3 py-1.5 text-sm" disabled={!bytes} onClick={() => bytes && void saveInvoicePdf(data, bytes)}>
          {saveLabel}
        </button>
        <button type="button" className="flex items-center gap-1 rounded-md bg-brand px-3 py-1.5 text-sm font-semibold text-white" onClick={onClose}>
          <X className="h-4 w-4" /> Close Preview
        </button>
      </header>
      <div className="flex-1 overflow-y-auto p-4">
        {error && <p className="text-center text-sm text-white">{error}</p>}
        {!pages && !error && <p className="text-center text-sm text-white">Generating PDF...</p>}
        {pages?.map((page, i) => <Sheet key={i} page={page} forPrint={false} />)}
      </div>
      {pages &&
        createPortal(
          <div id="invoice-print-pages" className="print-only" data-document-name={`Invoice-${invoice.orderNumber}`}>
            {pages.map((page, i) => (
              <Sheet key={i} page={page} forPrint />
            ))}
          </div>,
          document.body,
        )}
    </div>
  );
}
