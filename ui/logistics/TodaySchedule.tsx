import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { Driver, PickupDeliveryRow, TimeSlot } from '../shared/api/records';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { ErrorBanner } from '../shared/ui/form';
import { isOpenTask, localHoursMinutes, slotLabel, splitByType } from './scheduleLogic';
import { StatusBadge } from './StatusBadge';
import { TaskCardActions } from './TaskCardActions';
import { RefreshButton, ScheduleHeader } from './ScheduleHeader';
import { useLatestLoad } from '../shared/helpers/useLatestLoad';
import { useTaskActions, type TaskActions } from './useTaskActions';

function TodayCard({ task, actions }: { task: PickupDeliveryRow; actions: TaskActions }) {
  return (
    <div className="rounded-lg border border-line bg-white p-3 text-xs" data-task={task.id}>
      <div className="flex items-start justify-between gap-2">
        <div>
          {/* Each line isolated: a mobile, a number or an English line keeps its order on a right-to-left page. */}
          <div className="text-sm font-bold text-ink">
            <bdi>{task.customer_name}</bdi>
          </div>
          <div className="text-ink-soft">
            <bdi>
              {task.order_number} · ID: {task.id}
            </bdi>
          </div>
        </div>
        <StatusBadge status={task.status} />
      </div>
      <div className="mt-1 text-ink-soft">
        <bdi>{task.customer_mobile}</bdi>
      </div>
      <div className="text-ink">
        <bdi>{slotLabel(task) ?? 'Not scheduled in time slot'}</bdi>
      </div>
      {task.address && (
        <div className="text-ink">
          <bdi>{task.address}</bdi>
        </div>
      )}
      {task.notes && (
        <div className="text-ink-soft italic">
          <bdi>{task.notes}</bdi>
        </div>
      )}
      {task.assigned_driver_name && (
        <div className="font-semibold text-indigo-700">
          <bdi>Assigned: {task.assigned_driver_name}</bdi>
        </div>
      )}
      {task.status === 'COMPLETED' && task.completed_at && (
        <div className="text-green-700">
          <bdi>Completed at: {localHoursMinutes(task.completed_at)}</bdi>
        </div>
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

const EMPTY = { tasks: [] as PickupDeliveryRow[], drivers: [] as Driver[], slots: [] as TimeSlot[] };

async function loadToday() {
  const [tasks, drivers, slots] = await Promise.all([
    callCommand('list_today_pickup_delivery'),
    callCommand('get_drivers'),
    callCommand('get_time_slots'),
  ]);
  return { tasks, drivers, slots };
}

/** Today's tasks: the day's pickups and deliveries in two columns, with their actions. */
export function TodaySchedule() {
  const t = useLanguageStore((s) => s.t);
  const { data, loading, error, load } = useLatestLoad(loadToday, EMPTY, errorText);
  const { tasks, drivers, slots } = data;

  const actions = useTaskActions(drivers, slots, load);
  const { pickups, deliveries } = splitByType(tasks);

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="today-schedule">
      <ScheduleHeader title={t('logistics.title_today')} subtitle={t('logistics.subtitle')}>
        <RefreshButton loading={loading} onClick={load} />
      </ScheduleHeader>
      <ErrorBanner text={error} />
      <div className="grid gap-4 md:grid-cols-2">
        <TaskColumn title="Garment Pickups" tasks={pickups} actions={actions} testId="pickup-column" />
        <TaskColumn title="Order Deliveries" tasks={deliveries} actions={actions} testId="delivery-column" />
      </div>
      {actions.dialog}
    </div>
  );
}
