import { describe, expect, it } from 'vitest';
import type { PosSettings } from '../../shared/api/records';
import type { InvoiceCompany } from '../../shared/print/invoiceData';
import { localDate } from '../../shared/helpers/localDate';
import { buildCreateOrderInput, buildInvoiceData, looksLikePhone, priorityLabel, runningTotal, settlement, whatsAppLink, type CartLine, type OrderOptions } from '../../pos/posLogic';

const SETTINGS: PosSettings = {
  tax_enabled: true,
  tax_rate_basis_points: 500,
  surcharge_type: 'PERCENT',
  express_surcharge_basis_points: 5000,
  urgent_surcharge_basis_points: 10000,
  default_delivery_charge_cents: 500,
  currency_symbol: 'AED',
};

const line = (qty: number, cents: number, service_id: number | null = 1): CartLine => ({
  key: `k${qty}${cents}`,
  item_id: 7,
  item_name: 'Shirt',
  service_id,
  service_name: service_id ? 'Wash' : 'Custom Service',
  quantity: qty,
  unit_price_cents: cents,
});

function options(over: Partial<OrderOptions> = {}): OrderOptions {
  return { priority: 'NORMAL', discountType: 'FIXED', discountText: '', deliveryText: '', paymentMethod: 'CASH', amountText: '', notes: '', expectedDelivery: '', ...over };
}

