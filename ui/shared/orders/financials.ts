import type { OrderCalculationInput, OrderFinancials } from '../api/records';

/** The core's refusal of amounts beyond 64 bits, word for word. */
export const AMOUNTS_TOO_LARGE_TEXT = 'The order amounts are too large to calculate';

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

/** An amount as the core reads it: a whole number, or its decimal text beyond 2^53. */
export type Amount = number | string;

/** The input of `calculateFinancials`: the core's record, whose amounts may be decimal texts. */
export type CalculationInput = {
  [K in keyof Required<OrderCalculationInput>]: Required<OrderCalculationInput>[K] extends number ? Amount : Required<OrderCalculationInput>[K];
};

class TooLarge extends Error {}

function checked(value: bigint): bigint {
  if (value < INT64_MIN || value > INT64_MAX) throw new TooLarge();
  return value;
}

// (amount × rate) / 10000 on the full product; BigInt division truncates toward zero like the core's.
function applyRate(amount: bigint, basisPoints: bigint): bigint {
  return checked(amount * basisPoints) / 10000n;
}

/**
 * The order money calculation of the core (src/orders/financials.cpp), step
 * for step, for the page's running total: the figures it shows are the ones
 * the order will store. Exact over the whole signed 64-bit range (BigInt);
 * answers null where the core refuses with AMOUNTS_TOO_LARGE_TEXT.
 */
export function calculateFinancials(input: CalculationInput): OrderFinancials | null {
  const exact = calculateFinancialsExact(input);
  if (!exact) return null;
  const out = {} as OrderFinancials;
  for (const [key, value] of Object.entries(exact) as [keyof OrderFinancials, bigint][]) {
    // Figures beyond 2^53 cents cannot be shown or sent exactly as numbers.
    if (value > BigInt(Number.MAX_SAFE_INTEGER) || value < BigInt(Number.MIN_SAFE_INTEGER)) return null;
    out[key] = Number(value);
  }
  return out;
}

export type ExactFinancials = Record<keyof OrderFinancials, bigint>;

/** The figures as exact integers, or null where the core refuses. */
export function calculateFinancialsExact(input: CalculationInput): ExactFinancials | null {
  try {
    return calculateExact(input);
  } catch (error) {
    if (error instanceof TooLarge) return null;
    throw error;
  }
}

function calculateExact(input: CalculationInput): ExactFinancials {
  const subtotal = checked(BigInt(input.subtotal_cents));
  const delivery = checked(BigInt(input.delivery_charge_cents));
  const figureValue = BigInt(input.surcharge_value);
  const figure = checked(figureValue !== 0n ? figureValue : BigInt(input.surcharge_basis_points));
  const surcharge = input.surcharge_type === 'FIXED' ? figure : applyRate(subtotal, figure);
  const preDiscount = checked(subtotal + surcharge);
  const discountValue = checked(BigInt(input.discount_value));
  let discount: bigint;
  if (input.discount_type === 'PERCENT') discount = applyRate(discountValue, preDiscount);
  else discount = preDiscount < discountValue ? preDiscount : discountValue;
  const difference = checked(preDiscount - discount);
  const taxableBase = difference > 0n ? difference : 0n;
  const taxBase = checked(taxableBase + delivery);
  const tax = input.tax_enabled ? applyRate(taxBase, checked(BigInt(input.tax_rate_basis_points))) : 0n;
  const grandTotal = checked(taxBase + tax);
  return {
    subtotal_cents: subtotal,
    surcharge_cents: surcharge,
    pre_discount_cents: preDiscount,
    discount_cents: discount,
    taxable_base_cents: taxableBase,
    delivery_charge_cents: delivery,
    tax_cents: tax,
    grand_total_cents: grandTotal,
  };
}
