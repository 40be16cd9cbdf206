/** Cents on the receipt: "12.50 AED" (the symbol after a blank; "AED" when the shop has none). */
export function formatReceiptMoney(cents: number, symbol: string): string {
  return `${(cents / 100).toFixed(2)} ${symbol || 'AED'}`;
}

/** Cents as a plain number with two decimals: the receipt's and the invoice's rate and amount columns. */
export function formatAmount(cents: number): string {
  return (cents / 100).toFixed(2);
}

// Signs that come before the number; Helvetica in the PDF draws these three.
const LEADING_SIGNS = new Set(['$', '£', '€']);

/**
 * Cents on the invoice PDF. Rupees are written "INR" (Helvetica has no ₹),
 * dirhams "AED", dollar, pound and euro signs before the number, any other
 * symbol after it.
 */
export function formatPdfMoney(cents: number, symbol: string, region = ''): string {
  const n = (cents / 100).toFixed(2);
  const s = symbol.trim();
  if (region.toUpperCase() === 'INDIA' || s === '₹' || s === 'INR') return `${n} INR`;
  if (s === 'AED') return `${n} AED`;
  if (LEADING_SIGNS.has(s)) return `${s}${n}`;
  return s ? `${n} ${s}` : n;
}
