import { X } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import type { Expense } from '../shared/api/records';
import { ErrorBanner, Field, inputClass, secondaryButtonClass } from '../shared/ui/form';
import { Overlay } from '../shared/ui/Overlay';
import { useReasonAction } from '../shared/ui/useDialogAction';

/** Asks for the reason and voids ("cancels") one expense; the command refuses anyone but an administrator. */
export function VoidExpenseDialog({
  expense,
  userId,
  money,
  onVoided,
  onClose,
}: {
  expense: Expense;
  userId: number;
  money: (cents: number) => string;
  onVoided: () => void;
  onClose: () => void;
}) {
  const { reason, setReason, busy, error, submit } = useReasonAction('Void reason is required.');
  const confirm = () => submit(() => callCommand('void_expense', { id: expense.id, voidedBy: userId, voidReason: reason.trim() }), onVoided);

  return (
    <Overlay label="Cancel Expense Confirmation" onClose={onClose} panelClassName="w-full max-w-md space-y-3 rounded-xl bg-white p-5" testId="void-expense">
      <div className="flex items-start justify-between">
        <h2 className="text-base font-bold text-ink">Cancel Expense Confirmation</h2>
        <button type="button" aria-label="Close" onClick={onClose}>
          <X className="h-5 w-5 text-ink-soft" />
        </button>
      </div>
      <p className="text-sm text-ink">
        Are you sure you want to cancel the expense of {money(expense.amount)} recorded on {expense.expense_date} for{' '}
        {expense.category_name ?? 'Uncategorized'}?
      </p>
      <p className="rounded-md bg-amber-50 px-3 py-2 text-xs text-amber-800">
        <b>Attention:</b> This action cannot be undone. Cancelled expenses are permanently excluded from dashboard collections, sales, and
        profit totals.
      </p>
      <ErrorBanner text={error} />
      <Field label="Reason for Cancellation *">
        <textarea
          name="voidReason"
          rows={2}
          placeholder="Enter a descriptive reason..."
          value={reason}
          onChange={(e) => setReason(e.target.value)}
          className={inputClass}
        />
      </Field>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onClose} className={secondaryButtonClass}>
          Close
        </button>
        <button
          type="button"
          disabled={busy}
          data-testid="confirm-void"
          onClick={confirm}
          className="rounded-md bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700 disabled:opacity-60"
        >
          Cancel Expense
        </button>
      </div>
    </Overlay>
  );
}
