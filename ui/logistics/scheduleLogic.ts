import type { CommandArgs } from '../shared/api/commands';
import type { PickupDeliveryRow, TimeSlot, User } from '../shared/api/records';
import { roleNamed } from '../shared/helpers/roles';

/** A slot with this display order was made on the fly for one chosen time; the pickers hide it. */
export const CUSTOM_SLOT_ORDER = 99;
export const DEFAULT_CUSTOM_TIME = '12:00';

/** The slot select's value for "-- Custom Time... --"; "" is "-- No Time Slot --", else a slot id. */
export const CUSTOM_SLOT_CHOICE = 'CUSTOM';

export const TASK_STATUSES = ['SCHEDULED', 'ASSIGNED', 'COMPLETED', 'CANCELLED'] as const;

/** Open tasks offer assign, reschedule, complete and cancel; finished ones none of them. */
export function isOpenTask(task: Pick<PickupDeliveryRow, 'status'>): boolean {
  return task.status !== 'COMPLETED' && task.status !== 'CANCELLED';
}

const STATUS_BADGE: Record<string, string> = {
  COMPLETED: 'bg-green-100 text-green-800',
  CANCELLED: 'bg-red-100 text-red-800',
  ASSIGNED: 'bg-indigo-100 text-indigo-800',
};

/** The colour classes of a status badge on today's tasks and all logistics (amber for any other word). */
export function statusBadgeClass(status: string): string {
  return STATUS_BADGE[status] ?? 'bg-amber-100 text-amber-800';
}

/** Today's tasks split into the pickup and the delivery column; other types show in neither. */
export function splitByType(tasks: readonly PickupDeliveryRow[]): { pickups: PickupDeliveryRow[]; deliveries: PickupDeliveryRow[] } {
  return {
    pickups: tasks.filter((t) => t.type === 'PICKUP'),
    deliveries: tasks.filter((t) => t.type === 'DELIVERY'),
  };
}

/** "Morning (09:00 - 12:00)", or null for a task without a slot. */
export function slotLabel(task: Pick<PickupDeliveryRow, 'time_slot_name' | 'time_slot_start' | 'time_slot_end'>): string | null {
  if (!task.time_slot_name) return null;
  return `${task.time_slot_name} (${task.time_slot_start ?? ''} - ${task.time_slot_end ?? ''})`;
}

