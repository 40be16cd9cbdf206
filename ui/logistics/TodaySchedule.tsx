import { useCallback, useEffect, useState } from 'react';
import { RefreshCw } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import type { Driver, PickupDeliveryRow, TimeSlot } from '../shared/api/records';
import { useLatestRequest } from '../shared/helpers/useLatestRequest';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { ErrorBanner, secondaryButtonClass } from '../shared/ui/form';
import { errorText, isOpenTask, localHoursMinutes, slotLabel, splitByType } from './scheduleLogic';
import { StatusBadge } from './StatusBadge';
import { TaskCardActions } from './TaskCardActions';
import { useTaskActions, type TaskActions } from './useTaskActions';

function TodayCard({ task, actions }: { task: PickupDeliveryRow; actions: TaskActions }) {
  return (
    <div className="rounded-lg border border-line bg-white p-3 text-xs" data-task={task.id}>
      <div className="flex items-start justify-between gap-2">
        <div>
          <div className="text-sm font-bold text-ink">{task.customer_name}</div>
          <div className="text-ink-soft">
            {task.order_number} · ID: {task.id}
          </div>
        </div>
        <StatusBadge status={task.status} />
      </div>
      <div className="mt-1 text-ink-soft">{task.customer_mobile}</div>
      <div className="text-ink">{slotLabel(task) ?? 'Not scheduled in time slot'}</div>
      {task.address && <div className="text-ink">{task.address}</div>}
      {task.notes && <div className="text-ink-soft italic">{task.notes}</div>}
      {task.assigned_driver_name && <div className="font-semibold text-indigo-700">Assigned: {task.assigned_driver_name}</div>}
      {task.status === 'COMPLETED' && task.completed_at && (
        <div className="text-green-700">Completed at: {localHoursMinutes(task.completed_at)}</div>
      )}
      {isOpenTask(task) && <TaskCardActions task={task} actions={actions} />}
    </div>
  );
}

function TaskColumn({ title, tasks, actions, testId }: { title: string; tasks: PickupDeliveryRow[]; actions: TaskActions; testId: string }) {
  return (
    <section className="space-y-3" data-testid={testId}>
      <h2 className="text-sm font-bold text-ink">
        {title} ({tasks.length})
      </h2>
      {tasks.map((task) => (
        <TodayCard key={task.id} task={task} actions={actions} />
      ))}
    </section>
  );
}

/** Today's tasks: the day's pickups and deliveries in two columns, with their actions. */
export function TodaySchedule() {
  const t = useLanguageStore((s) => s.t);
  const [tasks, setTasks] = useState<PickupDeliveryRow[]>([]);
  const [drivers, setDrivers] = useState<Driver[]>([]);
  const [slots, setSlots] = useState<TimeSlot[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const begin = useLatestRequest();

  const load = useCallback(async () => {
    const isLatest = begin();
    setLoading(true);
    setError(null);
    try {
      const [today, driverList, slotList] = await Promise.all([
        callCommand('list_today_pickup_delivery'),
        callCommand('get_drivers'),
        callCommand('get_time_slots'),
      ]);
      if (!isLatest()) return;
      setTasks(today);
      setDrivers(driverList);
      setSlots(slotList);
    } catch (e) {
      if (isLatest()) setError(errorText(e));
    }
    if (isLatest()) setLoading(false);
  }, [begin]);

  useEffect(() => {
    load();
  }, [load]);

  const actions = useTaskActions(drivers, slots, load);
  const { pickups, deliveries } = splitByType(tasks);

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="today-schedule">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-xl font-bold text-ink">{t('logistics.title_today')}</h1>
          <p className="text-sm text-ink-soft">{t('logistics.subtitle')}</p>
        </div>
        <button type="button" className={secondaryButtonClass} onClick={load} disabled={loading}>
          <RefreshCw size={14} className={`inline ${loading ? 'animate-spin' : ''}`} /> Refresh
        </button>
      </div>
      <ErrorBanner text={error} />
      <div className="grid gap-4 md:grid-cols-2">
        <TaskColumn title="Garment Pickups" tasks={pickups} actions={actions} testId="pickup-column" />
        <TaskColumn title="Order Deliveries" tasks={deliveries} actions={actions} testId="delivery-column" />
      </div>
      {actions.dialog}
    </div>
  );
}
