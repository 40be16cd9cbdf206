/**
 * Amounts and rates are typed in units or per cent and stored as whole
 * hundredths (cents, basis points). The conversion works on the decimal text
 * itself, so 1.005 gives 101 and not the 100 a binary float would round to.
 */

export type HundredthsResult = { ok: true; value: string } | { ok: false; error: string };

const DECIMAL_TEXT = /^([+-])?(\d*)(?:\.(\d*))?$/;
// Values travel as JSON numbers on their way to the core: stay exact there.
const LIMIT = BigInt(Number.MAX_SAFE_INTEGER);

/** Reads a typed decimal as hundredths, rounded half upward; `label` names the field in messages. */
export function decimalTextToHundredths(text: string, label: string): HundredthsResult {
  const trimmed = text.trim();
  if (trimmed === '') return { ok: false, error: `${label} is required` };
  const match = DECIMAL_TEXT.exec(trimmed);
  if (!match || (match[2] === '' && (match[3] ?? '') === '')) {
    return { ok: false, error: `${label} must be a number` };
  }
  const negative = match[1] === '-';
  const fraction = match[3] ?? '';
  const whole = BigInt((match[2] || '0') + (fraction + '00').slice(0, 2));
  const roundsAway = fraction.length > 2 && fraction[2] >= '5';
  const restNonZero = /[1-9]/.test(fraction.slice(3));
  let magnitude = whole;
  if (!negative) {
    if (roundsAway) magnitude += 1n;
  } else if (fraction.length > 2 && (fraction[2] > '5' || (fraction[2] === '5' && restNonZero))) {
    // Halves go upward, toward zero for negatives.
    magnitude += 1n;
  }
  if (magnitude > LIMIT) return { ok: false, error: `${label} is too large` };
  const value = negative && magnitude !== 0n ? -magnitude : magnitude;
  return { ok: true, value: value.toString() };
}

/** Shows stored hundredths as a decimal text; an empty or non-integer text counts as 0. */
export function hundredthsToDecimalText(stored: string | undefined): string {
  const text = (stored ?? '').trim();
  if (!/^-?\d+$/.test(text)) return '0';
  const negative = text.startsWith('-');
  const digits = (negative ? text.slice(1) : text).replace(/^0+(?=\d)/, '').padStart(3, '0');
  const whole = digits.slice(0, -2).replace(/^0+(?=\d)/, '');
  const fraction = digits.slice(-2).replace(/0+$/, '');
  const body = fraction ? `${whole}.${fraction}` : whole;
  return negative && body !== '0' ? `-${body}` : body;
}
