import { describe, expect, it } from 'vitest';
import type { OutstandingCustomer } from '../../shared/api/records';
import {
  filterOutstanding,
  initials,
  nextSort,
  outstandingExportRows,
} from '../../payments/outstandingLogic';
import {
  filterPayments,
  filtersSet,
  listPaymentsArgs,
  NO_FILTERS,
  paymentExportRows,
} from '../../payments/paymentLogic';
import { paymentRow } from './paymentFixtures';

const debtor = (customer_id: number, name: string, opening: number, orders: number, over: Partial<OutstandingCustomer> = {}): OutstandingCustomer => ({
  customer_id,
  customer_code: `CUST-${String(customer_id).padStart(6, '0')}`,
  name,
  mobile: `+97150000000${customer_id}`,
  opening_balance_cents: opening,
  order_outstanding_cents: orders,
  total_outstanding_cents: opening + orders,
  ...over,
});

describe('payment register filters', () => {
  it.each([
    [NO_FILTERS, { search: null, method: null, startDate: null, endDate: null }, false],
    [{ ...NO_FILTERS, method: 'OTHER' }, { search: null, method: 'OTHER', startDate: null, endDate: null }, true],
    [
      { search: 'ord-7', method: 'ALL', startDate: '2024-05-01', endDate: '2024-05-31' },
      { search: 'ord-7', method: null, startDate: '2024-05-01', endDate: '2024-05-31' },
      true,
    ],
  ])('%j gives the list arguments %j', (filters, args, set) => {
    expect(listPaymentsArgs(filters)).toEqual(args);
    expect(filtersSet(filters)).toBe(set);
  });

  it('filters the loaded rows again by search, method and inclusive dates', () => {
    const rows = [
      paymentRow({ id: 1, order_number: 'ORD-000101', payment_date: '2024-04-30' }),
      paymentRow({ id: 2, customer_name: 'Noor Salem', payment_method: 'CARD', payment_date: '2024-05-01' }),
      paymentRow({ id: 3, reference_number: 'TX-77', payment_method: 'ONLINE', payment_date: '2024-05-02' }),
    ];
    const ids = (f: Partial<typeof NO_FILTERS>) => filterPayments(rows, { ...NO_FILTERS, ...f }).map((p) => p.id);
    expect(ids({})).toEqual([1, 2, 3]);
    expect(ids({ search: 'NOOR' })).toEqual([2]);
    expect(ids({ search: 'tx-7' })).toEqual([3]);
    expect(ids({ search: '0101' })).toEqual([1]);
    expect(ids({ method: 'ONLINE' })).toEqual([3]);
    expect(ids({ startDate: '2024-05-01', endDate: '2024-05-01' })).toEqual([2]);
    expect(ids({ startDate: '2024-05-02', endDate: '2024-05-01' })).toEqual([]);
  });

  it('writes export rows with plain amounts and the void state', () => {
    const rows = paymentExportRows([
      paymentRow({ amount_cents: 5005, reference_number: 'R-1' }),
      paymentRow({ id: 2, is_void: true, void_reason: 'Typed twice', voided_by_name: 'Asha', payment_method: 'CHEQUE' }),
    ]);
    expect(rows).toEqual([
      ['ORD-000001', 'Walk-in', '2024-05-01', '50.05', 'CASH', 'R-1', 'Asha', 'VALID', ''],
      ['ORD-000001', 'Walk-in', '2024-05-01', '12.50', 'CHEQUE', '', 'Asha', 'VOIDED', 'Typed twice'],
    ]);
  });
});

describe('outstanding balances', () => {
  // The server's order: by name.
  const rows = [
    debtor(3, 'amira khan', 1000, 0),
    debtor(5, 'Bilal Odeh', -500, 300),
    debtor(2, 'Carla Diaz', 0, 2500),
    debtor(4, 'Dev Rao', 0, 1000),
  ];
  const names = (list: OutstandingCustomer[]) => list.map((r) => r.name);

  it('flips the current key and picks another key descending', () => {
    const name = nextSort({ key: 'total', descending: true }, 'name');
    expect(name).toEqual({ key: 'name', descending: true });
    expect(nextSort(name, 'name')).toEqual({ key: 'name', descending: false });
  });

  it('filters by name or code ignoring case, and by mobile as typed', () => {
    expect(names(filterOutstanding(rows, 'KHAN'))).toEqual(['amira khan']);
    expect(names(filterOutstanding(rows, 'cust-000002'))).toEqual(['Carla Diaz']);
    expect(names(filterOutstanding(rows, '+971500000004'))).toEqual(['Dev Rao']);
    expect(filterOutstanding(rows, '')).toHaveLength(4);
  });

  it('exports plain amounts and takes initials of the first two words', () => {
    expect(outstandingExportRows([rows[1]])).toEqual([['CUST-000005', 'Bilal Odeh', '+971500000005', '-5.00', '3.00', '-2.00']]);
    expect(initials('amira  khan salem')).toBe('AK');
    expect(initials('Cher')).toBe('C');
  });
});
