import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { calculateFinancials, calculateFinancialsExact, type CalculationInput } from '../../shared/orders/financials';
import { previewFigures } from '../../shared/orders/invoiceFigures';
import { taxableBase, taxLines } from '../../shared/print/taxLines';

// The same table the core's test reads (tests/orders/financials_test.cpp).
const table = JSON.parse(readFileSync(resolve(import.meta.dirname, '../../../tests/data/financials_cases.json'), 'utf8')) as {
  cases: { what: string; input: CalculationInput; want?: Record<string, number | string>; refused?: boolean }[];
};

describe('calculateFinancials, the shared case table', () => {
  it.each(table.cases.map((c) => [c.what, c] as const))('%s', (_what, c) => {
    const got = calculateFinancialsExact(c.input);
    if (c.refused) {
      expect(got).toBeNull();
      return;
    }
    expect(got).not.toBeNull();
    const want = Object.fromEntries(Object.entries(c.want!).map(([k, v]) => [k, BigInt(v)]));
    expect(got).toEqual(want);
    expect(Object.keys(got!)).toEqual(Object.keys(c.want!));
  });

  it('answers numbers, and null where a figure cannot be a safe number', () => {
    const base = { ...table.cases[0].input };
    expect(calculateFinancials(base)?.grand_total_cents).toBe(14700);
    expect(calculateFinancials({ ...base, subtotal_cents: '9007199254740993', surcharge_basis_points: 0 })).toBeNull();
  });
});

describe('the printed forms’ taxable base', () => {
  const counted = table.cases.filter((c) => !c.refused && calculateFinancials(c.input) !== null);

  it.each(counted.map((c) => [c.what, c] as const))('%s: the calculation’s own', (_what, c) => {
    const f = calculateFinancials(c.input)!;
    expect(previewFigures(f, 0).taxableBaseCents).toBe(f.taxable_base_cents);
    expect(taxableBase(f.subtotal_cents, f.surcharge_cents, f.discount_cents)).toBe(f.taxable_base_cents);
  });

  it('prints the rate of a discount beyond the subtotal on the delivery alone', () => {
    // 105 % off 100.00 with 10.00 delivery at 5 %: the tax is 0.50, on the delivery alone.
    const f = calculateFinancials({ ...table.cases[0].input, subtotal_cents: 10000, surcharge_type: 'PERCENT', surcharge_basis_points: 0, surcharge_value: 0, discount_type: 'PERCENT', discount_value: 10500, delivery_charge_cents: 1000, tax_rate_basis_points: 500, tax_enabled: true })!;
    expect(f.tax_cents).toBe(50);
    const base = taxableBase(f.subtotal_cents, f.surcharge_cents, f.discount_cents);
    expect(taxLines(f.tax_cents, base, f.delivery_charge_cents, 'UAE', 'pdf')).toEqual([{ label: 'VAT (5.0%)', cents: 50 }]);
    expect(taxLines(f.tax_cents, base, f.delivery_charge_cents, 'India', 'pdf').map((l) => l.label)).toEqual(['CGST (2.5%)', 'SGST (2.5%)']);
  });
});
