import { callCommand } from '../shared/api/callCommand';
import type { OrderPaymentEntry } from '../shared/api/records';
import { FigureRow } from '../shared/ui/FigureRow';
import { Modal } from '../shared/ui/Modal';
import { DialogButtons, ReasonField } from './dialogParts';
import { useReasonAction } from '../shared/ui/useDialogAction';

/** "Cancel Payment Details": an administrator voids one payment with a required reason. */
export function VoidPaymentDialog({
  payment,
  userId,
  money,
  onClose,
  onDone,
}: {
  payment: OrderPaymentEntry;
  userId: number;
  money: (cents: number) => string;
  onClose: () => void;
  onDone: () => void;
}) {
  const { reason, setReason, busy, error, submit } = useReasonAction('Cancellation reason is required.');
  const confirm = () => submit(() => callCommand('void_payment', { paymentId: payment.id, voidedBy: userId, voidReason: reason.trim() }), onDone);
  return (
    <Modal title="Cancel Payment Details" onClose={onClose}>
      <div className="space-y-3 p-5 text-sm" data-testid="void-dialog">
        <dl className="space-y-1 rounded-md bg-page px-3 py-2 text-xs">
          <FigureRow label="Method:" value={payment.payment_method} valueClassName="font-semibold" />
          <FigureRow label="Amount:" value={money(payment.amount_cents)} valueClassName="font-semibold" />
          <FigureRow label="Recorded:" value={payment.payment_date} valueClassName="font-semibold" />
        </dl>
        <ReasonField error={error} label="Reason for Cancellation *" name="voidReason" placeholder="Provide a mandatory audit reason for cancelling this payment..." value={reason} onChange={setReason} />
        <DialogButtons onCancel={onClose} actionLabel="Cancel Payment" onAction={confirm} disabled={busy || !reason.trim()} danger testId="confirm-void-payment" />
      </div>
    </Modal>
  );
}
