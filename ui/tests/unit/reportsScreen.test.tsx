import bidiFactory from 'bidi-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ReportsScreen } from '../../reports/ReportsScreen';
import type { ExpenseReportRow, SalesReportPage, SalesReportRow } from '../../shared/api/records';
import { exportCsv, exportListCsv, programWritesExports } from '../../shared/helpers/exportCsv';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { useCompanyStore } from '../../shared/stores/useCompanyStore';
import { everyPairOnce } from '../browser/everyPairOnce.mjs';
import { mount, type Handler } from './screenHarness';

vi.mock('../../shared/helpers/exportCsv', () => ({ exportCsv: vi.fn(), exportListCsv: vi.fn(), programWritesExports: vi.fn(() => false) }));

const signIn = (role: string) =>
  useAuthStore.setState({ user: { id: 1, username: 'u', role, name: 'U', phone: null }, isAuthenticated: true });

const EXPENSES: ExpenseReportRow[] = [
  { id: 2, expense_date: '2026-03-02', category_name: 'Fuel', description: null, amount: 700, payment_method: 'cash', reference: null, is_void: 1 },
  { id: 1, expense_date: '2026-03-01', category_name: 'Rent', description: 'March', amount: 5000, payment_method: null, reference: 'R-1', is_void: 0 },
];

/** An order of the sales report worth € 1.00. */
const salesRow = (id: number): SalesReportRow => ({
  id,
  order_number: `ORD-${id}`,
  customer_name: 'Amal',
  order_date: '2024-02-09',
  subtotal: 100,
  surcharge_amount: 0,
  discount_amount: 0,
  tax_amount: 0,
  delivery_charge: 0,
  grand_total: 100,
  status: 'RECEIVED',
  payment_status: 'UNPAID',
});

const bidi = bidiFactory();
/** How `text` reads left to right when laid out on a right-to-left line, without its invisible isolate marks. */
function laidOutRightToLeft(text: string): string {
  return bidi.getReorderedString(text, bidi.getEmbeddingLevels(text, 'rtl')).replace(/[\u2066-\u2069]/g, '');
}

let alertSpy: ReturnType<typeof vi.spyOn>;
const open = (handler: Handler) => mount(<ReportsScreen />, handler);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2024, 1, 10, 9, 0));
  alertSpy = vi.spyOn(window, 'alert').mockImplementation(() => {});
  useCompanyStore.setState({ currencySymbol: '€' });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.mocked(exportCsv).mockClear();
  vi.mocked(exportListCsv).mockClear();
  vi.mocked(programWritesExports).mockReturnValue(false);
  useCompanyStore.setState({ currencySymbol: 'AED' });
});

