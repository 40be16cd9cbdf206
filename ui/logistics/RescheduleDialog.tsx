import { useState, type FormEvent } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { PickupDeliveryRow, TimeSlot } from '../shared/api/records';
import { Dialog } from '../shared/ui/Dialog';
import { FormFooter } from '../shared/ui/dialogParts';
import { Field, inputClass } from '../shared/ui/form';
import { useAlertedAction } from '../shared/ui/useDialogAction';
import {
  CUSTOM_SLOT_CHOICE,
  CUSTOM_SLOT_ORDER,
  listedSlots,
  reschedulePrefill,
  rescheduleProblem,
  resolveSlot,
  trimmedOrNull,
  type RescheduleValues,
} from './scheduleLogic';

/** Resolves the slot choice to a slot id, making the custom slot first when no loaded one has that time. */
async function chosenSlotId(values: RescheduleValues, slots: readonly TimeSlot[]): Promise<number | null> {
  const resolved = resolveSlot(values, slots);
  if ('slotId' in resolved) return resolved.slotId;
  const time = resolved.createAt;
  return callCommand('create_time_slot', { slotName: time, startTime: time, endTime: time, displayOrder: CUSTOM_SLOT_ORDER });
}

/**
 * Moves a task to another date and slot (a listed one, none, or a custom
 * time) with its address and notes. A failure, the custom slot's included,
 * is alerted and the dialog stays open with its entries.
 */
export function RescheduleDialog({
  task,
  slots,
  userId,
  onDone,
  onClose,
}: {
  task: PickupDeliveryRow;
  slots: readonly TimeSlot[];
  userId: number;
  onDone: () => void;
  onClose: () => void;
}) {
  const [values, setValues] = useState(() => reschedulePrefill(task, slots));
  const { busy, run } = useAlertedAction();
  const set = (patch: Partial<RescheduleValues>) => setValues((v) => ({ ...v, ...patch }));

  const confirm = (e: FormEvent) => {
    e.preventDefault();
    const problem = rescheduleProblem(values);
    if (problem) {
      alert(problem);
      return;
    }
    const reschedule = async () => {
      const timeSlotId = await chosenSlotId(values, slots);
      await callCommand('reschedule_pickup_delivery', {
        id: task.id,
        scheduledDate: values.date,
        timeSlotId,
        address: trimmedOrNull(values.address),
        notes: trimmedOrNull(values.notes),
        userId,
      });
    };
    void run(reschedule, onDone, 'Error rescheduling');
  };

  return (
    <Dialog title="Reschedule Task" onClose={onClose}>
      <form onSubmit={confirm} className="space-y-3 p-5 text-sm">
        <Field label="Date">
          <input name="scheduledDate" type="date" value={values.date} onChange={(e) => set({ date: e.target.value })} className={inputClass} />
        </Field>
        <Field label="Time Slot">
          <select name="timeSlot" value={values.slotChoice} onChange={(e) => set({ slotChoice: e.target.value })} className={inputClass}>
            <option value="">-- No Time Slot --</option>
            {listedSlots(slots).map((s) => (
              <option key={s.id} value={s.id}>
                {s.slot_name} ({s.start_time} - {s.end_time})
              </option>
            ))}
            <option value={CUSTOM_SLOT_CHOICE}>-- Custom Time... --</option>
          </select>
        </Field>
        {values.slotChoice === CUSTOM_SLOT_CHOICE && (
          <Field label="Custom Time *">
            <input name="customTime" type="time" value={values.customTime} onChange={(e) => set({ customTime: e.target.value })} className={inputClass} />
          </Field>
        )}
        <Field label="Address">
          <textarea
            name="address"
            rows={2}
            placeholder="Delivery or pickup address details…"
            value={values.address}
            onChange={(e) => set({ address: e.target.value })}
            className={inputClass}
          />
        </Field>
        <Field label="Internal Notes">
          <input
            name="notes"
            placeholder="E.g., call customer 10 mins before arrival"
            value={values.notes}
            onChange={(e) => set({ notes: e.target.value })}
            className={inputClass}
          />
        </Field>
        <FormFooter onCancel={onClose} busy={busy} submitLabel={busy ? 'Rescheduling…' : 'Confirm Reschedule'} />
      </form>
    </Dialog>
  );
}
