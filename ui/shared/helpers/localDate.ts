/**
 * A business date: the local calendar date as "YYYY-MM-DD", the same day the
 * native commands stamp on an order (an order taken after local midnight
 * east of Greenwich is not dated yesterday).
 */
export function localDate(date: Date = new Date(), addDays = 0): string {
  const d = new Date(date.getFullYear(), date.getMonth(), date.getDate() + addDays);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}
