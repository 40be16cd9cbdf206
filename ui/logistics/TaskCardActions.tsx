import type { ReactNode } from 'react';
import { CheckCircle2, XCircle } from 'lucide-react';
import type { PickupDeliveryRow } from '../shared/api/records';
import type { TaskActions } from './useTaskActions';

/** A small button showing only its icon; its title names it for the pointer and for screen readers. */
export function IconButton({ title, onClick, className, children }: { title: string; onClick: () => void; className: string; children: ReactNode }) {
  return (
    <button type="button" title={title} aria-label={title} onClick={onClick} className={`rounded-md p-1 ${className}`}>
      {children}
    </button>
  );
}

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
      <IconButton title="Mark Completed" onClick={() => actions.changeStatus(task, 'COMPLETED')} className="text-green-700 hover:bg-green-50">
        <CheckCircle2 size={18} />
      </IconButton>
      <IconButton title="Cancel Task" onClick={() => actions.changeStatus(task, 'CANCELLED')} className="text-red-700 hover:bg-red-50">
        <XCircle size={18} />
      </IconButton>
    </div>
  );
}
