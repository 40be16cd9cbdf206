import type { Expense } from '../../shared/api/records';

/** One expense: a valid 1.00 cash fuel expense recorded by the administrator, changed by `over`. */
export const expense = (over: Partial<Expense>): Expense => ({
  id: 1,
  expense_date: '2026-03-04',
  category_id: 1,
  category_name: 'Fuel',
  description: null,
  amount: 100,
  payment_method: 'CASH',
  reference: null,
  notes: null,
  is_void: 0,
  voided_by: null,
  voided_by_name: null,
  voided_at: null,
  void_reason: null,
  created_by: 1,
  created_by_name: 'Admin',
  created_at: 't',
  updated_at: 't',
  ...over,
});
