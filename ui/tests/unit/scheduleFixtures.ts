import type { PickupDeliveryRow } from '../../shared/api/records';

/** An open delivery for today's tests, changed by `patch`. */
export function taskRow(patch: Partial<PickupDeliveryRow> = {}): PickupDeliveryRow {
  return {
    id: 1,
    order_id: 1,
    order_number: 'ORD-000001',
    customer_id: 1,
    customer_name: 'Maya Rao',
    customer_mobile: '0501234567',
    type: 'DELIVERY',
    scheduled_date: '2024-03-10',
    time_slot_id: null,
    time_slot_name: null,
    time_slot_start: null,
    time_slot_end: null,
    address: null,
    assigned_to: null,
    assigned_driver_name: null,
    status: 'SCHEDULED',
    notes: null,
    completed_at: null,
    signature_path: null,
    coordinates: null,
    created_at: '2024-03-01T10:00:00+00:00',
    updated_at: '2024-03-01T10:00:00+00:00',
    ...patch,
  };
}
