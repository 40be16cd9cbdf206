import { CalendarClock, CheckCircle2, Package, Truck, UserCheck, XCircle } from 'lucide-react';
import type { PickupDeliveryRow } from '../shared/api/records';
import { VirtualList, VirtualTable, type TableColumn } from '../shared/ui/VirtualTable';
import { isOpenTask, mediumDate } from './scheduleLogic';
import { StatusBadge } from './StatusBadge';
import { IconButton, TaskCardActions } from './TaskCardActions';
import type { TaskActions } from './useTaskActions';

function TypeIcon({ type }: { type: string }) {
  return type === 'PICKUP' ? (
    <span title="Garment Pickup">
      <Package size={14} className="inline text-sky-700" />
    </span>
  ) : (
    <span title="Order Delivery">
      <Truck size={14} className="inline text-violet-700" />
    </span>
  );
}

function RowActions({ task, actions }: { task: PickupDeliveryRow; actions: TaskActions }) {
  if (!isOpenTask(task)) {
    return <span className="text-xs text-ink-soft">{task.status === 'COMPLETED' ? 'Archived' : 'Cancelled'}</span>;
  }
  return (
    <div className="flex gap-1">
      <IconButton title="Assign Driver" onClick={() => actions.assign(task)} className="text-indigo-700 hover:bg-indigo-50">
        <UserCheck size={16} />
      </IconButton>
      <IconButton title="Reschedule Task" onClick={() => actions.reschedule(task)} className="text-amber-700 hover:bg-amber-50">
        <CalendarClock size={16} />
      </IconButton>
      <IconButton title="Mark Completed" onClick={() => actions.changeStatus(task, 'COMPLETED')} className="text-green-700 hover:bg-green-50">
        <CheckCircle2 size={16} />
      </IconButton>
      <IconButton title="Cancel Task" onClick={() => actions.changeStatus(task, 'CANCELLED')} className="text-red-700 hover:bg-red-50">
        <XCircle size={16} />
      </IconButton>
    </div>
  );
}

function columns(actions: TaskActions): TableColumn<PickupDeliveryRow>[] {
  return [
    {
      key: 'task',
      header: 'Task ID / Type',
      cell: (t) => (
        <>
          <div className="font-bold">#{t.id}</div>
          <div className="text-[11px] text-ink-soft">
            <TypeIcon type={t.type} /> {t.type}
          </div>
        </>
      ),
    },
    { key: 'order', header: 'Order #', cell: (t) => t.order_number },
    {
      key: 'customer',
      header: 'Customer',
      cell: (t) => (
        <>
          {/* Two values in one cell: each isolated, so an Arabic name leaves the mobile's order alone. */}
          <div>
            <bdi>{t.customer_name}</bdi>
          </div>
          <div className="text-[11px] text-ink-soft">
            <bdi>{t.customer_mobile}</bdi>
          </div>
        </>
      ),
    },
    {
      key: 'date',
      header: 'Scheduled Date & Slot',
      cell: (t) => (
        <>
          <div>
            <bdi>{mediumDate(t.scheduled_date)}</bdi>
          </div>
          <div className="text-[11px] text-ink-soft">
            <bdi>{t.time_slot_name ?? 'Standard Delivery'}</bdi>
          </div>
        </>
      ),
    },
    {
      key: 'driver',
      header: 'Driver / Address',
      cell: (t) => (
        <>
          <div>
            <bdi>{t.assigned_driver_name ?? 'Unassigned'}</bdi>
          </div>
          {t.address && (
            <div className="text-[11px] text-ink-soft">
              <bdi>{t.address}</bdi>
            </div>
          )}
        </>
      ),
    },
    { key: 'status', header: 'Status', cell: (t) => <StatusBadge status={t.status} /> },
    { key: 'actions', header: 'Actions', cell: (t) => <RowActions task={t} actions={actions} /> },
  ];
}

function TaskCard({ task, actions }: { task: PickupDeliveryRow; actions: TaskActions }) {
  return (
    <div className="rounded-lg border border-line bg-white p-3 text-xs" data-task={task.id}>
      <div className="flex items-start justify-between">
        <div className="font-bold text-ink">
          <bdi>
            #{task.id} <TypeIcon type={task.type} /> {task.type} · {task.order_number}
          </bdi>
        </div>
        <StatusBadge status={task.status} />
      </div>
      {/* Each line reads in its own order, and each value in it in its own: a mobile after an Arabic name too. */}
      <div className="mt-1">
        <bdi>
          <span className="text-ink-soft">Customer</span> <bdi>{task.customer_name}</bdi> · <bdi>{task.customer_mobile}</bdi>
        </bdi>
      </div>
      <div>
        <bdi>
          <span className="text-ink-soft">Schedule</span> <bdi>{mediumDate(task.scheduled_date)}</bdi> · <bdi>{task.time_slot_name ?? 'Standard Delivery'}</bdi>
        </bdi>
      </div>
      <div>
        <bdi>
          <span className="text-ink-soft">Driver:</span> <bdi>{task.assigned_driver_name ?? 'Unassigned'}</bdi>
        </bdi>
      </div>
      {task.address && (
        <div>
          <bdi>
            <span className="text-ink-soft">Address:</span> <bdi>{task.address}</bdi>
          </bdi>
        </div>
      )}
      {task.notes && (
        <div>
          <bdi>
            <span className="text-ink-soft">Notes:</span> <bdi>"{task.notes}"</bdi>
          </bdi>
        </div>
      )}
      {isOpenTask(task) && <TaskCardActions task={task} actions={actions} />}
    </div>
  );
}

/**
 * Every task under the filters: a table on wide windows, cards on narrow ones; long lists are virtualised.
 * `onNearEnd` asks for more tasks when the list is fetched a page at a time.
 */
export function TaskTable({
  tasks,
  actions,
  narrow,
  onNearEnd,
}: {
  tasks: readonly PickupDeliveryRow[];
  actions: TaskActions;
  narrow: boolean;
  onNearEnd?: () => void;
}) {
  if (narrow) {
    return (
      <VirtualList rows={tasks} rowKey={(t) => t.id} render={(t) => <TaskCard task={t} actions={actions} />} onNearEnd={onNearEnd} testId="task-cards" />
    );
  }
  return (
    <div className="rounded-lg border border-line bg-white">
      <VirtualTable rows={tasks} columns={columns(actions)} rowKey={(t) => t.id} onNearEnd={onNearEnd} testId="task-table" />
    </div>
  );
}
