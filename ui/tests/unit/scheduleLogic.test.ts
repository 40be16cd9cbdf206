import { describe, expect, it } from 'vitest';
import type { TimeSlot, User } from '../../shared/api/records';
import {
  boardCounts,
  boardStatusLabel,
  boardTasks,
  CUSTOM_SLOT_CHOICE,
  driverAccounts,
  listAllArgs,
  listedSlots,
  localHoursMinutes,
  mapsSearchUrl,
  mediumDate,
  NO_FILTERS,
  reschedulePrefill,
  rescheduleProblem,
  resolveSlot,
  slotLabel,
  splitByType,
  statusBadgeClass,
  statusQuestion,
  type BoardTab,
} from '../../logistics/scheduleLogic';
import { taskRow } from './scheduleFixtures';

const task = taskRow;

const slot = (id: number, start: string, end: string, order: number): TimeSlot => ({
  id,
  slot_name: order === 99 ? start : `Slot ${id}`,
  start_time: start,
  end_time: end,
  display_order: order,
  is_active: true,
});

const SLOTS = [slot(1, '09:00', '12:00', 1), slot(2, '12:00', '16:00', 2), slot(7, '14:30', '14:30', 99)];

describe('today and all logistics', () => {
  it('splits tasks into the pickup and the delivery column and drops other types', () => {
    const { pickups, deliveries } = splitByType([
      task({ id: 1, type: 'PICKUP' }),
      task({ id: 2, type: 'DELIVERY' }),
      task({ id: 3, type: 'RETURN' }),
      task({ id: 4, type: 'PICKUP' }),
    ]);
    expect(pickups.map((t) => t.id)).toEqual([1, 4]);
    expect(deliveries.map((t) => t.id)).toEqual([2]);
  });

  it.each([
    ['COMPLETED', 'green'],
    ['CANCELLED', 'red'],
    ['ASSIGNED', 'indigo'],
    ['SCHEDULED', 'amber'],
    ['IN_TRANSIT', 'amber'],
  ])('colours the %s badge %s', (status, colour) => {
    expect(statusBadgeClass(status)).toContain(colour);
  });

  it('sends empty dates as null and the selected words as they are', () => {
    expect(listAllArgs(NO_FILTERS)).toEqual({ startDate: null, endDate: null, typeFilter: 'ALL', statusFilter: 'ALL' });
    expect(listAllArgs({ startDate: '2024-03-01', endDate: '', type: 'PICKUP', status: 'ASSIGNED' })).toEqual({
      startDate: '2024-03-01',
      endDate: null,
      typeFilter: 'PICKUP',
      statusFilter: 'ASSIGNED',
    });
  });

  it('lists only accounts whose role is the driver role in the registry', () => {
    const user = (id: number, role: string) => ({ id, role }) as User;
    expect(driverAccounts([user(1, 'ADMIN'), user(2, 'DRIVER'), user(3, 'Driver')]).map((u) => u.id)).toEqual([2, 3]);
  });

  it('shows the slot with its times, or nothing for a task without one', () => {
    expect(slotLabel(task({ time_slot_name: 'Morning', time_slot_start: '09:00', time_slot_end: '12:00' }))).toBe('Morning (09:00 - 12:00)');
    expect(slotLabel(task({}))).toBeNull();
  });

  it('reads a business date as its own local day, and completion times as local hours', () => {
    expect(mediumDate('2024-03-10', 'en-US')).toBe('Mar 10, 2024');
    expect(mediumDate('not a date')).toBe('not a date');
    const local = new Date(2024, 2, 10, 7, 5);
    expect(localHoursMinutes(local.toISOString())).toBe('07:05');
    expect(localHoursMinutes('garbage')).toBe('');
  });

  it('asks with the status word in lower case', () => {
    expect(statusQuestion('COMPLETED')).toBe('Are you sure you want to mark this task as completed?');
  });
});

