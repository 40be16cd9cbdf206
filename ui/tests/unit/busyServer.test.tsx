import { act, type ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ExpensesScreen } from '../../expenses/ExpensesScreen';
import { OrderDetails } from '../../orders/OrderDetails';
import { ReportsScreen } from '../../reports/ReportsScreen';
import { BUSY_TRIES_AGAIN } from '../../shared/api/callCommand';
import { exportCsv } from '../../shared/helpers/exportCsv';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { useCompanyStore } from '../../shared/stores/useCompanyStore';
import { orderDetail } from './orderFixtures';
import { taskRow } from './scheduleFixtures';
import { mount } from './screenHarness';

vi.mock('../../shared/helpers/exportCsv', () => ({ exportCsv: vi.fn(), exportListCsv: vi.fn(), programWritesExports: vi.fn(() => false) }));

// A client terminal's screens whose list the server terminal is too busy to
// send (503 with Retry-After): each waits as it asks and tries again, and
// once the server stays busy says so, never drawing an empty list.

const BUSY_TEXT = 'The server is busy sending other large answers; try again in a moment';
const RETRY_AFTER_S = 2;

const TASK = taskRow({ id: 11, order_id: 7 });
const EXPENSE = { id: 4, expense_date: '2026-03-04', category_id: 2, category_name: 'Fuel', description: 'Van diesel', amount: 2500, is_void: 0 };
const OUTSTANDING = { customer_id: 1, name: 'Outstanding Mark', mobile: '1', unpaid_orders_count: 1, total_amount: 100, total_paid: 0, outstanding_balance: 100 };
const SALES = { id: 1, order_number: 'ORD-1', customer_name: 'Amal', order_date: '2024-02-09', subtotal: 100, surcharge_amount: 0, discount_amount: 0, tax_amount: 0, delivery_charge: 0, grand_total: 100, status: 'RECEIVED', payment_status: 'UNPAID' };

const ANSWERS: Record<string, unknown> = {
  get_order_details: orderDetail(),
  list_all_pickup_delivery: [TASK],
  get_expense_categories: [{ id: 2, name: 'Fuel', is_active: 1 }],
  list_expenses: [EXPENSE],
  get_report_outstanding: [OUTSTANDING],
  get_report_sales_page: { rows: [SALES], total: 1, subtotal: 100, surcharge_amount: 0, discount_amount: 0, tax_amount: 0, delivery_charge: 0, grand_total: 100 },
  get_report_sales: [SALES],
};

type Screen = Awaited<ReturnType<typeof mount>>;

interface BusyCase {
  name: string;
  element: () => ReactElement;
  /** The call the server is busy for. */
  busy: string;
  /** What the person does once the screen has opened, if anything. */
  then?: (screen: Screen) => Promise<void>;
  /** True once the list's rows were taken: drawn, or handed to the export. */
  whole: (screen: Screen) => boolean;
  /** True once the screen says the server is busy, and draws no empty list. */
  toldBusy: (screen: Screen) => boolean;
}

const alerted = () => vi.mocked(window.alert).mock.calls.map(([text]) => String(text));

