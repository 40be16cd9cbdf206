import { createPortal } from 'react-dom';
import { amountInWords } from './amountInWords';
import { statusForPeople, type InvoiceData } from './invoiceData';
import { formatAmount, formatReceiptMoney } from './money';
import { QrCode } from './QrCode';
import { taxableBase, taxLines } from './taxLines';
import { buildTrackingUrl, trackingSiteForPrint } from './tracking';

function Rule({ dotted }: { dotted?: boolean }) {
  return <div className={dotted ? 'receipt-rule dotted' : 'receipt-rule'} />;
}

function Row({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={`receipt-row ${className ?? ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

/**
 * The 80 mm thermal receipt of an order. It renders into the document body,
 * outside the application's root, hidden on screen; printThermalReceipt
 * prints it alone.
 */
export function ThermalReceipt({ data }: { data: InvoiceData }) {
  const c = data.company;
  const symbol = c.currencySymbol || 'AED';
  const money = (cents: number) => formatReceiptMoney(cents, symbol);
  const india = c.region === 'India';
  const sac = c.defaultHsnSac || '999712';
  const taxable = taxableBase(data.subtotalCents, data.surchargeCents, data.discountCents);
  const taxes = taxLines(data.taxCents, taxable, data.deliveryChargeCents, c.region, 'receipt');
  return createPortal(
    <div id="thermal-receipt" className="print-only" data-document-name={`Receipt-${data.orderNumber}`}>
      <div className="receipt-head">
        <div className="receipt-shop">{(c.name || '').toUpperCase()}</div>
        <div className="receipt-small">{c.address}</div>
        <div>Phone: {c.phone}</div>
        {c.email && <div>Email: {c.email}</div>}
        {india && c.companyGstin ? (
          <div className="receipt-bold">GSTIN: {c.companyGstin}</div>
        ) : (
          c.taxRegistration && <div>TRN: {c.taxRegistration}</div>
        )}
      </div>
      <Rule />
      <div className="receipt-block">
        <div><b>INVOICE NO:</b> {data.orderNumber}</div>
        <div><b>DATE:</b> {data.orderDate}</div>
        <div><b>DELIVERY:</b> {data.expectedDelivery}</div>
        <div><b>CUSTOMER:</b> {data.customerName} ({data.customerCode})</div>
        {data.customerMobile && <div><b>MOBILE:</b> {data.customerMobile}</div>}
        <div><b>PAY STATUS:</b> {statusForPeople(data.paymentStatus)}</div>
        <div><b>PAY METHOD:</b> {data.paymentMethod}</div>
      </div>
      <Rule />
      <table className="receipt-items">
        <thead>
          <tr>
            <th className="left">Item Description</th>
            <th>Qty</th>
            <th>Rate</th>
            <th>Amount</th>
          </tr>
        </thead>
        <tbody>
          {data.items.map((item, index) => (
            <tr key={index}>
              <td className="left">
                {item.itemName}
                <div className="receipt-service">
                  {item.serviceName}
                  {india && ` (SAC: ${sac})`}
                </div>
              </td>
              <td>{item.qty}</td>
              <td>{formatAmount(item.unitPriceCents)}</td>
              <td>{formatAmount(item.qty * item.unitPriceCents)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <Rule />
      <Row label="Subtotal" value={money(data.subtotalCents)} />
      {data.surchargeCents > 0 && <Row label="Surcharge" value={`+${money(data.surchargeCents)}`} />}
      {data.discountCents > 0 && <Row label="Discount" value={`-${money(data.discountCents)}`} />}
      {data.deliveryChargeCents > 0 && <Row label="Delivery Charge" value={`+${money(data.deliveryChargeCents)}`} />}
      {taxes.map((line) => (
        <Row key={line.label} label={line.label} value={`+${money(line.cents)}`} />
      ))}
      <Rule dotted />
      <Row label="GRAND TOTAL" value={money(data.grandTotalCents)} className="receipt-grand" />
      <Row label="Amount Paid" value={money(data.amountPaidCents)} />
      <Row label="Balance Due" value={money(data.grandTotalCents - data.amountPaidCents)} className="receipt-bold" />
      <div className="receipt-words">
        <b>In Words:</b> {amountInWords(data.grandTotalCents, symbol, c.region)}
      </div>
      <Rule />
      <div className="receipt-foot">
        {c.invoiceNote && <div className="receipt-note">Note: {c.invoiceNote}</div>}
        <div className="receipt-bold">{c.invoiceThankYouText || 'Thank you for your business!'}</div>
        <div>{c.invoiceFooterText || 'Standard Terms & Conditions Apply.'}</div>
      </div>
      <div className="receipt-qr">
        <QrCode text={buildTrackingUrl(data)} size={100} testId="receipt-qr" />
        <div>Scan to track order: {trackingSiteForPrint()}</div>
      </div>
    </div>,
    document.body,
  );
}
