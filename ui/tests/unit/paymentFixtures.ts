import type { PaymentListRow } from '../../shared/api/records';

/** One row of the payment register: a valid 12.50 cash payment, changed by `over`. */
export const paymentRow = (over: Partial<PaymentListRow>): PaymentListRow => ({
  id: 1,
  order_id: 1,
  order_number: 'ORD-000001',
  customer_name: 'Walk-in',
  payment_date: '2024-05-01',
  payment_timestamp: '2024-05-01T10:00:00+00:00',
  amount_cents: 1250,
  payment_method: 'CASH',
  reference_number: null,
  notes: null,
  recorded_by_name: 'Asha',
  is_void: false,
  voided_by_name: '',
  voided_at: null,
  void_reason: null,
  ...over,
});
