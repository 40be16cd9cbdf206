import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { PaymentsScreen } from '../../payments/PaymentsScreen';
import { OutstandingScreen } from '../../payments/OutstandingScreen';
import type { OutstandingCustomer, OutstandingPage, PaymentListPage, PaymentListRow } from '../../shared/api/records';
import { filterOutstanding, type OutstandingSortKey } from '../../payments/outstandingLogic';
import { exportCsv, exportListCsv, programWritesExports } from '../../shared/helpers/exportCsv';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { paymentRow } from './paymentFixtures';
import { mount } from './screenHarness';

vi.mock('../../shared/helpers/exportCsv', () => ({ exportCsv: vi.fn(), exportListCsv: vi.fn(), programWritesExports: vi.fn(() => false) }));

const ROW = paymentRow({ id: 7, order_id: 3, order_number: 'ORD-000003', customer_name: 'Noor Salem', amount_cents: 4000 });

/** A page holding every row, as the server answers for a short register. */
const pageOf = (rows: PaymentListRow[]): PaymentListPage => ({
  rows,
  total: rows.length,
  total_cents: rows.reduce((sum, p) => sum + (p.is_void ? 0 : p.amount_cents), 0),
});

const signIn = (role: string) => useAuthStore.setState({ user: { id: 4, username: 'u', role, name: 'U', phone: null }, isAuthenticated: true });
const cancelButton = (s: Awaited<ReturnType<typeof mount>>) =>
  [...s.container.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === 'Cancel Payment')!;

afterEach(() => {
  vi.restoreAllMocks();
  vi.mocked(exportCsv).mockClear();
  vi.mocked(exportListCsv).mockClear();
  vi.mocked(programWritesExports).mockReturnValue(false);
});

