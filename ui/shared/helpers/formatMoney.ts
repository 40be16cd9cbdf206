import { useCompanyStore } from '../stores/useCompanyStore';

/**
 * An amount in cents as the screens show it: the shop's currency symbol
 * ("AED" when none), a space, and the amount with two decimals; a minus sign
 * stands after the space ("AED -12.50").
 */
export function formatMoney(cents: number): string {
  const symbol = useCompanyStore.getState().currencySymbol || 'AED';
  return `${symbol} ${(cents / 100).toFixed(2)}`;
}

/** Cents as a plain decimal text with two decimals (exports, price fields). */
export function centsToDecimalText(cents: number): string {
  return (cents / 100).toFixed(2);
}
