/**
 * A mobile number's fault, or null when it is acceptable: it must start with
 * "+" and, with spaces, hyphens and parentheses removed, have a digit right
 * after the plus. `label` starts the messages ("Mobile", "Alternate mobile").
 */
export function mobileProblem(mobile: string, label: string): string | null {
  const trimmed = mobile.trim();
  if (!trimmed.startsWith('+')) return `${label} must start with '+' followed by the country code (e.g. +971 or +91).`;
  if (!/^\+\d/.test(trimmed.replace(/[\s()-]/g, ''))) {
    const prefix = label === 'Mobile' ? 'Mobile number' : label;
    return `${prefix} must contain valid digits after the country code prefix.`;
  }
  return null;
}

/** A typed opening balance as cents: 0 when it does not parse. */
export function openingBalanceCents(text: string): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return 0;
  const cents = Math.round(value * 100);
  return Number.isSafeInteger(cents) ? cents : 0;
}

/** The mobile field's placeholder for the shop's currency. */
export function mobilePlaceholder(currencySymbol: string): string {
  if (currencySymbol === '₹' || currencySymbol === 'INR') return '+91 xxxxxxxxxx';
  if (currencySymbol === 'SAR') return '+966 xxxxxxxxx';
  return '+971 xxxxxxxxx';
}

export const CUSTOMER_TYPES = ['Regular', 'VIP', 'Corporate', 'Walk-in'];
