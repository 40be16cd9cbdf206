import { useState, type FormEvent } from 'react';
import { X } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText, refusalText } from '../shared/api/errorText';
import type { ExpenseCategory } from '../shared/api/records';
import { ErrorBanner, Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { Overlay } from '../shared/ui/Overlay';
import { amountCents, localDate, PAYMENT_METHODS, trimmedOrNull } from './expenseLogic';

interface Props {
  categories: ExpenseCategory[];
  symbol: string;
  userId: number;
  onCategories: (categories: ExpenseCategory[]) => void;
  onSaved: () => void;
  onClose: () => void;
}

const emptyForm = () => ({
  date: localDate(new Date()),
  categoryId: '',
  amount: '',
  description: '',
  method: 'CASH',
  reference: '',
  notes: '',
});

/** The panel that records one expense, with a category made on the way when needed. */
export function RecordExpensePanel({ categories, symbol, userId, onCategories, onSaved, onClose }: Props) {
  const [form, setForm] = useState(emptyForm);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [newCategory, setNewCategory] = useState<{ open: boolean; name: string; error: string | null }>({
    open: false,
    name: '',
    error: null,
  });
  const set = (change: Partial<ReturnType<typeof emptyForm>>) => setForm((f) => ({ ...f, ...change }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    if (!form.categoryId) {
      setError('Please select a category.');
      return;
    }
    const cents = amountCents(form.amount);
    if (cents === null) {
      setError('Please enter a valid amount greater than zero.');
      return;
    }
    setSaving(true);
    try {
      await callCommand('create_expense', {
        expenseDate: form.date,
        categoryId: Number(form.categoryId),
        description: trimmedOrNull(form.description),
        amount: cents,
        paymentMethod: form.method,
        reference: trimmedOrNull(form.reference),
        notes: trimmedOrNull(form.notes),
        createdBy: userId,
      });
      setForm(emptyForm());
      onSaved();
    } catch (e) {
      setError(errorText(e));
    }
    setSaving(false);
  };

  const createCategory = async () => {
    const name = newCategory.name.trim();
    if (!name) {
      setNewCategory((c) => ({ ...c, error: 'Category name is required.' }));
      return;
    }
    try {
      const id = await callCommand('create_expense_category', { name });
      onCategories(await callCommand('get_expense_categories'));
      set({ categoryId: String(id) });
      setNewCategory({ open: false, name: '', error: null });
    } catch (e) {
      setNewCategory((c) => ({ ...c, error: refusalText(e, `An expense category named "${name}" already exists; choose it from the list.`) }));
    }
  };

  return (
    <Overlay label="Record Local Expense" onClose={onClose} panelClassName="max-h-full w-full max-w-lg overflow-auto rounded-xl bg-white p-5" testId="record-expense">
      <form onSubmit={submit} className="space-y-3">
        <div className="flex items-start justify-between">
          <div>
            <h2 className="text-base font-bold text-ink">Record Local Expense</h2>
            <p className="text-xs text-ink-soft">Add shop operational cost directly to ledger</p>
          </div>
          <button
            type="button"
            aria-label="Close"
            onClick={() => {
              setError(null);
              onClose();
            }}
          >
            <X className="h-5 w-5 text-ink-soft" />
          </button>
        </div>
        <ErrorBanner text={error} />
        <Field label="Expense Date *">
          <input type="date" name="expenseDate" required value={form.date} onChange={(e) => set({ date: e.target.value })} className={inputClass} />
        </Field>
        <Field label="Category *">
          <div className="flex gap-2">
            <select name="categoryId" required value={form.categoryId} onChange={(e) => set({ categoryId: e.target.value })} className={inputClass}>
              <option value="">-- Choose Category --</option>
              {categories.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
            <button
              type="button"
              data-testid="toggle-new-category"
              onClick={() => setNewCategory((c) => ({ open: !c.open, name: '', error: null }))}
              className={`${secondaryButtonClass} shrink-0 whitespace-nowrap`}
            >
              {newCategory.open ? 'Cancel' : 'New Category'}
            </button>
          </div>
        </Field>
        {newCategory.open && (
          <div>
            <div className="flex gap-2">
              <input
                name="newCategory"
                placeholder="E.g. Marketing, Cleaning"
                value={newCategory.name}
                onChange={(e) => setNewCategory((c) => ({ ...c, name: e.target.value }))}
                className={inputClass}
              />
              <button type="button" onClick={createCategory} className={`${primaryButtonClass} shrink-0`}>
                Create
              </button>
            </div>
            {newCategory.error && <p className="mt-1 text-xs text-red-700">{newCategory.error}</p>}
          </div>
        )}
        <Field label={`Amount (${symbol}) *`}>
          <input
            type="number"
            name="amount"
            required
            min="0.01"
            step="0.01"
            placeholder="0.00"
            value={form.amount}
            onChange={(e) => set({ amount: e.target.value })}
            className={inputClass}
          />
        </Field>
        <Field label="Description">
          <textarea
            name="description"
            rows={2}
            placeholder="Describe the nature of this expense..."
            value={form.description}
            onChange={(e) => set({ description: e.target.value })}
            className={inputClass}
          />
        </Field>
        <Field label="Payment Method">
          <select name="paymentMethod" value={form.method} onChange={(e) => set({ method: e.target.value })} className={inputClass}>
            {PAYMENT_METHODS.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Reference / Invoice #">
          <input
            name="reference"
            placeholder="Receipt number, bill number..."
            value={form.reference}
            onChange={(e) => set({ reference: e.target.value })}
            className={inputClass}
          />
        </Field>
        <Field label="Internal Notes">
          <textarea
            name="notes"
            rows={2}
            placeholder="Any additional details or comments..."
            value={form.notes}
            onChange={(e) => set({ notes: e.target.value })}
            className={inputClass}
          />
        </Field>
        <div className="flex justify-end gap-2 pt-2">
          <button type="button" onClick={onClose} className={secondaryButtonClass}>
            Cancel
          </button>
          <button type="submit" disabled={saving} data-testid="save-expense" className={primaryButtonClass}>
            Save Record
          </button>
        </div>
      </form>
    </Overlay>
  );
}