/** A UTC timestamp as local "HH:MM", or "" when it cannot be read. */
export function localHoursMinutes(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/**
 * A stored "YYYY-MM-DD" business date as a medium-style date of `locale`. It
 * is read as that local calendar day: parsing it as a UTC midnight would show
 * the day before west of Greenwich.
 */
export function mediumDate(date: string, locale?: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return date;
  const day = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return day.toLocaleDateString(locale, { dateStyle: 'medium' });
}

/** The confirmation asked before a task is completed or cancelled. */
export function statusQuestion(status: string): string {
  return `Are you sure you want to mark this task as ${status.toLowerCase()}?`;
}

// ---- all logistics ----

export interface ScheduleFilters {
  startDate: string;
  endDate: string;
  type: string;
  status: string;
}

export const NO_FILTERS: ScheduleFilters = { startDate: '', endDate: '', type: 'ALL', status: 'ALL' };

/** The list call's arguments: an empty date is sent as null, so no date condition applies. */
export function listAllArgs(filters: ScheduleFilters): CommandArgs<'list_all_pickup_delivery'> {
  return {
    startDate: filters.startDate || null,
    endDate: filters.endDate || null,
    typeFilter: filters.type,
    statusFilter: filters.status,
  };
}

/** The driver accounts of the registry: those whose role is the driver's (roleNamed). */
export function driverAccounts(users: readonly User[]): User[] {
  return users.filter((u) => roleNamed(u.role) === 'DRIVER');
}

/** The round badge's letters: the first two letters of the name. */
export function nameInitials(name: string): string {
  return name.trim().slice(0, 2).toUpperCase();
}

// ---- the reschedule dialog ----

/** The slots the "Time Slot" select offers: custom ones are left out. */
export function listedSlots(slots: readonly TimeSlot[]): TimeSlot[] {
  return slots.filter((s) => s.display_order < CUSTOM_SLOT_ORDER);
}

export interface RescheduleValues {
  date: string;
  /** "" (no slot), a slot id, or CUSTOM_SLOT_CHOICE. */
  slotChoice: string;
  customTime: string;
  address: string;
  notes: string;
}

/** The dialog's first values: a task on a custom slot reopens on the custom choice with its time. */
export function reschedulePrefill(task: PickupDeliveryRow, slots: readonly TimeSlot[]): RescheduleValues {
  const custom = slots.find((s) => s.id === task.time_slot_id && s.display_order === CUSTOM_SLOT_ORDER);
  return {
    date: task.scheduled_date,
    slotChoice: custom ? CUSTOM_SLOT_CHOICE : task.time_slot_id === null ? '' : String(task.time_slot_id),
    customTime: custom?.start_time || DEFAULT_CUSTOM_TIME,
    address: task.address ?? '',
    notes: task.notes ?? '',
  };
}

/** What the chosen slot becomes: an existing slot (or none), or a custom slot still to be made. */
export type SlotResolution = { slotId: number | null } | { createAt: string };

/**
 * Resolves the slot choice. A custom time reuses the first loaded slot that
 * starts and ends at it, so choosing the same time twice makes one slot.
 */
export function resolveSlot(values: Pick<RescheduleValues, 'slotChoice' | 'customTime'>, slots: readonly TimeSlot[]): SlotResolution {
  if (values.slotChoice === CUSTOM_SLOT_CHOICE) {
    const existing = slots.find((s) => s.start_time === values.customTime && s.end_time === values.customTime);
    return existing ? { slotId: existing.id } : { createAt: values.customTime };
  }
  return { slotId: values.slotChoice === '' ? null : Number(values.slotChoice) };
}

/** The refusal of the dialog's values ("Please select a date."), or null when they can be sent. */
export function rescheduleProblem(values: RescheduleValues): string | null {
  if (!values.date) return 'Please select a date.';
  if (values.slotChoice === CUSTOM_SLOT_CHOICE && !values.customTime) return 'Please select a custom time.';
  return null;
}

/** Trimmed text, or null when nothing is left. */
export function trimmedOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

// ---- the driver board ----

export type BoardTab = 'ALL' | 'PICKUP' | 'DELIVERY' | 'COMPLETED';

export const BOARD_TABS: readonly { id: BoardTab; label: string }[] = [
  { id: 'ALL', label: 'All' },
  { id: 'PICKUP', label: 'Pickups' },
  { id: 'DELIVERY', label: 'Deliveries' },
  { id: 'COMPLETED', label: 'Completed' },
];

function inTab(task: PickupDeliveryRow, tab: BoardTab): boolean {
  switch (tab) {
    case 'ALL':
      return true;
    case 'COMPLETED':
      return task.status === 'COMPLETED';
    default:
      return task.type === tab && task.status !== 'COMPLETED';
  }
}

/** Each tab's count over the whole loaded list, whatever the search. */
export function boardCounts(tasks: readonly PickupDeliveryRow[]): Record<BoardTab, number> {
  const counts: Record<BoardTab, number> = { ALL: 0, PICKUP: 0, DELIVERY: 0, COMPLETED: 0 };
  for (const task of tasks) {
    for (const { id } of BOARD_TABS) if (inTab(task, id)) counts[id] += 1;
  }
  return counts;
}

/**
 * The board's cards: the search is found, ignoring case, in the order number
 * or the customer name, or as typed in the mobile; the task is in the tab.
 */
export function boardTasks(tasks: readonly PickupDeliveryRow[], search: string, tab: BoardTab): PickupDeliveryRow[] {
  const needle = search.toLowerCase();
  return tasks.filter(
    (t) =>
      inTab(t, tab) &&
      (t.order_number.toLowerCase().includes(needle) || t.customer_name.toLowerCase().includes(needle) || t.customer_mobile.includes(search)),
  );
}

/** The board's status word: only completed and in-transit tasks differ from "Scheduled". */
export function boardStatusLabel(status: string): string {
  if (status === 'COMPLETED') return 'Completed';
  if (status === 'IN_TRANSIT') return 'In Transit';
  return 'Scheduled';
}

/** The map service the GPS button searches. */
export const MAPS_BASE_URL = 'https://www.google.com';

/** The map search of an address. */
export function mapsSearchUrl(address: string, base: string = MAPS_BASE_URL): string {
  return `${base}/maps/search/?api=1&query=${encodeURIComponent(address)}`;
}
