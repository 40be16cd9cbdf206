import { Download, Printer } from 'lucide-react';
import { printQrLabel } from '../shared/print/printForms';
import { QrCode } from '../shared/print/QrCode';
import { Modal } from '../shared/ui/Modal';
import { primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import type { QrLabelData } from '../shared/print/invoiceData';
import { saveQrPng } from './qrPng';

/** "QR Tracking Code": the order's tracking code, its sticker print and its picture as a PNG. */
export function QrDialog({ label, onClose }: { label: QrLabelData; onClose: () => void }) {
  const picture = () =>
    document.querySelector<HTMLImageElement>('#qr-modal-preview img') ?? document.querySelector<HTMLImageElement>('#qr-only-print-label img');
  return (
    <Modal title={`QR Tracking Code — #${label.orderNumber}`} onClose={onClose}>
      <div className="space-y-3 p-5 text-center text-sm" data-testid="qr-dialog">
        <div id="qr-modal-preview" className="mx-auto w-fit rounded-md border border-line bg-white p-2">
          <QrCode text={label.trackingUrl} size={160} testId="qr-preview" />
        </div>
        <p className="font-bold">{label.customerName}</p>
        <p className="text-xs text-ink-soft">
          Items Qty: {label.totalQty} | Due: {label.expectedDelivery}
        </p>
        <div className="flex justify-center gap-2">
          <button type="button" className={secondaryButtonClass} onClick={() => void printQrLabel()} data-testid="print-sticker">
            <Printer size={14} className="inline" /> Print Sticker
          </button>
          <button type="button" className={primaryButtonClass} onClick={() => void saveQrPng(picture(), label.orderNumber)} data-testid="download-qr">
            <Download size={14} className="inline" /> Download PNG
          </button>
        </div>
      </div>
    </Modal>
  );
}