describe('the terminal’s order', () => {
  it.each([
    ['a FIXED discount of 0.1 is 10 cents', options({ discountText: '0.1' }), { discount_type: 'FIXED', discount_value: 10 }],
    ['a PERCENT discount of 10 is 1000 basis points', options({ discountType: 'PERCENT', discountText: '10' }), { discount_type: 'PERCENT', discount_value: 1000 }],
    ['no discount sends no type', options({ discountType: 'PERCENT', discountText: '0' }), { discount_type: null, discount_value: 0 }],
    ['an invalid discount counts as 0', options({ discountText: 'abc' }), { discount_type: null, discount_value: 0 }],
    ['a delivery fee of 12.5 is 1250 cents', options({ deliveryText: '12.5' }), { delivery_charge_cents: 1250 }],
    ['an amount of 0 sends no payment', options({ amountText: '0' }), { payment: null }],
    ['an empty amount sends no payment', options(), { payment: null }],
    [
      'an amount received is the first payment',
      options({ amountText: '20.005', paymentMethod: 'CARD' }),
      { payment: { amount_cents: 2001, payment_method: 'CARD', reference_number: null, notes: null } },
    ],
    [
      'an amount above the total pays the total; the rest is change',
      options({ amountText: '60' }),
      { payment: { amount_cents: 5000, payment_method: 'CASH', reference_number: null, notes: null } },
    ],
    ['a negative amount sends no payment', options({ amountText: '-5' }), { payment: null }],
    ['notes and date, or null', options({ notes: 'x', expectedDelivery: '2026-03-20' }), { order_notes: 'x', expected_delivery_date: '2026-03-20' }],
  ])('%s', (_what, opts, expected) => {
    expect(buildCreateOrderInput([line(1, 5000)], opts, 5, 3, '2026-03-14', 5000)).toMatchObject(expected);
  });

  it.each([
    ['2026-03-20', '2026-03-20'],
    ['', 'N/A'],
  ])('the receipt’s delivery date for %j reads %s', (typed, printed) => {
    const figures = { subtotalCents: 0, surchargeCents: 0, discountCents: 0, taxableBaseCents: 0, deliveryChargeCents: 0, taxCents: 0, grandTotalCents: 0, amountPaidCents: 0 };
    const invoice = buildInvoiceData({
      orderNumber: 'ORD-000012',
      today: '2026-03-14',
      expectedDelivery: typed,
      customer: undefined,
      cart: [],
      figures,
      paymentStatus: 'UNPAID',
      paymentMethod: 'CASH',
      notes: '',
      company: {} as InvoiceCompany,
    });
    expect(invoice.expectedDelivery).toBe(printed);
  });

  it('sends the cart in order, a custom line without a service, today and the acting user', () => {
    const input = buildCreateOrderInput([line(2, 1250), line(1, 800, null)], options(), 9, 4, '2026-03-14', 3300);
    expect(input).toMatchObject({ customer_id: 9, created_by: 4, order_date: '2026-03-14', pickup_required: false, delivery_required: false, garment_instructions: null });
    expect(input.items.map((i) => [i.service_id, i.quantity, i.unit_price_cents])).toEqual([
      [1, 2, 1250],
      [null, 1, 800],
    ]);
  });

  it.each([
    ['EXPRESS with the default rate', options({ priority: 'EXPRESS' }), SETTINGS, 15750],
    ['EXPRESS at 0 adds nothing', options({ priority: 'EXPRESS' }), { ...SETTINGS, express_surcharge_basis_points: 0 }, 10500],
    ['a 150 % discount leaves the delivery and its tax', options({ discountType: 'PERCENT', discountText: '150', deliveryText: '5' }), SETTINGS, 525],
    ['tax enabled at 0 has no tax', options(), { ...SETTINGS, tax_rate_basis_points: 0 }, 10000],
  ])('running total: %s', (_what, opts, settings, total) => {
    expect(runningTotal([line(1, 10000)], opts, settings)?.grand_total_cents).toBe(total);
  });

  it.each([
    ['more than the total', 2500, { paidCents: 1000, changeCents: 1500 }],
    ['exactly the total', 1000, { paidCents: 1000, changeCents: 0 }],
    ['part of the total', 400, { paidCents: 400, changeCents: 0 }],
    ['a negative amount', -500, { paidCents: 0, changeCents: 0 }],
  ])('an amount received of %s settles as a payment and change', (_what, received, expected) => {
    expect(settlement(received, 1000)).toEqual(expected);
  });

  it('reads telephone-like searches', () => {
    expect([looksLikePhone('+971 50-123'), looksLikePhone('0501234'), looksLikePhone('Ali'), looksLikePhone('+')]).toEqual([true, true, false, false]);
  });

  it('writes the WhatsApp message and the chat number', () => {
    const link = whatsAppLink({
      customerName: 'Aisha',
      customerMobile: '+971 50-123 4567',
      shopName: '',
      shopPhone: '+97140000000',
      currencySymbol: 'AED',
      orderNumber: 'ORD-000042',
      grandTotalCents: 14700,
      paymentStatus: 'PARTIALLY_PAID',
    });
    expect(link.startsWith('https://wa.me/971501234567?text=')).toBe(true);
    expect(decodeURIComponent(link.slice(link.indexOf('text=') + 5))).toBe(
      'Hello *Aisha*,\n\nThank you for choosing *our laundry*!\n\nYour order *#ORD-000042* has been successfully registered.\n' +
        '*Grand Total:* AED 147.00\n*Payment Status:* PARTIALLY PAID\n\nWe will notify you once your garments are ready. ' +
        'If you have any questions, feel free to call us at +97140000000.\n\nHave a great day!',
    );
    expect(whatsAppLink({ shopName: 'S', shopPhone: '', currencySymbol: '', orderNumber: 'N', grandTotalCents: 0, paymentStatus: 'UNPAID' })).toMatch(
      /^https:\/\/wa\.me\/\?text=Hello%20\*Valued%20Customer\*/,
    );
  });

  it('dates by the local calendar', () => {
    // 00:30 local on 15 March is the 15th here, whatever the UTC date is.
    expect(localDate(new Date(2026, 2, 15, 0, 30))).toBe('2026-03-15');
    expect(localDate(new Date(2026, 11, 31, 23, 0), 2)).toBe('2027-01-02');
  });
});

describe('the priority buttons', () => {
  it.each([
    ['PERCENT', 2500, 4000, ['NORMAL', 'EXPRESS +25%', 'URGENT +40%']],
    ['PERCENT', 1250, 0, ['NORMAL', 'EXPRESS +12.5%', 'URGENT +0%']],
    ['FIXED', 500, 1000, ['NORMAL', 'EXPRESS +5.00', 'URGENT +10.00']],
    ['PERCENTAGE', 5000, 2500, ['NORMAL', 'EXPRESS +50%', 'URGENT +25%']],
  ])('show the shop’s %s surcharges %i and %i', (type, express, urgent, labels) => {
    const settings = { ...SETTINGS, surcharge_type: type, express_surcharge_basis_points: express, urgent_surcharge_basis_points: urgent };
    expect((['NORMAL', 'EXPRESS', 'URGENT'] as const).map((p) => priorityLabel(p, settings))).toEqual(labels);
  });
});
