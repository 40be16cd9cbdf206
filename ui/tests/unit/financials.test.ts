import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { calculateFinancials, calculateFinancialsExact, type CalculationInput } from '../../shared/orders/financials';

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
