import { describe, expect, it } from 'vitest';
import { withNetworkKeys } from '../../shared/api/commands';
import type { CatalogItem, OrderDetail, OrderListRow, OrderPaymentEntry } from '../../shared/api/records';
import type { InvoiceCompany } from '../../shared/print/invoiceData';
import {
  addRowRate,
  customSlotFor,
  DEFAULT_FILTERS,
  editorTotals,
  invoiceDataOf,
  listedSlots,
  listOrdersArgs,
  matchGarments,
  newEditLine,
  nextStatus,
  ordersCsvRows,
  paymentAmountCheck,
  statusTargets,
  taskAddress,
  whatsAppMessage,
  whatsAppUrl,
  withQuantityStep,
  withRate,
  type EditLine,
} from '../../orders/orderLogic';
import { orderDetail } from './orderFixtures';

const order = (over: Partial<OrderDetail> = {}) => orderDetail({ payment_status: 'PARTIALLY_PAID', ...over });

const line = (quantity: number, unit: number): EditLine => ({
  item_id: 1,
  item_name: 'Shirt',
  service_id: 2,
  service_name: 'Wash',
  quantity,
  unit_price_cents: unit,
  line_total_cents: quantity * unit,
});

describe('the orders list', () => {
  it.each([
    ['ACTIVE', { status: 'ACTIVE', paymentStatus: null }],
    ['ALL', { status: null, paymentStatus: null }],
    ['READY', { status: 'READY', paymentStatus: null }],
    ['UNPAID', { status: null, paymentStatus: 'UNPAID' }],
    ['PARTIALLY_PAID', { status: null, paymentStatus: 'PARTIALLY_PAID' }],
  ])('the filter %s sends %o', (filter, expected) => {
    expect(listOrdersArgs({ ...DEFAULT_FILTERS, filter })).toMatchObject(expected);
  });

  it('sends empty texts as null, pages of 15, and each key under both names', () => {
    const args = listOrdersArgs({ search: 'ord-', filter: 'ALL', fromDate: '2026-03-01', toDate: '', deliveryDate: '2026-03-20', page: 2 });
    expect(args).toEqual({
      search: 'ord-',
      status: null,
      paymentStatus: null,
      expectedDeliveryDate: '2026-03-20',
      fromDate: '2026-03-01',
      toDate: null,
      limit: 15,
      offset: 30,
    });
    expect(withNetworkKeys('list_orders', args)).toMatchObject({ payment_status: null, expected_delivery_date: '2026-03-20', from_date: '2026-03-01', to_date: null });
    expect(listOrdersArgs(DEFAULT_FILTERS)).toMatchObject({ search: null, status: 'ACTIVE', offset: 0 });
  });

  it('writes one CSV row per order with plain amounts', () => {
    const row: OrderListRow = {
      id: 1,
      order_number: 'ORD-000001',
      customer_name: 'Omar',
      customer_id: 2,
      order_date: '2026-03-14',
      expected_delivery_date: null,
      priority: 'EXPRESS',
      status: 'RECEIVED',
      payment_status: 'UNPAID',
      grand_total_cents: 12345,
      amount_paid_cents: 0,
    };
    expect(ordersCsvRows([row])).toEqual([['ORD-000001', 'Omar', '2026-03-14', '', 'EXPRESS', 'RECEIVED', 'UNPAID', '123.45', '0.00']]);
  });
});

describe('the drawer', () => {
  it('preselects the next status and offers every other one', () => {
    expect(nextStatus('READY')).toBe('COMPLETED');
    expect(nextStatus('RECEIVED')).toBe('PROCESSING');
    expect(nextStatus('COMPLETED')).toBe('');
    expect(statusTargets('READY').map((s) => s.value)).toEqual(['RECEIVED', 'PROCESSING', 'COMPLETED', 'CANCELLED']);
  });

  const payment = (method: string): OrderPaymentEntry => ({
    id: 1,
    payment_date: '2026-03-14',
    payment_timestamp: '2026-03-14T10:00:00+00:00',
    amount_cents: 500,
    payment_method: method,
    reference_number: null,
    notes: null,
    recorded_by_name: null,
    is_void: false,
    void_reason: null,
  });
  it.each([
    ['no payment', [], 'CASH'],
    ['one payment', [payment('CARD')], 'CARD'],
    ['the last of several', [payment('CARD'), payment('BANK_TRANSFER')], 'BANK_TRANSFER'],
  ])('the reprinted receipt’s pay method with %s is %s', (_what, payments, method) => {
    expect(invoiceDataOf(order({ payments }), {} as InvoiceCompany).paymentMethod).toBe(method);
  });

  it.each([
    ['21.00', { cents: 2100 }],
    ['0.005', { cents: 1 }],
    ['1.005', { cents: 101 }],
    ['0', { error: 'Please enter a valid payment amount.' }],
    ['abc', { error: 'Please enter a valid payment amount.' }],
    ['', { error: 'Please enter a valid payment amount.' }],
    ['21.01', { error: 'Payment amount cannot exceed outstanding balance: AED 21.00' }],
  ])('the payment amount %s gives %o', (text, expected) => {
    expect(paymentAmountCheck(text, 2100, 'AED')).toEqual(expected);
  });

  it('writes the thirteen-line WhatsApp message to the mobile’s digits', () => {
    const o = order();
    const shop = { name: '', phone: '+971 4 000 0000', currencySymbol: '' };
    expect(whatsAppMessage(o, shop).split('\n')).toEqual([
      'Hello *Fatima Rahman*,',
      '',
      'Thank you for choosing *our laundry*!',
      '',
      'Your order *#ORD-000007* is currently in status: *READY*.',
      '*Grand Total:* AED 21.00',
      '*Payment Status:* PARTIALLY PAID',
      '',
      'Expected Delivery: 2026-03-16',
      '',
      'If you have any questions, feel free to call us at +971 4 000 0000.',
      '',
      'Have a great day!',
    ]);
    const url = new URL(whatsAppUrl(o, shop));
    expect(url.pathname).toBe('/971501112233');
    expect(url.searchParams.get('text')).toBe(whatsAppMessage(o, shop));
    expect(whatsAppUrl(order({ customer_mobile: '', expected_delivery_date: null }), shop)).toMatch(/^https:\/\/wa\.me\/\?text=.*N%2FA/);
  });

  it('joins the customer’s address and area, skipping empty ones', () => {
    expect(taskAddress('Villa 9', 'Jumeirah')).toBe('Villa 9, Jumeirah');
    expect(taskAddress(null, 'Jumeirah')).toBe('Jumeirah');
    expect(taskAddress(' ', null)).toBe('');
  });

  it('lists only the shop’s slots and reuses a custom slot of the same time', () => {
    const slots = [
      { id: 1, slot_name: 'Morning', start_time: '09:00', end_time: '12:00', display_order: 1, is_active: true },
      { id: 9, slot_name: '09:30', start_time: '09:30', end_time: '09:30', display_order: 99, is_active: true },
    ];
    expect(listedSlots(slots).map((s) => s.id)).toEqual([1]);
    expect(customSlotFor(slots, '09:30')?.id).toBe(9);
    expect(customSlotFor(slots, '09:00')).toBeUndefined();
  });
});

