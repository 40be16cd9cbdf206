import { statusBadgeClass } from './scheduleLogic';

/** A task's status word in its colour (today's tasks and all logistics). */
export function StatusBadge({ status }: { status: string }) {
  return (
    <span data-testid="task-status" className={`rounded px-2 py-0.5 text-[10px] font-bold ${statusBadgeClass(status)}`}>
      {status}
    </span>
  );
}
