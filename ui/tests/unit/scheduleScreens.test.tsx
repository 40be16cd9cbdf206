import { describe, expect, it, vi } from 'vitest';
import type { PickupDeliveryRow } from '../../shared/api/records';
import { AllSchedules } from '../../logistics/AllSchedules';
import { RescheduleDialog } from '../../logistics/RescheduleDialog';
import { TodaySchedule } from '../../logistics/TodaySchedule';
import { taskRow } from './scheduleFixtures';
import { mount } from './screenHarness';


const task = (id: number, orderNumber: string, type = 'DELIVERY') => taskRow({ id, order_id: id, order_number: orderNumber, type });

describe('all logistics', () => {
  it('sends the filters under both keys and shows only the answer to the latest request', async () => {
    const pending: ((page: { rows: PickupDeliveryRow[]; total: number }) => void)[] = [];
    const screen = await mount(<AllSchedules />, (cmd) => {
      if (cmd === 'list_all_pickup_delivery_page') {
        if (pending.length === 0) {
          pending.push(() => {});
          return { rows: [task(1, 'ORD-FIRST')], total: 1 };
        }
        return new Promise((resolve) => pending.push(resolve));
      }
      if (cmd === 'list_users') throw 'Access Denied';
      return [];
    });
    expect(screen.text()).toContain('ORD-FIRST');
    expect(screen.calls('list_all_pickup_delivery_page')[0]).toMatchObject({
      startDate: null,
      start_date: null,
      endDate: null,
      typeFilter: 'ALL',
      limit: 200,
      offset: 0,
    });

    await screen.type('[name="typeFilter"]', 'PICKUP');
    await screen.type('[name="statusFilter"]', 'COMPLETED');
    expect(screen.calls('list_all_pickup_delivery_page')[2]).toMatchObject({
      typeFilter: 'PICKUP',
      type_filter: 'PICKUP',
      statusFilter: 'COMPLETED',
      status_filter: 'COMPLETED',
      endDate: null,
    });
    pending[2]({ rows: [task(3, 'ORD-NEWEST')], total: 1 });
    await screen.settle();
    pending[1]({ rows: [task(2, 'ORD-STALE')], total: 1 });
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
    let screen = await mount(<TodaySchedule />, (cmd) => {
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

describe('the reschedule dialog', () => {
  const slots = [
    { id: 1, slot_name: 'Morning', start_time: '09:00', end_time: '12:00', display_order: 1, is_active: true },
    { id: 7, slot_name: '14:30', start_time: '14:30', end_time: '14:30', display_order: 99, is_active: true },
  ];

  it.each([
    ['reuses the slot that has the custom time', '14:30', 0, 7],
    ['makes a custom slot for a new time and uses its id', '18:15', 1, 42],
  ])('%s', async (_, time, created, slotId) => {
    const onDone = vi.fn();
    const screen = await mount(
      <RescheduleDialog task={taskRow({ id: 5, address: 'Villa 4' })} slots={slots} userId={3} onDone={onDone} onClose={() => {}} />,
      (cmd) => (cmd === 'create_time_slot' ? 42 : null),
    );
    expect([...screen.container.querySelectorAll('option')].map((o) => o.textContent)).toEqual([
      '-- No Time Slot --',
      'Morning (09:00 - 12:00)',
      '-- Custom Time... --',
    ]);
    await screen.type('[name="timeSlot"]', 'CUSTOM');
    await screen.type('[name="customTime"]', time);
    await screen.type('[name="notes"]', '   ');
    await screen.clickText('Confirm Reschedule');
    expect(screen.calls('create_time_slot')).toHaveLength(created);
    if (created) expect(screen.calls('create_time_slot')[0]).toMatchObject({ slotName: time, startTime: time, endTime: time, displayOrder: 99 });
    expect(screen.calls('reschedule_pickup_delivery')).toEqual([
      expect.objectContaining({ id: 5, scheduledDate: '2024-03-10', new_date: '2024-03-10', timeSlotId: slotId, new_slot_id: slotId, address: 'Villa 4', notes: null, userId: 3 }),
    ]);
    expect(onDone).toHaveBeenCalledOnce();
  });

  it('alerts a failure and stays open with its entries', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const onDone = vi.fn();
    const screen = await mount(<RescheduleDialog task={taskRow()} slots={slots} userId={1} onDone={onDone} onClose={() => {}} />, () => {
      throw 'FOREIGN KEY constraint failed';
    });
    await screen.type('[name="address"]', 'Tower 2');
    await screen.clickText('Confirm Reschedule');
    expect(alert).toHaveBeenCalledWith('Error rescheduling: FOREIGN KEY constraint failed');
    expect(onDone).not.toHaveBeenCalled();
    expect(screen.container.querySelector<HTMLTextAreaElement>('[name="address"]')!.value).toBe('Tower 2');
    alert.mockRestore();
  });
});
