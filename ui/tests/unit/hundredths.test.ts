import { describe, expect, it } from 'vitest';
import { decimalTextToHundredths, hundredthsToDecimalText } from '../../shared/helpers/hundredths';
import { currencySymbolFor } from '../../shared/helpers/currency';

describe('decimalTextToHundredths', () => {
  it.each([
    ['5', '500'],
    ['5.0', '500'],
    ['7.25', '725'],
    ['5.5', '550'],
    ['2.5', '250'],
    ['0.00', '0'],
    ['1.005', '101'],
    ['1.0049', '100'],
    ['8.675', '868'],
    ['.5', '50'],
    ['3.', '300'],
    [' 18 ', '1800'],
    ['-1.005', '-100'],
    ['-1.0051', '-101'],
    ['90071992547409.91', '9007199254740991'],
  ])('%j -> %s', (text, expected) => {
    expect(decimalTextToHundredths(text, 'Tax Rate (%)')).toEqual({ ok: true, value: expected });
  });

  it.each([
    ['', 'Tax Rate (%) is required'],
    ['   ', 'Tax Rate (%) is required'],
    ['abc', 'Tax Rate (%) must be a number'],
    ['.', 'Tax Rate (%) must be a number'],
    ['1e3', 'Tax Rate (%) must be a number'],
    ['1,5', 'Tax Rate (%) must be a number'],
    ['90071992547409.92', 'Tax Rate (%) is too large'],
  ])('%j is refused', (text, error) => {
    expect(decimalTextToHundredths(text, 'Tax Rate (%)')).toEqual({ ok: false, error });
  });
});

describe('hundredthsToDecimalText', () => {
  it.each([
    ['1800', '18'],
    ['550', '5.5'],
    ['725', '7.25'],
    ['5', '0.05'],
    ['0', '0'],
    ['-250', '-2.5'],
    ['', '0'],
    [undefined, '0'],
    ['12.5', '0'],
  ])('%j -> %s', (stored, expected) => {
    expect(hundredthsToDecimalText(stored)).toBe(expected);
  });
});

describe('currencySymbolFor', () => {
  it.each([
    ['AED', 'AED'],
    ['INR', '₹'],
    ['SAR', 'SAR'],
    ['USD', '$'],
    ['GBP', '£'],
    ['EUR', '€'],
    ['MYR', 'RM'],
    ['QAR', 'QAR'],
    ['KWD', 'KWD'],
    ['CAD', 'CAD'],
    ['AUD', 'AUD'],
    ['SGD', 'SGD'],
  ])('%s -> %s', (code, symbol) => {
    expect(currencySymbolFor(code)).toBe(symbol);
  });
});
