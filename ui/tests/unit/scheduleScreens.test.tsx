import { afterEach, describe, expect, it } from 'vitest';
import type { PickupDeliveryRow } from '../../shared/api/records';
import { AllSchedules } from '../../logistics/AllSchedules';
import { TodaySchedule } from '../../logistics/TodaySchedule';
import { taskRow } from './scheduleFixtures';
import { mount } from './screenHarness';

type Mounted = Awaited<ReturnType<typeof mount>>;
let screen: Mounted | null = null;
afterEach(() => {
  screen?.unmount();
  screen = null;
});

const task = (id: number, orderNumber: string, type = 'DELIVERY') => taskRow({ id, order_id: id, order_number: orderNumber, type });

describe('all logistics', () => {
  it('sends the filters under both keys and shows only the answer to the latest request', async () => {
    const pending: ((rows: PickupDeliveryRow[]) => void)[] = [];
    screen = await mount(<AllSchedules />, (cmd) => {
      if (cmd === 'list_all_pickup_delivery') {
        if (pending.length === 0) {
          pending.push(() => {});
          return [task(1, 'ORD-FIRST')];
        }
        return new Promise((resolve) => pending.push(resolve));
      }
      if (cmd === 'list_users') throw 'Access Denied';
      return [];
    });
    expect(screen.text()).toContain('ORD-FIRST');
    expect(screen.calls('list_all_pickup_delivery')[0]).toMatchObject({ startDate: null, start_date: null, endDate: null, typeFilter: 'ALL' });

    await screen.type('[name="typeFilter"]', 'PICKUP');
    await screen.type('[name="statusFilter"]', 'COMPLETED');
    expect(screen.calls('list_all_pickup_delivery')[2]).toMatchObject({
      typeFilter: 'PICKUP',
      type_filter: 'PICKUP',
      statusFilter: 'COMPLETED',
      status_filter: 'COMPLETED',
      endDate: null,
    });
    pending[2]([task(3, 'ORD-NEWEST')]);
    await screen.settle();
    pending[1]([task(2, 'ORD-STALE')]);
    await screen.settle();
    expect(screen.text()).toContain('ORD-NEWEST');
    expect(screen.text()).not.toContain('ORD-STALE');

    // A driver list that cannot be read (not an administrator) is an empty registry, not an error.
    await screen.click('[data-tab="drivers"]');
    expect(screen.text()).toContain('No drivers registered yet');
    expect(screen.container.querySelector('[role="alert"]')).toBeNull();
  });
});

describe("today's tasks", () => {
  it('shows a failed reload in the banner and keeps the columns it had', async () => {
    let fail = false;
    screen = await mount(<TodaySchedule />, (cmd) => {
      if (cmd !== 'list_today_pickup_delivery') return [];
      if (fail) throw 'database is locked';
      return [task(1, 'ORD-A', 'PICKUP'), task(2, 'ORD-B'), task(3, 'ORD-C', 'RETURN')];
    });
    expect(screen.text()).toContain('Garment Pickups (1)');
    expect(screen.text()).toContain('Order Deliveries (1)');
    expect(screen.text()).not.toContain('ORD-C');
    fail = true;
    await screen.clickText('Refresh');
    expect(screen.container.querySelector('[role="alert"]')?.textContent).toBe('database is locked');
    expect(screen.text()).toContain('ORD-A');
  });
});
