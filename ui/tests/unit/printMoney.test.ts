import { describe, expect, it } from 'vitest';
import { formatPdfMoney, formatReceiptMoney } from '../../shared/print/money';
import { taxLines } from '../../shared/print/taxLines';

describe('formatPdfMoney', () => {
  it.each([
    [123456, '₹', 'UAE', '1234.56 INR'],
    [100, 'AED', 'India', '1.00 INR'],
    [100, 'AED', 'india', '1.00 INR'],
    [100, 'INR', '', '1.00 INR'],
    [1250, 'AED', 'UAE', '12.50 AED'],
    [1250, ' $ ', 'US', '$12.50'],
    [1250, '£', 'UK', '£12.50'],
    [1250, '€', 'DE', '€12.50'],
    [1250, 'SAR', 'KSA', '12.50 SAR'],
    [1250, '', 'UAE', '12.50'],
    [-50, 'AED', 'UAE', '-0.50 AED'],
  ])('%d %j %j', (cents, symbol, region, text) => {
    expect(formatPdfMoney(cents, symbol, region)).toBe(text);
  });

  it('the receipt writes the symbol after the number', () => {
    expect(formatReceiptMoney(1250, 'AED')).toBe('12.50 AED');
    expect(formatReceiptMoney(1250, '$')).toBe('12.50 $');
    expect(formatReceiptMoney(1250, '₹')).toBe('12.50 ₹');
    expect(formatReceiptMoney(1250, '')).toBe('12.50 AED');
  });
});

describe('taxLines', () => {
  it.each([
    ['UAE, no tax, receipt', 0, 10000, 0, 'UAE', 'receipt', []],
    ['UAE, no tax, pdf', 0, 10000, 0, 'UAE', 'pdf', [['VAT (0.0%)', 0]]],
    ['UAE 5 %', 700, 13500, 500, 'UAE', 'receipt', [['VAT (5.0%)', 700]]],
    ['India odd cent', 101, 1122, 0, 'India', 'receipt', [['CGST (4.5%)', 50], ['SGST (4.5%)', 51]]],
    ['India odd cent pdf', 101, 1122, 0, 'India', 'pdf', [['CGST (4.5%)', 50], ['SGST (4.5%)', 51]]],
    ['India no base', 0, 0, 0, 'India', 'receipt', [['CGST (9.0%)', 0], ['SGST (9.0%)', 0]]],
    ['elsewhere no base', 0, 0, 0, 'Oman', 'pdf', [['VAT (5.0%)', 0]]],
    ['elsewhere no base on the receipt', 0, 0, 0, 'Oman', 'receipt', []],
    ['rate rounds half up', 25, 1000, 0, 'UAE', 'pdf', [['VAT (2.5%)', 25]]],
    ['india lower case is not India', 100, 1000, 0, 'india', 'pdf', [['VAT (10.0%)', 100]]],
  ] as const)('%s', (_what, tax, base, delivery, region, form, lines) => {
    expect(taxLines(tax, base, delivery, region, form).map((l) => [l.label, l.cents])).toEqual(lines);
  });
});