const CASES: BusyCase[] = [
  {
    name: 'the order drawer’s tasks',
    element: () => <OrderDetails orderId={7} onClose={() => {}} onOrderUpdated={() => {}} />,
    busy: 'list_all_pickup_delivery',
    whole: (s) => s.container.ownerDocument.querySelectorAll('[data-testid="order-task"]').length === 1,
    toldBusy: (s) => {
      const page = s.container.ownerDocument.body.textContent ?? '';
      return page.includes(BUSY_TEXT) && !page.includes('No logistics tasks scheduled') && s.container.ownerDocument.querySelector('[role="alert"]') !== null;
    },
  },
  {
    name: 'the expenses',
    element: () => <ExpensesScreen />,
    busy: 'list_expenses',
    whole: (s) => s.text().includes('Van diesel'),
    toldBusy: (s) => s.text().includes(BUSY_TEXT) && !s.text().includes('No expense records found'),
  },
  {
    name: 'a whole report',
    element: () => <ReportsScreen />,
    busy: 'get_report_outstanding',
    then: (s) => s.click('[data-report="outstanding"]'),
    whole: (s) => s.text().includes('Outstanding Mark'),
    toldBusy: (s) => s.text().includes(BUSY_TEXT),
  },
  {
    name: 'a report’s export',
    element: () => <ReportsScreen />,
    busy: 'get_report_sales',
    then: async (s) => {
      await s.click('[data-report="sales"]');
      await s.settle();
      await s.click('[data-testid="export-csv"]');
    },
    whole: () => vi.mocked(exportCsv).mock.calls.at(-1)?.[2]?.length === 1,
    toldBusy: () => alerted().some((text) => text.includes(BUSY_TEXT)) && vi.mocked(exportCsv).mock.calls.length === 0,
  },
];

/** The server terminal: `busy` is answered 503 `busyTimes` times, then as any call. */
function serverTerminal(busy: string, busyTimes: number) {
  let left = busyTimes;
  return vi.fn(async (_url: string, init: RequestInit) => {
    const { cmd } = JSON.parse(String(init.body)) as { cmd: string };
    if (cmd === busy && left > 0) {
      left--;
      return new Response(BUSY_TEXT, { status: 503, headers: { 'Retry-After': String(RETRY_AFTER_S) } });
    }
    return new Response(JSON.stringify(ANSWERS[cmd] ?? []), { status: 200 });
  });
}

const busyCalls = (fetch: ReturnType<typeof serverTerminal>, busy: string) =>
  fetch.mock.calls.filter(([, init]) => (JSON.parse(String(init.body)) as { cmd: string }).cmd === busy).length;

/** Lets the screen's waits for Retry-After run out, `seconds` at a time. */
const wait = (seconds: number) => act(async () => void (await vi.advanceTimersByTimeAsync(seconds * 1000)));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(new Date(2024, 1, 10, 9, 0));
  vi.spyOn(window, 'alert').mockImplementation(() => {});
  vi.mocked(exportCsv).mockClear();
  localStorage.setItem('local_network_mode', 'CLIENT');
  localStorage.setItem('local_server_ip', '10.1.2.3');
  useAuthStore.setState({ user: { id: 1, username: 'u', role: 'ADMIN', name: 'U', phone: null }, isAuthenticated: true });
  useCompanyStore.setState({ isLoaded: true, currencySymbol: 'AED' });
});

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe.each(CASES)('$name, when the server is busy', (c) => {
  it('waits as Retry-After asks and shows the list once it is answered', async () => {
    const fetch = serverTerminal(c.busy, 2);
    vi.stubGlobal('fetch', fetch);
    const screen = await mount(c.element(), () => []);
    await c.then?.(screen);
    expect(busyCalls(fetch, c.busy)).toBe(1);
    await wait(RETRY_AFTER_S - 1);
    expect(busyCalls(fetch, c.busy)).toBe(1);
    await wait(2 * RETRY_AFTER_S);
    expect(busyCalls(fetch, c.busy)).toBe(3);
    expect(c.whole(screen)).toBe(true);
    expect(c.toldBusy(screen)).toBe(false);
  });

  it('says so once it stays busy, never as an empty list', async () => {
    const fetch = serverTerminal(c.busy, Infinity);
    vi.stubGlobal('fetch', fetch);
    const screen = await mount(c.element(), () => []);
    await c.then?.(screen);
    await wait((BUSY_TRIES_AGAIN + 1) * RETRY_AFTER_S);
    expect(busyCalls(fetch, c.busy)).toBe(BUSY_TRIES_AGAIN + 1);
    expect(c.toldBusy(screen)).toBe(true);
    expect(c.whole(screen)).toBe(false);
  });
});
