import { useEffect, useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { Driver, OrderDetail, TimeSlot } from '../shared/api/records';
import { localDate } from '../shared/helpers/localDate';
import { ErrorBanner, Field, inputClass } from '../shared/ui/form';
import { DriverSelect } from '../shared/ui/DriverSelect';
import { Modal } from '../shared/ui/Modal';
import { DialogButtons } from './dialogParts';
import { customSlotFor, listedSlots, taskAddress, trimmedOrNull } from './orderLogic';
import { useDialogAction } from '../shared/ui/useDialogAction';

const CUSTOM = 'custom';

/** "Schedule Logistics Task": a pickup or delivery of the order, with slot or custom time, driver and address. */
export function LogisticsTaskDialog({ order, onClose, onDone }: { order: OrderDetail; onClose: () => void; onDone: () => void }) {
  const [type, setType] = useState('DELIVERY');
  const [date, setDate] = useState(() => localDate());
  const [slot, setSlot] = useState('');
  const [customTime, setCustomTime] = useState('12:00');
  const [driver, setDriver] = useState('');
  const [address, setAddress] = useState('');
  const [notes, setNotes] = useState('');
  const [drivers, setDrivers] = useState<Driver[]>([]);
  const [slots, setSlots] = useState<TimeSlot[]>([]);
  const { busy, error, setError, run } = useDialogAction();

  useEffect(() => {
    let live = true;
    const log = (what: string) => (e: unknown) => console.error(`Failed to load ${what}:`, e);
    callCommand('get_drivers').then((d) => live && setDrivers(d), log('drivers'));
    callCommand('get_time_slots').then((s) => live && setSlots(s), log('time slots'));
    callCommand('get_customer_details', { customerId: order.customer_id }).then(
      (d) => live && setAddress(taskAddress(d.customer.address, d.customer.area)),
      log('the customer'),
    );
    return () => {
      live = false;
    };
  }, [order.customer_id]);

  const slotId = async (): Promise<number | null> => {
    if (slot === '') return null;
    if (slot !== CUSTOM) return Number(slot);
    const reused = customSlotFor(slots, customTime);
    if (reused) return reused.id;
    return callCommand('create_time_slot', { slotName: customTime, startTime: customTime, endTime: customTime, displayOrder: 99 });
  };

  const submit = () => {
    if (!date) return setError('Date is required.');
    if (slot === CUSTOM && !customTime) return setError('Custom time is required.');
    void run(async () => {
      await callCommand('create_pickup_delivery', {
        input: {
          order_id: order.id,
          customer_id: order.customer_id,
          type,
          scheduled_date: date,
          time_slot_id: await slotId(),
          address: trimmedOrNull(address),
          notes: trimmedOrNull(notes),
          assigned_to: driver ? Number(driver) : null,
        },
      });
    }, onDone);
  };

  return (
    <Modal title="Schedule Logistics Task" onClose={onClose}>
      <div className="space-y-3 p-5 text-sm" data-testid="logistics-dialog">
        <ErrorBanner text={error} />
        <div className="grid grid-cols-2 gap-3">
          <Field label="Task Type *">
            <select name="taskType" className={inputClass} value={type} onChange={(e) => setType(e.target.value)}>
              <option value="PICKUP">Pickup</option>
              <option value="DELIVERY">Delivery</option>
            </select>
          </Field>
          <Field label="Scheduled Date *">
            <input name="taskDate" type="date" className={inputClass} value={date} onChange={(e) => setDate(e.target.value)} />
          </Field>
        </div>
        <Field label="Time Slot">
          <select name="taskSlot" className={inputClass} value={slot} onChange={(e) => setSlot(e.target.value)}>
            <option value="">-- No Time Slot --</option>
            {listedSlots(slots).map((s) => (
              <option key={s.id} value={s.id}>
                {s.slot_name} ({s.start_time} - {s.end_time})
              </option>
            ))}
            <option value={CUSTOM}>-- Custom Time... --</option>
          </select>
        </Field>
        {slot === CUSTOM && (
          <Field label="Custom Time *">
            <input name="customTime" type="time" className={inputClass} value={customTime} onChange={(e) => setCustomTime(e.target.value)} />
          </Field>
        )}
        <Field label="Assign Driver / Handler">
          <DriverSelect name="taskDriver" drivers={drivers} value={driver} onChange={setDriver} />
        </Field>
        <Field label="Address">
          <input name="taskAddress" className={inputClass} placeholder="E.g. Flat 101, building name, street name" value={address} onChange={(e) => setAddress(e.target.value)} />
        </Field>
        <Field label="Internal Notes (Optional)">
          <input name="taskNotes" className={inputClass} placeholder="E.g., Customer requested morning drop-off" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <DialogButtons onCancel={onClose} actionLabel="Schedule Task" onAction={submit} disabled={busy} testId="schedule-task" />
      </div>
    </Modal>
  );
}
