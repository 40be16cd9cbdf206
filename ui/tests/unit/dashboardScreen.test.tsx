import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DashboardScreen } from '../../dashboard/DashboardScreen';
import type { DashboardKpis } from '../../shared/api/records';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { useCompanyStore } from '../../shared/stores/useCompanyStore';
import { useNavigationStore } from '../../shared/stores/useNavigationStore';
import { BACKUP_NOTICES } from './backupNoticeFixtures';
import { mount } from './screenHarness';

const item = (n: string, detail: string) => ({ id: 1, order_number: n, customer_name: 'Amal', detail, status: 'READY', date: '2026-03-04' });

const KPIS: DashboardKpis = {
  period: 'today',
  today_sales: 123456,
  today_collections: 500,
  today_orders: 4,
  active_orders: 3,
  ready_orders: 1,
  pending_deliveries: 2,
  total_outstanding: 1250,
  sales_7_days: [],
  recent_orders: [],
  period_sales_trend_pct: -12.34,
  period_collections_trend_pct: 0,
  total_outstanding_customers: 5,
  operations: {
    waiting_processing_count: 12,
    waiting_processing_items: [item('ORD-1', '3 items')],
    ready_pickup_count: 1,
    ready_pickup_items: [item('ORD-2', '₹ 12.50')],
    overdue_count: 0,
    overdue_items: [],
    today_pickups_count: 0,
    today_pickups_items: [],
    today_deliveries_count: 0,
    today_deliveries_items: [],
  },
  status_distribution: [
    { status: 'RECEIVED', label: 'Received', count: 1, percentage: 33.3, color: '#3B82F6' },
    { status: 'READY', label: 'Ready for Pickup', count: 2, percentage: 66.7, color: '#0D9488' },
  ],
  trend_points: [{ label: 'Wed 04', date: '2026-03-04', sales_cents: 123456, collections_cents: 500, orders_count: 4 }],
  recent_orders_extended: [
    {
      order_id: 9,
      order_number: 'ORD-9',
      customer_name: 'Amal',
      amount: 700,
      status: 'COMPLETED',
      payment_status: 'PARTIALLY_PAID',
      date: '2026-03-04',
      expected_delivery_date: null,
    },
  ],
};

let screen: Awaited<ReturnType<typeof mount>>;
let answer: (args: Record<string, unknown>) => unknown;

beforeEach(async () => {
  useCompanyStore.setState({ currencySymbol: '₹', name: '' });
  answer = () => KPIS;
  screen = await mount(<DashboardScreen />, (cmd, args) => (cmd === 'get_dashboard_kpis' ? answer(args) : null));
});

afterEach(() => {
  screen.unmount();
  useCompanyStore.setState({ currencySymbol: 'AED', name: '' });
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useNavigationStore.setState({ activeScreen: 'dashboard', settingsTab: null });
});

