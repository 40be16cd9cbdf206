import { useState, type FormEvent } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { Driver, PickupDeliveryRow } from '../shared/api/records';
import { Dialog } from '../shared/ui/Dialog';
import { FormFooter } from '../shared/ui/dialogParts';
import { DriverSelect } from '../shared/ui/DriverSelect';
import { Field } from '../shared/ui/form';
import { useAlertedAction } from '../shared/ui/useDialogAction';

/**
 * Assigns a driver to a task, or unassigns it ("-- Unassigned --" sends no
 * driver and the task returns to SCHEDULED). A failure is alerted and the
 * dialog stays open with the choice.
 */
export function AssignDialog({
  task,
  drivers,
  userId,
  onDone,
  onClose,
}: {
  task: PickupDeliveryRow;
  drivers: readonly Driver[];
  userId: number;
  onDone: () => void;
  onClose: () => void;
}) {
  const [driverId, setDriverId] = useState(task.assigned_to === null ? '' : String(task.assigned_to));
  const { busy, run } = useAlertedAction();

  const save = (e: FormEvent) => {
    e.preventDefault();
    void run(
      () => callCommand('assign_pickup_delivery_driver', { id: task.id, driverId: driverId === '' ? null : Number(driverId), userId }),
      onDone,
      'Error assigning driver',
    );
  };

  return (
    <Dialog title="Assign Driver / Handler" onClose={onClose}>
      <form onSubmit={save} className="space-y-3 p-5 text-sm">
        <Field label="Select Assignee">
          <DriverSelect name="driverId" drivers={drivers} value={driverId} onChange={setDriverId} />
        </Field>
        <p className="text-xs text-ink-soft">
          Assigning a driver will transition the task's status to <b className="text-indigo-700">ASSIGNED</b>.
        </p>
        <FormFooter onCancel={onClose} busy={busy} submitLabel={busy ? 'Assigning…' : 'Save Assignment'} />
      </form>
    </Dialog>
  );
}
