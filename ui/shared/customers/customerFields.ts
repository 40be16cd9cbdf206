import { decimalTextToHundredths } from '../helpers/hundredths';

/**
 * A mobile number's fault, or null when it is acceptable: it must start with
 * "+" and, with spaces, hyphens and parentheses removed, have a digit right
 * after the plus. `label` starts the messages ("Mobile", "Alternate mobile").
 */
export function mobileProblem(mobile: string, label: string): string | null {
  const trimmed = mobile.trim();
  const subject = label === 'Mobile' ? 'Mobile number' : label;
  if (!trimmed.startsWith('+')) return `${subject} must start with '+' followed by the country code (e.g. +971 or +91).`;
  if (!/^\+\d/.test(trimmed.replace(/[\s()-]/g, ''))) return `${subject} must contain valid digits after the country code prefix.`;
  return null;
}

/**
 * A typed opening balance as cents: its leading decimal number, any number
 * of decimals, rounded to the cent on the decimal text (1.005 gives 101, not
 * the 100 a binary float would); 0 when it does not parse.
 */
export function openingBalanceCents(text: string): number {
  const leading = /^\s*[+-]?\d*(?:\.\d*)?/.exec(text)?.[0] ?? '';
  const cents = decimalTextToHundredths(leading, 'Opening balance');
  return cents.ok ? Number(cents.value) : 0;
}

/** The mobile field's placeholder for the shop's currency. */
export function mobilePlaceholder(currencySymbol: string): string {
  if (currencySymbol === '₹' || currencySymbol === 'INR') return '+91 xxxxxxxxxx';
  if (currencySymbol === 'SAR') return '+966 xxxxxxxxx';
  return '+971 xxxxxxxxx';
}

export const CUSTOMER_TYPES = ['Regular', 'VIP', 'Corporate', 'Walk-in'];