describe('DashboardScreen', () => {
  it('shows the figures in the shop currency with their trends, queues and newest orders', () => {
    expect(screen.calls('get_dashboard_kpis')).toEqual([{ period: 'today' }]);
    const values = [...screen.container.querySelectorAll('[data-testid="card-value"]')].map((e) => e.textContent);
    expect(values).toEqual(['₹ 1234.56', '₹ 5.00', '₹ 12.50', '3', '1', '2']);
    expect(screen.text()).toContain('↓ -12.3% vs prev');
    expect(screen.text()).toContain('↑ +0.0% vs prev');
    expect(screen.text()).toContain('5 Customers');
    expect(screen.container.querySelector('[data-queue="waiting_processing"] [data-testid="queue-count"]')?.textContent).toBe('12');
    expect(screen.text()).toContain('No overdue orders');
    const recent = screen.container.querySelector('[data-order="ORD-9"]')!;
    expect(recent.textContent).toContain('N/A');
    expect(recent.textContent).toContain('₹ 7.00');
    expect(recent.querySelector('.bg-amber-100')?.textContent).toBe('PARTIALLY_PAID');
    expect(recent.querySelector('.bg-emerald-100')?.textContent).toBe('COMPLETED');
    expect(screen.container.querySelector('[data-testid="donut-total"]')?.textContent).toBe('3');
    expect(screen.text()).toContain('(66.7%)');
    expect(screen.container.querySelector('[data-testid="greeting"]')?.textContent).toMatch(/, My Laundry$/);
  });

  it('loads again for another period, and keeps the figures when a load fails', async () => {
    await screen.click('[data-period="this_month"]');
    expect(screen.calls('get_dashboard_kpis')).toEqual([{ period: 'today' }, { period: 'this_month' }]);
    answer = () => {
      throw 'database is locked';
    };
    await screen.click('[data-testid="dashboard-refresh"]');
    expect(screen.container.querySelector('[role="alert"]')?.textContent).toContain('database is locked');
    expect(screen.text()).toContain('₹ 1234.56');
  });

  it('keeps the newest period’s figures when an older answer arrives late', async () => {
    const pending: Record<string, (kpis: DashboardKpis) => void> = {};
    answer = (args) => new Promise((resolve) => (pending[String(args.period)] = resolve));
    await screen.click('[data-period="this_week"]');
    await screen.click('[data-period="this_month"]');
    pending.this_month({ ...KPIS, today_sales: 200 });
    await screen.settle();
    pending.this_week({ ...KPIS, today_sales: 100 });
    await screen.settle();
    expect(screen.container.querySelector('[data-testid="card-value"]')?.textContent).toBe('₹ 2.00');
  });

  it.each([
    ['ADMIN', true],
    ['CASHIER', false],
  ])('tells an administrator of the backups that were not made (%s)', async (role, shown) => {
    screen.unmount();
    useAuthStore.setState({ user: { id: 1, username: 'u', role, name: 'U', phone: null }, isAuthenticated: true });
    screen = await mount(<DashboardScreen />, (cmd) => (cmd === 'get_backup_notices' ? BACKUP_NOTICES : cmd === 'get_dashboard_kpis' ? KPIS : null));
    expect(screen.calls('get_backup_notices')).toHaveLength(shown ? 1 : 0);
    const notices = [...screen.container.querySelectorAll('[data-notice]')].map((n) => n.getAttribute('data-notice'));
    expect(notices).toEqual(shown ? ['refused', 'failed', 'copy_not_made'] : []);
    if (!shown) return;
    const text = screen.text();
    for (const notice of BACKUP_NOTICES) expect(text).toContain(notice.text);
    expect(text).toContain('Backup refused');
    expect(text).toContain('Mend what the message names, then click "Create Backup Now".');
    await screen.click('[data-testid="dashboard-refresh"]');
    expect(screen.calls('get_backup_notices')).toHaveLength(2);
    await screen.click('[data-testid="open-backup-settings"]');
    expect(useNavigationStore.getState()).toMatchObject({ activeScreen: 'settings', settingsTab: 'backup' });
  });

  it('reads the notices again each minute while it is shown, as the scheduler passes', async () => {
    screen.unmount();
    vi.useFakeTimers();
    try {
      useAuthStore.setState({ user: { id: 1, username: 'u', role: 'ADMIN', name: 'U', phone: null }, isAuthenticated: true });
      let notices: typeof BACKUP_NOTICES = [];
      screen = await mount(<DashboardScreen />, (cmd) => (cmd === 'get_backup_notices' ? notices : cmd === 'get_dashboard_kpis' ? KPIS : null));
      expect(screen.container.querySelector('[data-testid="backup-notices"]')).toBeNull();
      notices = BACKUP_NOTICES.slice(1, 2);
      await act(async () => vi.advanceTimersByTime(60_000));
      expect(screen.calls('get_backup_notices')).toHaveLength(2);
      expect(screen.container.querySelector('[data-notice="failed"]')).not.toBeNull();
      screen.unmount();
      await act(async () => vi.advanceTimersByTime(120_000));
      expect(screen.calls('get_backup_notices')).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
