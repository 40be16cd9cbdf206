import { callCommand } from '../shared/api/callCommand';
import type { PaymentListRow } from '../shared/api/records';
import { ErrorBanner, Field, inputClass, secondaryButtonClass } from '../shared/ui/form';
import { Modal } from '../shared/ui/Modal';
import { useReasonAction } from '../shared/ui/useDialogAction';

/**
 * Asks an administrator for the reason and voids one payment. A failure
 * (the role changed meanwhile, the payment was voided elsewhere) stays in the
 * dialog with the command's text.
 */
export function VoidPaymentDialog({
  payment,
  userId,
  money,
  onVoided,
  onClose,
}: {
  payment: PaymentListRow;
  userId: number | null;
  money: (cents: number) => string;
  onVoided: () => void;
  onClose: () => void;
}) {
  const { reason, setReason, busy, error, submit } = useReasonAction('Void reason is required.');
  const confirm = () => {
    if (userId === null) return;
    submit(() => callCommand('void_payment', { paymentId: payment.id, voidedBy: userId, voidReason: reason.trim() }), onVoided);
  };

  const close = () => {
    if (!busy) onClose();
  };

  return (
    <Modal title={`Void Payment: ${payment.order_number}`} onClose={close}>
      <div className="space-y-3 p-5 text-sm" data-testid="void-payment-dialog">
        <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 rounded-md bg-page px-3 py-2 text-xs">
          <dt className="font-semibold text-ink-soft">Customer:</dt>
          <dd className="text-ink">{payment.customer_name}</dd>
          <dt className="font-semibold text-ink-soft">Amount:</dt>
          <dd className="text-ink">
            {money(payment.amount_cents)} ({payment.payment_method})
          </dd>
          <dt className="font-semibold text-ink-soft">Date:</dt>
          <dd className="text-ink">{payment.payment_date}</dd>
        </dl>
        <Field label="Reason for Voiding *">
          <textarea
            name="voidReason"
            rows={3}
            required
            placeholder="e.g. Incorrect input amount, customer returned receipt..."
            value={reason}
            onChange={(e) => setReason(e.target.value)}
            className={inputClass}
          />
        </Field>
        <ErrorBanner text={error} />
        <div className="flex justify-end gap-2">
          <button type="button" disabled={busy} onClick={close} className={secondaryButtonClass}>
            Cancel
          </button>
          <button
            type="button"
            disabled={busy || !reason.trim()}
            onClick={confirm}
            className="rounded-md bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700 disabled:opacity-60"
          >
            Confirm Void
          </button>
        </div>
      </div>
    </Modal>
  );
}
