/** One tax line of a printed form: its label with the rate, and its amount in cents. */
export interface TaxLine {
  label: string;
  cents: number;
}

// Half up, like the forms have always shown it; one decimal.
function oneDecimal(x: number): string {
  return (Math.round(x * 10) / 10).toFixed(1);
}

/**
 * The taxable base of an order's forms: its subtotal with the surcharge, less
 * the discount, and none below zero, as the order's calculation takes it (a
 * percent discount may pass 100 %, and the tax is then on the delivery alone).
 */
export function taxableBase(subtotalCents: number, surchargeCents: number, discountCents: number): number {
  return Math.max(subtotalCents + surchargeCents - discountCents, 0);
}

/**
 * The tax lines of the receipt and the invoice. `taxableBaseCents` is the
 * base before delivery; the shown rate is tax / (base + delivery) to one
 * decimal, or the region's usual rate (India 18 %, else 5 %) when there is
 * no base. India always gets CGST and SGST halves (an odd cent to SGST);
 * elsewhere one VAT line, which the receipt drops when there is no tax.
 */
export function taxLines(
  taxCents: number,
  taxableBaseCents: number,
  deliveryChargeCents: number,
  region: string | undefined,
  form: 'receipt' | 'pdf',
): TaxLine[] {
  const base = taxableBaseCents + deliveryChargeCents;
  const india = region === 'India';
  const rate = base > 0 ? Math.round((taxCents / base) * 1000) / 10 : india ? 18 : 5;
  if (india) {
    const half = rate / 2;
    const cgst = Math.floor(taxCents / 2);
    return [
      { label: `CGST (${oneDecimal(half)}%)`, cents: cgst },
      { label: `SGST (${oneDecimal(rate - half)}%)`, cents: taxCents - cgst },
    ];
  }
  if (form === 'receipt' && taxCents <= 0) return [];
  return [{ label: `VAT (${oneDecimal(rate)}%)`, cents: taxCents }];
}
