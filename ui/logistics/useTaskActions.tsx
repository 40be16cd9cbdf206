import { useState, type ReactNode } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { Driver, PickupDeliveryRow, TimeSlot } from '../shared/api/records';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { AssignDialog } from './AssignDialog';
import { RescheduleDialog } from './RescheduleDialog';
import { statusQuestion } from './scheduleLogic';

export interface TaskActions {
  assign: (task: PickupDeliveryRow) => void;
  reschedule: (task: PickupDeliveryRow) => void;
  /** Asks first, then sets "COMPLETED" or "CANCELLED". */
  changeStatus: (task: PickupDeliveryRow, status: 'COMPLETED' | 'CANCELLED') => Promise<void>;
  /** The open dialog, to be placed in the screen; null when none is open. */
  dialog: ReactNode;
}

/**
 * The task actions that today's tasks and all logistics share: one dialog
 * at a time (assign or reschedule) and the confirmed status changes. Every
 * successful change closes the dialog and calls `reload`.
 */
export function useTaskActions(drivers: readonly Driver[], slots: readonly TimeSlot[], reload: () => void): TaskActions {
  const userId = useAuthStore((s) => s.user?.id ?? 1);
  const [open, setOpen] = useState<{ kind: 'assign' | 'reschedule'; task: PickupDeliveryRow } | null>(null);

  const close = () => setOpen(null);
  const done = () => {
    setOpen(null);
    reload();
  };

  const changeStatus = async (task: PickupDeliveryRow, status: 'COMPLETED' | 'CANCELLED') => {
    if (!confirm(statusQuestion(status))) return;
    try {
      await callCommand('update_pickup_delivery_status', { id: task.id, status, userId });
      reload();
    } catch (error) {
      alert(`Error updating status: ${errorText(error)}`);
    }
  };

  let dialog: ReactNode = null;
  if (open?.kind === 'assign') {
    dialog = <AssignDialog key={open.task.id} task={open.task} drivers={drivers} userId={userId} onDone={done} onClose={close} />;
  } else if (open?.kind === 'reschedule') {
    dialog = <RescheduleDialog key={open.task.id} task={open.task} slots={slots} userId={userId} onDone={done} onClose={close} />;
  }

  return {
    assign: (task) => setOpen({ kind: 'assign', task }),
    reschedule: (task) => setOpen({ kind: 'reschedule', task }),
    changeStatus,
    dialog,
  };
}
