import type { OrderDetail, OrderFinancials } from '../api/records';
import type { InvoiceData } from '../print/invoiceData';
import { taxableBase } from '../print/taxLines';

/** The money an InvoiceData carries: the page's preview, or the stored order's when they differ. */
export type InvoiceFigures = Pick<
  InvoiceData,
  'subtotalCents' | 'surchargeCents' | 'discountCents' | 'taxableBaseCents' | 'deliveryChargeCents' | 'taxCents' | 'grandTotalCents' | 'amountPaidCents'
>;

export function previewFigures(f: OrderFinancials, paidCents: number): InvoiceFigures {
  return {
    subtotalCents: f.subtotal_cents,
    surchargeCents: f.surcharge_cents,
    discountCents: f.discount_cents,
    taxableBaseCents: taxableBase(f.subtotal_cents, f.surcharge_cents, f.discount_cents),
    deliveryChargeCents: f.delivery_charge_cents,
    taxCents: f.tax_cents,
    grandTotalCents: f.grand_total_cents,
    amountPaidCents: paidCents,
  };
}

export function storedFigures(d: OrderDetail): InvoiceFigures {
  return {
    subtotalCents: d.subtotal_cents,
    surchargeCents: d.priority_surcharge_amount_cents,
    discountCents: d.discount_amount_cents,
    taxableBaseCents: taxableBase(d.subtotal_cents, d.priority_surcharge_amount_cents, d.discount_amount_cents),
    deliveryChargeCents: d.delivery_charge_cents,
    taxCents: d.tax_amount_cents,
    grandTotalCents: d.grand_total_cents,
    amountPaidCents: d.amount_paid_cents,
  };
}