describe('ReportsScreen', () => {
  it('shows administrators ten cards and everyone else eight', async () => {
    signIn('CASHIER');
    let screen = await open(() => []);
    expect(screen.container.querySelectorAll('[data-report]')).toHaveLength(8);
    screen.unmount();
    signIn('ADMIN');
    screen = await open(() => []);
    expect(screen.container.querySelectorAll('[data-report]')).toHaveLength(10);
  });

  it('runs the orders report on the current month with ALL, and again at once when a filter changes', async () => {
    signIn('CASHIER');
    const screen = await open((cmd) => (cmd === 'get_report_orders_page' ? { rows: [], total: 0, total_items: 0 } : []));
    await screen.click('[data-report="orders"]');
    expect(screen.calls('get_report_orders_page')).toEqual([
      { startDate: '2024-02-01', start_date: '2024-02-01', endDate: '2024-02-29', end_date: '2024-02-29', limit: 200, offset: 0, status: 'ALL' },
    ]);
    await screen.type('[name="endDate"]', '');
    await screen.type('[name="status"]', 'READY');
    expect(screen.calls('get_report_orders_page').at(-1)).toEqual({
      startDate: '2024-02-01',
      start_date: '2024-02-01',
      limit: 200,
      offset: 0,
      status: 'READY',
    });
    expect(screen.text()).toContain('No records compiled for selected filters.');
    await screen.click('[data-testid="export-csv"]');
    expect(alertSpy).toHaveBeenCalledWith('No report data available to export.');
    expect(screen.calls('get_report_orders')).toEqual([]);
  });

  it('shows a long report’s first page with the totals of every row, fetches more as it scrolls, and exports it whole', async () => {
    signIn('CASHIER');
    const all = Array.from({ length: 450 }, (_, i) => salesRow(450 - i));
    // jsdom lays nothing out: the table's scroll box is given the height of a window's worth of rows.
    vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(600);
    vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(800);
    const figures = { subtotal: 45000, surcharge_amount: 0, discount_amount: 0, tax_amount: 0, delivery_charge: 0, grand_total: 45000 };
    const screen = await open((cmd, args) => {
      if (cmd === 'get_report_sales_page') {
        const { limit, offset } = args as { limit: number; offset: number };
        return { rows: all.slice(offset, offset + limit), total: all.length, ...figures } satisfies SalesReportPage;
      }
      return cmd === 'get_report_sales' ? all : [];
    });
    await screen.click('[data-report="sales"]');
    await screen.settle();
    expect(screen.calls('get_report_sales_page')).toEqual([
      { startDate: '2024-02-01', start_date: '2024-02-01', endDate: '2024-02-29', end_date: '2024-02-29', limit: 200, offset: 0 },
    ]);
    expect(screen.calls('get_report_sales')).toEqual([]);
    expect(screen.text()).toContain('ORD-450');
    // The footer sums all 450 orders, not the 200 on screen.
    expect(screen.container.querySelector('[data-testid="report-totals"]')!.textContent).toContain('€ 450.00');

    const scroller = screen.container.querySelector<HTMLElement>('[data-testid="report-table"]')!;
    const scrollTo = async (top: number) => {
      Object.defineProperty(scroller, 'scrollTop', { configurable: true, value: top });
      await screen.settle();
      scroller.dispatchEvent(new Event('scroll'));
      await screen.settle();
      await screen.settle();
    };
    await scrollTo(200 * 41);
    expect(screen.calls('get_report_sales_page').map((a) => a.offset)).toEqual([0, 200]);
    await scrollTo(400 * 41);
    expect(screen.calls('get_report_sales_page').map((a) => a.offset)).toEqual([0, 200, 400]);
    // Row 420, from the third page.
    expect(screen.text()).toContain('ORD-30');

    await screen.click('[data-testid="export-csv"]');
    expect(screen.calls('get_report_sales')).toEqual([
      { startDate: '2024-02-01', start_date: '2024-02-01', endDate: '2024-02-29', end_date: '2024-02-29' },
    ]);
    expect(vi.mocked(exportCsv).mock.calls.at(-1)![2]).toHaveLength(450);
  }, 20000);

  it.each([
    {
      id: 'orders',
      answers: { get_report_orders_page: { rows: [{ ...salesRow(1), expected_delivery_date: null, total_items: 2 }], total: 1, total_items: 2 } },
      args: { startDate: '2024-02-01', endDate: '2024-02-29', status: 'ALL' },
    },
    {
      id: 'customer_statement',
      answers: {
        get_customers: [{ id: 7, name: 'Amal', mobile: '1' }],
        get_report_customer_statement: [{ date: '2024-02-09', tx_type: 'ORDER', reference: 'R', debit: 100, credit: 0, running_balance: 100 }],
      },
      args: { customerId: 7 },
    },
    {
      id: 'customer_activity',
      answers: { get_report_customer_activity: [{ customer_id: 1, name: 'A', mobile: '1', total_orders: 1, total_spend: 100, average_order_value: 100, last_order_date: null }] },
      args: {},
    },
    { id: 'expense', answers: { get_report_expense: EXPENSES }, args: { startDate: '2024-02-01', endDate: '2024-02-29' } },
  ])('in the window, has the program write the $id report under its filters to the chosen file', async ({ id, answers, args }) => {
    signIn('ADMIN');
    vi.mocked(programWritesExports).mockReturnValue(true);
    const table: Record<string, unknown> = answers;
    const screen = await open((cmd) => table[cmd] ?? []);
    await screen.click(`[data-report="${id}"]`);
    await screen.settle();
    await screen.click('[data-testid="export-csv"]');
    expect(exportListCsv).toHaveBeenCalledTimes(1);
    const [fileName, write] = vi.mocked(exportListCsv).mock.calls[0];
    expect(fileName).toBe(`${id}_report.csv`);
    await write('/home/shop/r.csv');
    expect(screen.calls('export_report_csv')).toEqual([expect.objectContaining({ report: id, ...args, path: '/home/shop/r.csv' })]);
    expect(exportCsv).not.toHaveBeenCalled();
  });

  it('in the window, still builds profit and loss in the page, and says when a report has no row', async () => {
    signIn('ADMIN');
    vi.mocked(programWritesExports).mockReturnValue(true);
    const screen = await open((cmd) => (cmd === 'get_report_profit_loss' ? { gross_sales: 10000, total_expenses: 2500, net_profit: 7500 } : []));
    await screen.click('[data-report="profit_loss"]');
    await screen.click('[data-testid="export-csv"]');
    expect(vi.mocked(exportCsv).mock.calls.at(-1)![0]).toBe('profit_loss_report.csv');
    await screen.clickText('Back to Reports Menu');
    await screen.click('[data-report="customer_activity"]');
    await screen.click('[data-testid="export-csv"]');
    expect(alertSpy).toHaveBeenCalledWith('No report data available to export.');
    expect(exportListCsv).not.toHaveBeenCalled();
  });

  it('prints a long report whole, read through the report command', async () => {
    signIn('CASHIER');
    const all = Array.from({ length: 250 }, (_, i) => salesRow(250 - i));
    const screen = await open((cmd) => {
      if (cmd === 'get_report_sales_page') return { rows: all.slice(0, 200), total: 250, subtotal: 0, surcharge_amount: 0, discount_amount: 0, tax_amount: 0, delivery_charge: 0, grand_total: 0 };
      return cmd === 'get_report_sales' ? all : [];
    });
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    await screen.click('[data-report="sales"]');
    await screen.click('[data-testid="print-report"]');
    await screen.settle();
    expect(screen.calls('get_report_sales')).toHaveLength(1);
    expect(print).toHaveBeenCalledOnce();
    expect(screen.container.querySelectorAll('[data-testid="report-table"] tbody tr[data-index]')).toHaveLength(250);
    window.dispatchEvent(new Event('afterprint'));
    await screen.settle();
    expect(screen.container.querySelectorAll('[data-testid="report-table"] tbody tr[data-index]').length).toBeLessThan(200);
  }, 20000);

  it('totals the expense report over active rows and strikes out void ones', async () => {
    signIn('ADMIN');
    const screen = await open((cmd) => (cmd === 'get_report_expense' ? EXPENSES : []));
    await screen.click('[data-report="expense"]');
    const totals = screen.container.querySelector('[data-testid="report-totals"]')!;
    expect(totals.textContent).toContain('Total Active Expenses:');
    expect(totals.textContent).toContain('€ 50.00');
    const rows = screen.container.querySelectorAll('[data-testid="report-table"] tbody tr');
    expect(rows[0].className).toContain('line-through');
    expect(rows[0].textContent).toContain('Voided');
    expect(rows[0].textContent).toContain('CASH');
    expect(rows[1].textContent).toContain('Active');
  });

  it('asks for a customer before a statement when none can be listed', async () => {
    signIn('CASHIER');
    const screen = await open((cmd) => {
      if (cmd === 'get_customers') throw 'Command get_customers not found';
      return [];
    });
    await screen.click('[data-report="customer_statement"]');
    expect(screen.container.querySelector('[role="alert"]')?.textContent).toBe('Please select a customer first.');
    expect(screen.calls('get_report_customer_statement')).toEqual([]);
  });

  it('runs the statement for the first listed customer', async () => {
    signIn('CASHIER');
    const screen = await open((cmd) =>
      cmd === 'get_customers'
        ? [
            { id: 7, name: 'Amal Nasser', mobile: '+971 50 111 2233' },
            { id: 8, name: 'فاطمة', mobile: '+971 50 111 0003' },
          ]
        : [{ date: '2024-05-01', tx_type: 'ORDER', reference: 'ORD-1', debit: 100, credit: 0, running_balance: 100 }],
    );
    await screen.click('[data-report="customer_statement"]');
    expect(screen.calls('get_customers')).toEqual([{ limit: 100, offset: 0 }]);
    expect(screen.calls('get_report_customer_statement')).toEqual([{ customerId: 7, customer_id: 7 }]);
    // On an Arabic page each choice keeps its order: the English name before
    // its mobile, and every mobile's digits left to right.
    const choices = [...screen.container.querySelectorAll('[name="customer"] option')].map((o) => laidOutRightToLeft(o.textContent ?? ''));
    expect(choices[0]).toBe('Amal Nasser (+971 50 111 2233)');
    expect(choices[1]).toContain('+971 50 111 0003');
    const cells = [...screen.container.querySelectorAll('[data-testid="report-table"] tbody td')].map((td) => td.textContent);
    expect(cells).toEqual(['2024-05-01', 'ORDER', 'ORD-1', '€ 1.00', '—', '€ 1.00']);
  });

  it('prints through the page’s print request with every row drawn', async () => {
    signIn('ADMIN');
    const many = Array.from({ length: 150 }, (_, i) => ({ ...EXPENSES[1], id: i + 1 }));
    const screen = await open((cmd) => (cmd === 'get_report_expense' ? many : []));
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    await screen.click('[data-report="expense"]');
    const drawn = () => screen.container.querySelectorAll('[data-testid="report-table"] tbody tr[data-index]').length;
    expect(drawn()).toBeLessThan(150);
    await screen.click('[data-testid="print-report"]');
    expect(print).toHaveBeenCalledOnce();
    expect(drawn()).toBe(150);
    await screen.settle();
    window.dispatchEvent(new Event('afterprint'));
    await screen.settle();
    expect(drawn()).toBeLessThan(150);
  }, 20000);

  it('opens each report after each of the others, never drawing the one before under it', async () => {
    signIn('ADMIN');
    // Each report's answer carries a text of its own, so a draw of one report's data under another shows.
    const answers: Record<string, unknown> = {
      get_report_sales_page: { rows: [{ ...salesRow(1), customer_name: 'Sales Mark' }], total: 1, subtotal: 100, surcharge_amount: 0, discount_amount: 0, tax_amount: 0, delivery_charge: 0, grand_total: 100 },
      get_report_collections_page: {
        rows: [{ id: 1, payment_date: '2024-02-09T10:00:00', payment_method: 'CASH', order_number: 'ORD-1', customer_name: 'Collections Mark', reference_number: null, amount_cents: 100 }],
        total: 1,
        total_cents: 100,
      },
      get_report_orders_page: {
        rows: [{ id: 1, order_number: 'ORD-1', customer_name: 'Orders Mark', order_date: '2024-02-09', expected_delivery_date: null, status: 'READY', total_items: 3 }],
        total: 1,
        total_items: 3,
      },
      get_report_logistics_page: {
        rows: [{ id: 1, task_type: 'PICKUP', order_number: 'ORD-1', customer_name: 'Logistics Mark', scheduled_date: '2024-02-09', status: 'PENDING', driver_name: null }],
        total: 1,
      },
      get_report_outstanding: [{ customer_id: 1, name: 'Outstanding Mark', mobile: '1', unpaid_orders_count: 1, total_amount: 100, total_paid: 0, outstanding_balance: 100 }],
      get_report_customer_activity: [{ customer_id: 1, name: 'Activity Mark', mobile: '1', total_orders: 1, total_spend: 100, average_order_value: 100, last_order_date: null }],
      get_customers: [{ id: 7, name: 'Amal', mobile: '1' }],
      get_report_customer_statement: [{ date: '2024-02-09', tx_type: 'ORDER', reference: 'Statement Mark', debit: 100, credit: 0, running_balance: 100 }],
      get_report_item_popularity: [{ item_name: 'Popularity Mark', service_name: 'Wash', total_quantity: 2, total_revenue: 100 }],
      get_report_expense: [{ ...EXPENSES[1], category_name: 'Expense Mark' }],
      get_report_profit_loss: { gross_sales: 777700, total_expenses: 0, net_profit: 777700 },
    };
    const marks: Record<string, string> = {
      sales: 'Sales Mark',
      collections: 'Collections Mark',
      orders: 'Orders Mark',
      outstanding: 'Outstanding Mark',
      customer_activity: 'Activity Mark',
      customer_statement: 'Statement Mark',
      item_popularity: 'Popularity Mark',
      logistics: 'Logistics Mark',
      expense: 'Expense Mark',
      profit_loss: '€ 7777.00',
    };
    // While held, the reports' answers wait: the screen's draws before an answer arrives are seen.
    let held: Promise<void> | null = null;
    let release = () => {};
    const screen = await open(async (cmd) => {
      if (held && cmd !== 'get_customers') await held;
      return answers[cmd] ?? [];
    });
    const ids = Object.keys(marks);
    const showsOnly = (id: string) => ids.filter((other) => screen.text().includes(marks[other])).join() === id;
    const openReport = async (id: string) => {
      held = new Promise((resolve) => (release = resolve));
      await screen.click(`[data-report="${id}"]`);
      // Before its answer the report shows none of the data loaded before it.
      expect(ids.filter((other) => screen.text().includes(marks[other])), `${id} before its answer`).toEqual([]);
      held = null;
      release();
      await screen.settle();
      expect(showsOnly(id), `${id} after its answer`).toBe(true);
      await screen.clickText('Back to Reports Menu');
    };
    for (const id of everyPairOnce(ids)) await openReport(id);
  }, 60000);

  it('shows profit and loss as figures and a margin', async () => {
    signIn('ADMIN');
    const screen = await open((cmd) => (cmd === 'get_report_profit_loss' ? { gross_sales: 10000, total_expenses: 12500, net_profit: -2500 } : []));
    await screen.click('[data-report="profit_loss"]');
    expect(screen.text()).toContain('€ -25.00');
    expect(screen.text()).toContain('Current Profit Margin: -25%');
  });
});
