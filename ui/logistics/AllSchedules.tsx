import { useCallback, useState } from 'react';
import { UserPlus } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { Driver, PickupDeliveryPage, TimeSlot, User } from '../shared/api/records';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { ErrorBanner, Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { DriverFormDialog } from './DriverFormDialog';
import { DriverPasswordDialog } from './DriverPasswordDialog';
import { DriversRegistry } from './DriversRegistry';
import { driverAccounts, listAllArgs, NO_FILTERS, TASK_STATUSES, type ScheduleFilters } from './scheduleLogic';
import { TaskTable } from './TaskTable';
import { RefreshButton, ScheduleHeader } from './ScheduleHeader';
import { useLatestLoad } from '../shared/helpers/useLatestLoad';
import { usePagedList } from '../shared/helpers/usePagedList';
import { useTaskActions } from './useTaskActions';

type Tab = 'tasks' | 'drivers';
type DriverDialog = { kind: 'form'; driver: User | null } | { kind: 'password'; driver: User } | null;

const TYPE_OPTIONS = [
  { value: 'ALL', label: 'All Types' },
  { value: 'PICKUP', label: 'Pickups Only' },
  { value: 'DELIVERY', label: 'Deliveries Only' },
];

const titleCase = (word: string) => word.charAt(0) + word.slice(1).toLowerCase();

/** The driver accounts, or none when the list cannot be read (a client terminal signed in below administrator): no error is shown. */
async function loadDriverAccounts(): Promise<User[]> {
  try {
    return driverAccounts(await callCommand('list_users'));
  } catch {
    return [];
  }
}

const EMPTY = { drivers: [] as Driver[], slots: [] as TimeSlot[], accounts: [] as User[] };
const NO_TASKS: PickupDeliveryPage = { rows: [], total: 0 };

async function fetchSupport() {
  const [drivers, slots, accounts] = await Promise.all([callCommand('get_drivers'), callCommand('get_time_slots'), loadDriverAccounts()]);
  return { drivers, slots, accounts };
}

/**
 * All logistics: every task under date, type and status filters, fetched a
 * page at a time as the list scrolls, and the registry of driver accounts.
 */
export function AllSchedules() {
  const t = useLanguageStore((s) => s.t);
  const narrow = useIsMobile();
  const [filters, setFilters] = useState<ScheduleFilters>(NO_FILTERS);
  const [tab, setTab] = useState<Tab>('tasks');
  const [driverDialog, setDriverDialog] = useState<DriverDialog>(null);
  const fetchTasks = useCallback(
    (limit: number, offset: number) => callCommand('list_all_pickup_delivery_page', { ...listAllArgs(filters), limit, offset }),
    [filters],
  );
  const tasks = usePagedList(fetchTasks, NO_TASKS, errorText);
  const support = useLatestLoad(fetchSupport, EMPTY, errorText);
  const { drivers, slots, accounts } = support.data;
  const loading = tasks.loading || support.loading;
  const error = tasks.error ?? support.error;
  const { load: loadTasks } = tasks;
  const { load: loadSupport } = support;
  const load = useCallback(() => {
    loadTasks();
    loadSupport();
  }, [loadTasks, loadSupport]);

  const actions = useTaskActions(drivers, slots, load);
  const setFilter = (patch: Partial<ScheduleFilters>) => setFilters((f) => ({ ...f, ...patch }));
  const driverSaved = () => {
    setDriverDialog(null);
    load();
  };

  const tabButton = (id: Tab, label: string) => (
    <button
      type="button"
      data-tab={id}
      onClick={() => setTab(id)}
      className={`rounded-md px-3 py-1.5 text-sm font-semibold ${tab === id ? 'bg-brand text-white' : 'text-ink hover:bg-page'}`}
    >
      {label}
    </button>
  );

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="all-schedules">
      <ScheduleHeader title={t('nav.all_schedules')} subtitle={t('logistics.subtitle')}>
        {tab === 'tasks' ? (
          <div className="flex gap-2">
            <button type="button" className={secondaryButtonClass} onClick={() => setFilters(NO_FILTERS)}>
              Clear Filters
            </button>
            <RefreshButton loading={loading} onClick={load} />
          </div>
        ) : (
          <button type="button" className={primaryButtonClass} onClick={() => setDriverDialog({ kind: 'form', driver: null })}>
            <UserPlus size={14} className="inline" /> Register Driver
          </button>
        )}
      </ScheduleHeader>
      <div className="flex gap-2 border-b border-line pb-2">
        {tabButton('tasks', 'Scheduled Tasks')}
        {tabButton('drivers', 'Drivers Registry')}
      </div>
      <ErrorBanner text={error} />
      {tab === 'tasks' ? (
        <>
          <div className="grid grid-cols-2 gap-3 rounded-lg border border-line bg-white p-3 md:grid-cols-4">
            <Field label="Start Date">
              <input name="startDate" type="date" value={filters.startDate} onChange={(e) => setFilter({ startDate: e.target.value })} className={inputClass} />
            </Field>
            <Field label="End Date">
              <input name="endDate" type="date" value={filters.endDate} onChange={(e) => setFilter({ endDate: e.target.value })} className={inputClass} />
            </Field>
            <Field label="Task Type">
              <select name="typeFilter" value={filters.type} onChange={(e) => setFilter({ type: e.target.value })} className={inputClass}>
                {TYPE_OPTIONS.map((o) => (
                  <option key={o.value} value={o.value}>
                    {o.label}
                  </option>
                ))}
              </select>
            </Field>
            <Field label="Status">
              <select name="statusFilter" value={filters.status} onChange={(e) => setFilter({ status: e.target.value })} className={inputClass}>
                <option value="ALL">All Statuses</option>
                {TASK_STATUSES.map((s) => (
                  <option key={s} value={s}>
                    {titleCase(s)}
                  </option>
                ))}
              </select>
            </Field>
          </div>
          <TaskTable tasks={tasks.rows} actions={actions} narrow={narrow} onNearEnd={tasks.loadMore} />
        </>
      ) : (
        <DriversRegistry
          drivers={accounts}
          onEdit={(driver) => setDriverDialog({ kind: 'form', driver })}
          onResetPassword={(driver) => setDriverDialog({ kind: 'password', driver })}
        />
      )}
      {actions.dialog}
      {driverDialog?.kind === 'form' && <DriverFormDialog driver={driverDialog.driver} onSaved={driverSaved} onClose={() => setDriverDialog(null)} />}
      {driverDialog?.kind === 'password' && (
        <DriverPasswordDialog driver={driverDialog.driver} onDone={() => setDriverDialog(null)} onClose={() => setDriverDialog(null)} />
      )}
    </div>
  );
}
