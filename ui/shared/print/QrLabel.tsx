import { createPortal } from 'react-dom';
import type { QrLabelData } from './invoiceData';
import { QrCode } from './QrCode';

/** The 75 mm QR label of an order, rendered into the document body and hidden on screen; printQrLabel prints it alone. */
export function QrLabel({ data }: { data: QrLabelData }) {
  return createPortal(
    <div id="qr-only-print-label" className="print-only" data-document-name={`Label-${data.orderNumber}`}>
      <div className="label-store">{(data.storeName || '').toUpperCase() || 'SUDVANCE'}</div>
      <div className="label-date">Order Date: {data.orderDate}</div>
      <div className="label-qr">
        <QrCode text={data.trackingUrl} size={180} margin={4} testId="label-qr" />
      </div>
      <div className="label-number">#{data.orderNumber}</div>
      <div className="label-customer">{data.customerName}</div>
      <div className="label-qty">
        Total Qty: <b>{data.totalQty} pcs</b> | Due: <b>{data.expectedDelivery}</b>
      </div>
      <div className="label-scan">Scan to Track Live Order Status</div>
    </div>,
    document.body,
  );
}
