/** The unit words of a currency, and whether it counts in crores and lakhs. */
export interface CurrencyWords {
  majorSingular: string;
  majorPlural: string;
  minorSingular: string;
  minorPlural: string;
  prefix: string;
  useIndianSystem: boolean;
}

interface CurrencyRow extends CurrencyWords {
  regions?: readonly string[];
  symbols: readonly string[];
}

function row(
  symbols: readonly string[],
  major: [string, string],
  minor: [string, string],
  prefix: string,
  regions?: readonly string[],
  useIndianSystem = false,
): CurrencyRow {
  return {
    symbols,
    regions,
    majorSingular: major[0],
    majorPlural: major[1],
    minorSingular: minor[0],
    minorPlural: minor[1],
    prefix,
    useIndianSystem,
  };
}

// Tested in order, the first match wins; a row's region is tested before its symbols.
const CURRENCIES: readonly CurrencyRow[] = [
  row(['INR', '₹', 'RS', 'RS.'], ['Rupee', 'Rupees'], ['Paisa', 'Paise'], 'INR', ['INDIA'], true),
  row(['AED', 'DHS', 'DH'], ['Dirham', 'Dirhams'], ['Fils', 'Fils'], 'AED', ['UAE', 'DUBAI']),
  row(['USD', '$'], ['Dollar', 'Dollars'], ['Cent', 'Cents'], 'USD'),
  row(['EUR', '€'], ['Euro', 'Euros'], ['Cent', 'Cents'], 'EUR'),
  row(['GBP', '£'], ['Pound', 'Pounds'], ['Pence', 'Pence'], 'GBP'),
  row(['SAR'], ['Saudi Riyal', 'Saudi Riyals'], ['Halala', 'Halalas'], 'SAR'),
  row(['QAR'], ['Qatari Riyal', 'Qatari Riyals'], ['Dirham', 'Dirhams'], 'QAR'),
  row(['KWD'], ['Kuwaiti Dinar', 'Kuwaiti Dinars'], ['Fils', 'Fils'], 'KWD'),
  row(['BHD'], ['Bahraini Dinar', 'Bahraini Dinars'], ['Fils', 'Fils'], 'BHD'),
  row(['OMR'], ['Omani Rial', 'Omani Rials'], ['Baisa', 'Baisa'], 'OMR'),
];

/** The words of a currency by shop symbol and region ("AED" and "UAE" when absent; an empty text is not absent). */
export function currencyWordsFor(symbol: string = 'AED', region: string = 'UAE'): CurrencyWords {
  const s = symbol.trim().toUpperCase();
  const r = region.trim().toUpperCase();
  const found = CURRENCIES.find((c) => c.regions?.includes(r) || c.symbols.includes(s));
  if (found) {
    const { symbols: _symbols, regions: _regions, ...words } = found;
    return words;
  }
  // Any other currency keeps its own symbol, case and spaces included.
  const unit = symbol || 'Units';
  return {
    majorSingular: unit,
    majorPlural: unit,
    minorSingular: 'Cents',
    minorPlural: 'Cents',
    prefix: symbol,
    useIndianSystem: false,
  };
}

const UNITS = [
  '', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen',
];
const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

/** 0 ≤ n: the words of n below a thousand ("" for 0); a count of 1000–1999 reads as hundreds. */
export function wordsBelowThousand(n: number): string {
  if (n === 0) return '';
  if (n < 20) return UNITS[n];
  if (n < 100) return TENS[Math.floor(n / 10)] + (n % 10 > 0 ? `-${UNITS[n % 10]}` : '');
  const rest = n % 100;
  return `${UNITS[Math.floor(n / 100)]} Hundred${rest > 0 ? ` ${wordsBelowThousand(rest)}` : ''}`;
}

function wordsByScale(n: number, scales: readonly [number, string][]): string {
  let text = '';
  let rest = n;
  for (const [index, [size, word]] of scales.entries()) {
    const count = Math.floor(rest / size);
    rest %= size;
    if (count === 0) continue;
    // Up to 1999 the top count reads as hundreds ("Fifteen Hundred Billion");
    // a larger one is counted on the same scale ("Two Thousand Billion").
    const countWords = index === 0 && count >= 2000 ? wordsByScale(count, scales) : wordsBelowThousand(count);
    text += `${countWords}${word}`;
  }
  if (rest > 0) text += wordsBelowThousand(rest);
  return text.trim();
}

/** n > 0 in billions, millions and thousands. */
export function wordsInternational(n: number): string {
  return wordsByScale(n, [
    [1e9, ' Billion '],
    [1e6, ' Million '],
    [1e3, ' Thousand '],
  ]);
}

/** n > 0 in crores, lakhs and thousands. */
export function wordsIndian(n: number): string {
  return wordsByScale(n, [
    [1e7, ' Crore '],
    [1e5, ' Lakh '],
    [1e3, ' Thousand '],
  ]);
}

/**
 * An amount in cents in English words, with the currency's code first and
 * "Only" last: 12345 cents in dirhams read "AED One Hundred Twenty-Three
 * Dirhams and Forty-Five Fils Only". A top scale count of 2000 or more is
 * itself counted on the scale (2 × 10^14 cents and up internationally,
 * 2 × 10^12 on the Indian scale).
 */
export function amountInWords(cents: number, symbol: string = 'AED', region: string = 'UAE'): string {
  const words = currencyWordsFor(symbol, region);
  const rounded = Math.floor(cents + 0.5);
  const negative = rounded < 0;
  const value = Math.abs(rounded);
  const major = Math.floor(value / 100);
  const minor = value % 100;
  const spell = words.useIndianSystem ? wordsIndian : wordsInternational;
  const majorUnit = major === 1 ? words.majorSingular : words.majorPlural;
  const minorUnit = minor === 1 ? words.minorSingular : words.minorPlural;
  let body: string;
  if (major > 0 && minor > 0) body = `${spell(major)} ${majorUnit} and ${spell(minor)} ${minorUnit}`;
  else if (major > 0) body = `${spell(major)} ${majorUnit}`;
  else if (minor > 0) body = `${spell(minor)} ${minorUnit}`;
  else body = `Zero ${words.majorPlural}`;
  if (negative) body = `Minus ${body}`;
  return `${words.prefix ? `${words.prefix} ` : ''}${body} Only`;
}
