/** Cents for people: the currency symbol ("AED" when none), a blank and the amount to 2 decimals. */
export function formatMoney(cents: number, symbol?: string): string {
  return `${symbol || 'AED'} ${(cents / 100).toFixed(2)}`;
}