describe('the item editor', () => {
  it('changes rates and quantities, never below one', () => {
    expect(withRate(line(2, 500), '7.5')).toMatchObject({ unit_price_cents: 750, line_total_cents: 1500 });
    expect(withRate(line(2, 500), 'x')).toMatchObject({ unit_price_cents: 0, line_total_cents: 0 });
    expect(withQuantityStep(line(1, 500), -1)).toMatchObject({ quantity: 1 });
    expect(withQuantityStep(line(1, 500), 1)).toMatchObject({ quantity: 2, line_total_cents: 1000 });
  });

  it.each([
    ['the shop’s 5 % tax', order(), [line(2, 1000)], { subtotal_cents: 2000, tax_cents: 100, grand_total_cents: 2100 }],
    ['no tax when the order has none', order({ tax_enabled: false }), [line(2, 1000)], { tax_cents: 0, grand_total_cents: 2000 }],
    ['a 15 % rate', order({ tax_rate_basis_points: 1500 }), [line(1, 1000)], { tax_cents: 150, grand_total_cents: 1150 }],
    [
      'a surcharge in basis points, a discount and delivery',
      order({ priority_surcharge_pct: 5000, discount_value: 300, delivery_charge_cents: 1000 }),
      [line(1, 1000)],
      { surcharge_cents: 500, discount_cents: 300, grand_total_cents: 2310 },
    ],
    ['a surcharge stored as cents', order({ surcharge_type: 'FIXED', priority_surcharge_pct: 700 }), [line(1, 1000)], { surcharge_cents: 700, grand_total_cents: 1785 }],
  ])('prices the lines as the core will: %s', (_what, o, lines, expected) => {
    expect(editorTotals(lines, o)).toMatchObject(expected);
  });

  it('counts the garments and refuses figures beyond 64 bits', () => {
    expect(editorTotals([line(2, 100), line(3, 100)], order())?.count).toBe(5);
    expect(editorTotals([line(1, 2 ** 53)], order({ tax_rate_basis_points: 10000 }))).toBeNull();
  });

  it('adds a line at the typed rate, else the catalogue price', () => {
    const item: CatalogItem = {
      id: 4,
      item_code: 'SH01',
      name: 'Shirt',
      category_id: 1,
      category_name: 'Tops',
      image_path: null,
      description: null,
      display_order: 1,
      is_active: true,
      prices: [{ service_id: 2, service_name: 'Wash', price_cents: 650 }],
    };
    const wash = { id: 2, name: 'Wash' };
    expect(newEditLine(item, wash, '', '3')).toMatchObject({ item_id: 4, service_id: 2, quantity: 3, unit_price_cents: 650, line_total_cents: 1950 });
    expect(newEditLine(item, wash, '8', '')).toMatchObject({ quantity: 1, unit_price_cents: 800 });
    expect(newEditLine(item, { id: 5, name: 'Iron' }, '', '1')).toMatchObject({ unit_price_cents: 0 });
    expect(addRowRate(item, 2)).toBe('6.50');
    expect(addRowRate(item, 5)).toBe('0.00');
    expect(addRowRate({ ...item, prices: [] }, 2)).toBe('');
    expect(matchGarments([item], 'tops')).toHaveLength(1);
    expect(matchGarments([item], 'sh01')).toHaveLength(1);
    expect(matchGarments([item], 'coat')).toHaveLength(0);
  });
});