describe('the reschedule dialog', () => {
  it('offers every slot but the custom ones', () => {
    expect(listedSlots(SLOTS).map((s) => s.id)).toEqual([1, 2]);
  });

  it.each([
    ['a listed slot', 2, { slotChoice: '2', customTime: '12:00' }],
    ['no slot', null, { slotChoice: '', customTime: '12:00' }],
    ['a custom slot, with its time', 7, { slotChoice: CUSTOM_SLOT_CHOICE, customTime: '14:30' }],
  ])('prefills %s', (_, slotId, expected) => {
    const values = reschedulePrefill(task({ time_slot_id: slotId, address: 'Villa 4', notes: 'Gate code 12' }), SLOTS);
    expect(values).toEqual({ date: '2024-03-10', address: 'Villa 4', notes: 'Gate code 12', ...expected });
  });

  it.each([
    ['a listed slot', { slotChoice: '1', customTime: '12:00' }, { slotId: 1 }],
    ['no slot', { slotChoice: '', customTime: '12:00' }, { slotId: null }],
    ['a custom time a slot already has', { slotChoice: CUSTOM_SLOT_CHOICE, customTime: '14:30' }, { slotId: 7 }],
    ['a new custom time', { slotChoice: CUSTOM_SLOT_CHOICE, customTime: '18:15' }, { createAt: '18:15' }],
  ])('resolves %s', (_, values, expected) => {
    expect(resolveSlot(values, SLOTS)).toEqual(expected);
  });

  it('refuses a missing date or a custom choice without a time', () => {
    const values = { date: '2024-03-11', slotChoice: CUSTOM_SLOT_CHOICE, customTime: '', address: '', notes: '' };
    expect(rescheduleProblem({ ...values, date: '' })).toBe('Please select a date.');
    expect(rescheduleProblem(values)).toBe('Please select a custom time.');
    expect(rescheduleProblem({ ...values, slotChoice: '' })).toBeNull();
  });
});

describe('the driver board', () => {
  const tasks = [
    task({ id: 1, type: 'PICKUP', status: 'SCHEDULED', order_number: 'ORD-000010', customer_name: 'Maya Rao' }),
    task({ id: 2, type: 'DELIVERY', status: 'COMPLETED', customer_mobile: '0559998888' }),
    task({ id: 3, type: 'DELIVERY', status: 'CANCELLED', customer_name: 'Omar Haddad' }),
    task({ id: 4, type: 'DELIVERY', status: 'ASSIGNED' }),
  ];

  it('counts each tab over the whole list, a cancelled task under its type', () => {
    expect(boardCounts(tasks)).toEqual({ ALL: 4, PICKUP: 1, DELIVERY: 2, COMPLETED: 1 });
  });

  it.each<[string, BoardTab, number[]]>([
    ['', 'ALL', [1, 2, 3, 4]],
    ['', 'DELIVERY', [3, 4]],
    ['', 'COMPLETED', [2]],
    ['ord-000010', 'ALL', [1]],
    ['omar', 'ALL', [3]],
    ['9998', 'ALL', [2]],
    ['maya', 'DELIVERY', [4]],
  ])('search %j in tab %s shows %j', (search, tab, ids) => {
    expect(boardTasks(tasks, search, tab).map((t) => t.id)).toEqual(ids);
  });

  it.each([
    ['COMPLETED', 'Completed'],
    ['IN_TRANSIT', 'In Transit'],
    ['ASSIGNED', 'Scheduled'],
    ['CANCELLED', 'Scheduled'],
  ])('labels %s as %s', (status, label) => {
    expect(boardStatusLabel(status)).toBe(label);
  });

  it('searches the map for the encoded address', () => {
    expect(mapsSearchUrl('Villa 4, Al Barsha & Co', 'https://maps.example')).toBe(
      'https://maps.example/maps/search/?api=1&query=Villa%204%2C%20Al%20Barsha%20%26%20Co',
    );
  });
});
