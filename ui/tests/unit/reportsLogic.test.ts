import { describe, expect, it } from 'vitest';
import type { CustomerActivityRow } from '../../shared/api/records';
import { greetingKey, trendFooter } from '../../dashboard/dashboardText';
import { amountCents, expenseTotals, exportRows, searchExpenses } from '../../expenses/expenseLogic';
import { expense } from './expenseFixtures';
import { monthRange, visibleCards } from '../../reports/reportCards';
import { isMoneyKey, reportCsv } from '../../reports/reportCsv';
import { paymentDateText } from '../../reports/reportViews';
import { profitMargin } from '../../reports/ProfitLossView';

describe('dashboard texts', () => {
  it.each([
    [0, 'dash.greeting_morning'],
    [11, 'dash.greeting_morning'],
    [12, 'dash.greeting_afternoon'],
    [16, 'dash.greeting_afternoon'],
    [17, 'dash.greeting_evening'],
  ])('greets at %i with %s', (hour, key) => {
    expect(greetingKey(hour)).toBe(key);
  });

  it('shows a trend with one decimal, up from zero', () => {
    expect(trendFooter(-12.34, 'vs prev')).toEqual({ up: false, text: '↓ -12.3% vs prev' });
    expect(trendFooter(0, 'vs prev')).toEqual({ up: true, text: '↑ +0.0% vs prev' });
    expect(trendFooter(undefined, 'vs prev')).toEqual({ up: true, text: '↑ +0.0% vs prev' });
    expect(trendFooter(100, 'x').text).toBe('↑ +100.0% x');
  });
});

describe('report cards and ranges', () => {
  it('leaves the expense and profit cards to administrators', () => {
    expect(visibleCards('CASHIER').map((c) => c.id)).not.toContain('expense');
    expect(visibleCards('CASHIER')).toHaveLength(8);
    expect(visibleCards(undefined)).toHaveLength(8);
    expect(visibleCards('ADMIN')).toHaveLength(10);
  });

  it('preselects the current month from the local date', () => {
    expect(monthRange(new Date(2024, 1, 10))).toEqual({ start: '2024-02-01', end: '2024-02-29' });
    expect(monthRange(new Date(2023, 1, 10))).toEqual({ start: '2023-02-01', end: '2023-02-28' });
    expect(monthRange(new Date(2026, 11, 31))).toEqual({ start: '2026-12-01', end: '2026-12-31' });
  });

  it('shows a payment date with its time, cut to minutes', () => {
    expect(paymentDateText('2024-05-02T23:15:00+00:00')).toBe('2024-05-02 23:15');
    expect(paymentDateText('2024-05-02')).toBe('2024-05-02');
    expect(paymentDateText('')).toBe('—');
  });

  it('rounds the profit margin to whole per cent, none without sales', () => {
    expect(profitMargin({ gross_sales: 10000, total_expenses: 12500, net_profit: -2500 })).toBe(-25);
    expect(profitMargin({ gross_sales: 300, total_expenses: 199, net_profit: 101 })).toBe(34);
    expect(profitMargin({ gross_sales: 200, total_expenses: 199, net_profit: 1 })).toBe(1);
    expect(profitMargin({ gross_sales: 0, total_expenses: 5, net_profit: -5 })).toBeNull();
  });
});

describe('report CSV', () => {
  it.each([
    ['amount_cents', true],
    ['total_spend', true],
    ['average_order_value', true],
    ['running_balance', true],
    ['delivery_charge', true],
    ['total_paid', true],
    ['total_orders', false],
    ['total_items', false],
    ['total_quantity', false],
    ['unpaid_orders_count', false],
    ['customer_id', false],
  ])('%s holds money: %s', (key, money) => {
    expect(isMoneyKey(key)).toBe(money);
  });

  it('writes the first record keys as headers, money as units and null as empty', () => {
    const row: CustomerActivityRow = {
      customer_id: 7,
      name: 'Amal',
      mobile: '+971 50',
      total_orders: 3,
      total_spend: 123456,
      average_order_value: 41152,
      last_order_date: null,
    };
    expect(reportCsv('customer_activity', [row], null)).toEqual({
      fileName: 'customer_activity_report.csv',
      headers: ['customer_id', 'name', 'mobile', 'total_orders', 'total_spend', 'average_order_value', 'last_order_date'],
      rows: [[7, 'Amal', '+971 50', 3, '1234.56', '411.52', null]],
    });
    expect(reportCsv('sales', [], null)).toBeNull();
    expect(reportCsv('sales', null, null)).toBeNull();
  });

  it('writes profit and loss as three metrics', () => {
    expect(reportCsv('profit_loss', null, { gross_sales: 1000, total_expenses: 250, net_profit: 750 })?.rows).toEqual([
      ['Gross Sales Revenue', '10.00'],
      ['Operating Expenses', '2.50'],
      ['Net Operations Profit', '7.50'],
    ]);
    expect(reportCsv('profit_loss', null, null)).toBeNull();
  });
});

describe('expense list', () => {
  const rows = [
    expense({ id: 1, description: 'Diesel', reference: 'INV-9' }),
    expense({ id: 2, category_name: 'Rent', expense_date: '2026-03-01', amount: 5000, notes: 'diesel' }),
    expense({ id: 3, category_name: null, expense_date: '2026-02-28', amount: 70, payment_method: 'DIESEL' }),
    expense({ id: 4, amount: 999, is_void: 1, void_reason: 'typo', created_by_name: null }),
  ];

  it('searches description, category and reference only, letter case aside', () => {
    expect(searchExpenses(rows, 'DIESEL').map((e) => e.id)).toEqual([1]);
    expect(searchExpenses(rows, 'rent').map((e) => e.id)).toEqual([2]);
    expect(searchExpenses(rows, 'inv-').map((e) => e.id)).toEqual([1]);
    expect(searchExpenses(rows, '').map((e) => e.id)).toEqual([1, 2, 3, 4]);
  });

  it('folds ASCII letters only, as the program’s search of the export does', () => {
    const fees = [expense({ id: 5, description: 'École Fees' })];
    expect(searchExpenses(fees, 'FEES').map((e) => e.id)).toEqual([5]);
    expect(searchExpenses(fees, 'ÉCOLE').map((e) => e.id)).toEqual([5]);
    expect(searchExpenses(fees, 'école').map((e) => e.id)).toEqual([]);
  });

  it('totals today and this month over active rows, and counts the void ones', () => {
    expect(expenseTotals(rows, '2026-03-04')).toEqual({
      today: { cents: 100, count: 1 },
      month: { cents: 5100, count: 2 },
      voided: 1,
    });
  });

  it('exports every row with its status and empty texts for what is missing', () => {
    expect(exportRows(rows.slice(2))).toEqual([
      ['2026-02-28', 'Uncategorized', '', '0.70', 'DIESEL', '', '', 'ACTIVE', 'Admin', ''],
      ['2026-03-04', 'Fuel', '', '9.99', 'CASH', '', '', 'VOIDED', '', 'typo'],
    ]);
  });

  it.each([
    ['12.5', 1250],
    ['0.01', 1],
    ['1.005', 101],
    ['0', null],
    ['-3', null],
    ['abc', null],
    ['', null],
  ])('reads the amount %j as %j cents', (text, cents) => {
    expect(amountCents(text)).toBe(cents);
  });
});
