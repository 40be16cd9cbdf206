import { CheckCircle2, XCircle } from 'lucide-react';
import type { PickupDeliveryRow } from '../shared/api/records';
import type { TaskActions } from './useTaskActions';

const textButton = 'rounded-md border border-line px-2.5 py-1 text-xs font-semibold text-ink hover:bg-page';

/** An open task's card buttons: "Assign", "Reschedule", complete and cancel. */
export function TaskCardActions({ task, actions }: { task: PickupDeliveryRow; actions: TaskActions }) {
  return (
    <div className="mt-2 flex flex-wrap items-center gap-2">
      <button type="button" className={textButton} onClick={() => actions.assign(task)}>
        Assign
      </button>
      <button type="button" className={textButton} onClick={() => actions.reschedule(task)}>
        Reschedule
      </button>
      <button
        type="button"
        title="Mark Completed"
        aria-label="Mark Completed"
        className="rounded-md p-1 text-green-700 hover:bg-green-50"
        onClick={() => actions.changeStatus(task, 'COMPLETED')}
      >
        <CheckCircle2 size={18} />
      </button>
      <button
        type="button"
        title="Cancel Task"
        aria-label="Cancel Task"
        className="rounded-md p-1 text-red-700 hover:bg-red-50"
        onClick={() => actions.changeStatus(task, 'CANCELLED')}
      >
        <XCircle size={18} />
      </button>
    </div>
  );
}