describe('PaymentsScreen', () => {
  it('shows only the answer to the newest request when an older one arrives late', async () => {
    signIn('ADMIN');
    const pending: Array<(page: PaymentListPage) => void> = [];
    const screen = await mount(<PaymentsScreen />, (cmd) =>
      cmd === 'list_payments_page' ? new Promise((resolve) => pending.push(resolve)) : null,
    );
    await screen.type('[name="method"]', 'OTHER');
    expect(screen.calls('list_payments_page').at(-1)).toEqual({
      search: null,
      method: 'OTHER',
      payment_method: 'OTHER',
      startDate: null,
      start_date: null,
      endDate: null,
      end_date: null,
      limit: 200,
      offset: 0,
    });
    await act(async () => pending[1](pageOf([{ ...ROW, order_number: 'ORD-NEW' }])));
    await act(async () => pending[0](pageOf([{ ...ROW, order_number: 'ORD-OLD' }])));
    expect(screen.text()).toContain('ORD-NEW');
    expect(screen.text()).not.toContain('ORD-OLD');
    expect(screen.container.querySelector('[data-testid="payment-totals"]')!.textContent).toBe('1 payments · AED 40.00 valid');
  });

  it('gives a manager a disabled cancel button with the administrator tooltip', async () => {
    signIn('MANAGER');
    const screen = await mount(<PaymentsScreen />, (cmd) => (cmd === 'list_payments_page' ? pageOf([ROW]) : null));
    expect(cancelButton(screen).disabled).toBe(true);
    expect(cancelButton(screen).title).toBe('Administrator role required to cancel');
  });

  it('voids with the trimmed reason, keeps the dialog open on a refusal and reloads after success', async () => {
    signIn('admin');
    let refuse = true;
    const screen = await mount(<PaymentsScreen />, (cmd) => {
      if (cmd === 'list_payments_page') return pageOf([ROW]);
      if (cmd === 'void_payment' && refuse) throw 'Access Denied: Only Administrators are allowed to void payments';
      return null;
    });
    await act(async () => cancelButton(screen!).click());
    expect(screen.text()).toContain('Void Payment: ORD-000003');
    const confirm = () => [...screen!.container.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === 'Confirm Void')!;
    await screen.type('[name="voidReason"]', '   ');
    expect(confirm().disabled).toBe(true);
    await screen.type('[name="voidReason"]', '  Typed twice ');
    await act(async () => confirm().click());
    expect(screen.text()).toContain('Access Denied: Only Administrators are allowed to void payments');
    refuse = false;
    await act(async () => confirm().click());
    expect(screen.calls('void_payment').at(-1)).toEqual({ paymentId: 7, payment_id: 7, voidedBy: 4, voided_by: 4, voidReason: 'Typed twice', reason: 'Typed twice' });
    expect(screen.text()).not.toContain('Void Payment:');
    expect(screen.calls('list_payments_page')).toHaveLength(2);
  });

  it('exports the whole register the filters keep, read through list_payments, or alerts when none', async () => {
    signIn('CASHIER');
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const rows = [ROW, { ...ROW, id: 8, payment_method: 'CARD' }];
    const screen = await mount(<PaymentsScreen />, (cmd) => {
      if (cmd === 'list_payments_page') return { ...pageOf(rows.slice(0, 1)), total: 2 };
      return cmd === 'list_payments' ? rows : null;
    });
    await screen.clickText('Export CSV');
    expect(exportCsv).toHaveBeenCalledWith('payments_export.csv', expect.any(Array), [
      ['ORD-000003', 'Noor Salem', '2024-05-01', '40.00', 'CASH', '', 'Asha', 'VALID', ''],
      ['ORD-000003', 'Noor Salem', '2024-05-01', '40.00', 'CARD', '', 'Asha', 'VALID', ''],
    ]);
    await screen.type('[name="search"]', 'nobody');
    await screen.clickText('Export CSV');
    expect(alert).toHaveBeenCalledWith('No payments available to export.');
    expect(exportCsv).toHaveBeenCalledTimes(1);
  });

  it('in the window, has the program write the register under the filters to the chosen file, or alerts when none', async () => {
    signIn('CASHIER');
    vi.mocked(programWritesExports).mockReturnValue(true);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const screen = await mount(<PaymentsScreen />, (cmd, args) => {
      if (cmd === 'list_payments_page') return args?.method === 'BANK_TRANSFER' ? pageOf([]) : pageOf([ROW]);
      return null;
    });
    await screen.type('[name="search"]', 'noor');
    await screen.clickText('Export CSV');
    expect(exportListCsv).toHaveBeenCalledTimes(1);
    const [fileName, write] = vi.mocked(exportListCsv).mock.calls[0];
    expect(fileName).toBe('payments_export.csv');
    await act(async () => {
      await write('/home/shop/p.csv');
    });
    expect(screen.calls('export_payments_csv')).toEqual([{ search: 'noor', method: null, startDate: null, endDate: null, path: '/home/shop/p.csv' }]);
    expect(screen.calls('list_payments')).toHaveLength(0);
    expect(exportCsv).not.toHaveBeenCalled();
    await screen.type('[name="method"]', 'BANK_TRANSFER');
    await screen.clickText('Export CSV');
    expect(alert).toHaveBeenCalledWith('No payments available to export.');
    expect(exportListCsv).toHaveBeenCalledTimes(1);
  });
});

