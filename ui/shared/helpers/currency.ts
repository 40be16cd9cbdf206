const SYMBOLS: Record<string, string> = {
  AED: 'AED',
  INR: '₹',
  SAR: 'SAR',
  USD: '$',
  GBP: '£',
  EUR: '€',
  MYR: 'RM',
};

/**
 * The symbol shown for a currency code. Codes without a symbol of their own
 * show the code itself, so no currency is ever shown with another's sign.
 */
export function currencySymbolFor(code: string): string {
  const trimmed = code.trim().toUpperCase();
  return SYMBOLS[trimmed] ?? (trimmed || 'AED');
}