describe('OutstandingScreen', () => {
  const debtors: OutstandingCustomer[] = [
    { customer_id: 2, customer_code: 'CUST-000002', name: 'Amira Khan', mobile: '0501', opening_balance_cents: 0, order_outstanding_cents: 500, total_outstanding_cents: 500 },
    { customer_id: 3, customer_code: 'CUST-000003', name: 'Zaid Omar', mobile: '0502', opening_balance_cents: 1000, order_outstanding_cents: 2000, total_outstanding_cents: 3000 },
  ];
  const shownNames = (screen: { container: HTMLElement }) =>
    [...screen.container.querySelectorAll('tbody tr td:first-child .font-semibold')].map((n) => n.textContent);

  const SORT_AMOUNT: Record<Exclude<OutstandingSortKey, 'name'>, (r: OutstandingCustomer) => number> = {
    opening: (r) => r.opening_balance_cents,
    order: (r) => r.order_outstanding_cents,
    total: (r) => r.total_outstanding_cents,
  };
  /** The server's page: the filter and sort applied to the fixture, with the totals over the filter. */
  const serve = (args: unknown): OutstandingPage => {
    const { search, sort, limit, offset } = args as { search: string | null; sort: string; limit: number; offset: number };
    const [key, direction] = sort.split('_') as [OutstandingSortKey, string];
    const sortValue = (r: OutstandingCustomer) => (key === 'name' ? r.name.toLowerCase() : SORT_AMOUNT[key](r));
    const sign = direction === 'desc' ? -1 : 1;
    const kept = filterOutstanding(debtors, search ?? '').sort((a, b) => sign * (sortValue(a) < sortValue(b) ? -1 : sortValue(a) > sortValue(b) ? 1 : 0));
    const sum = (amount: (r: OutstandingCustomer) => number) => kept.reduce((total, r) => total + amount(r), 0);
    return {
      rows: kept.slice(offset, offset + limit),
      total: kept.length,
      total_cents: sum(SORT_AMOUNT.total),
      order_cents: sum(SORT_AMOUNT.order),
      opening_cents: sum(SORT_AMOUNT.opening),
    };
  };

  it('reads pages with the sort and filter sent to the server and shows its totals', async () => {
    const screen = await mount(<OutstandingScreen />, (cmd, args) => (cmd === 'get_outstanding_page' ? serve(args) : null));
    expect(screen.calls('get_outstanding_page')).toEqual([{ search: null, sort: 'total_desc', limit: 200, offset: 0 }]);
    expect(screen.calls('get_outstanding')).toEqual([]);
    expect(shownNames(screen)).toEqual(['Zaid Omar', 'Amira Khan']);
    await screen.click('[data-sort="name"]');
    expect(screen.calls('get_outstanding_page').at(-1)).toMatchObject({ sort: 'name_desc' });
    expect(shownNames(screen)).toEqual(['Zaid Omar', 'Amira Khan']);
    await screen.click('[data-sort="name"]');
    expect(screen.calls('get_outstanding_page').at(-1)).toMatchObject({ sort: 'name_asc' });
    expect(shownNames(screen)).toEqual(['Amira Khan', 'Zaid Omar']);
    expect(screen.container.querySelector('[data-testid="card-total"]')!.textContent).toContain('AED 35.00');
    await screen.type('[name="filter"]', 'zaid');
    expect(screen.calls('get_outstanding_page').at(-1)).toEqual({ search: 'zaid', sort: 'name_asc', limit: 200, offset: 0 });
    expect(screen.container.querySelector('[data-testid="card-debtors"]')!.textContent).toContain('1');
    expect(screen.container.querySelector('[data-testid="card-ledger"]')!.textContent).toContain('AED 10.00');
    expect(shownNames(screen)).toEqual(['Zaid Omar']);
  });

  it('exports the whole filtered list read when asked for', async () => {
    const screen = await mount(<OutstandingScreen />, (cmd, args) =>
      cmd === 'get_outstanding_page' ? serve(args) : cmd === 'get_outstanding' ? debtors : null,
    );
    await screen.type('[name="filter"]', 'amira');
    await screen.clickText('Export CSV');
    expect(screen.calls('get_outstanding')).toHaveLength(1);
    expect(exportCsv).toHaveBeenCalledWith('outstanding_balances_export.csv', expect.any(Array), [['CUST-000002', 'Amira Khan', '0501', '0.00', '5.00', '5.00']]);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await screen.type('[name="filter"]', 'nobody');
    await screen.clickText('Export CSV');
    expect(alert).toHaveBeenCalledWith('No outstanding records available to export.');
  });

  it('in the window, has the program write the owing customers under the filter to the chosen file, or alerts when none', async () => {
    vi.mocked(programWritesExports).mockReturnValue(true);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const screen = await mount(<OutstandingScreen />, (cmd, args) => (cmd === 'get_outstanding_page' ? serve(args) : null));
    await screen.type('[name="filter"]', 'amira');
    await screen.clickText('Export CSV');
    expect(exportListCsv).toHaveBeenCalledTimes(1);
    const [fileName, write] = vi.mocked(exportListCsv).mock.calls[0];
    expect(fileName).toBe('outstanding_balances_export.csv');
    await act(async () => {
      await write('/home/shop/o.csv');
    });
    expect(screen.calls('export_outstanding_csv')).toEqual([{ search: 'amira', path: '/home/shop/o.csv' }]);
    expect(screen.calls('get_outstanding')).toHaveLength(0);
    expect(exportCsv).not.toHaveBeenCalled();
    await screen.type('[name="filter"]', 'nobody');
    await screen.clickText('Export CSV');
    expect(alert).toHaveBeenCalledWith('No outstanding records available to export.');
    expect(exportListCsv).toHaveBeenCalledTimes(1);
  });
});
