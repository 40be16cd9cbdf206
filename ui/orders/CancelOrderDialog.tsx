import { AlertTriangle } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import type { OrderDetail } from '../shared/api/records';
import { Modal } from '../shared/ui/Modal';
import { DialogButtons, ReasonField } from './dialogParts';
import { useReasonAction } from '../shared/ui/useDialogAction';

const CANCEL_REFUSED_TEXT =
  'This order cannot be cancelled: it is completed or cancelled already, or it has payments, and only an administrator may cancel an order with payments.';

/** "Cancel Order": a reason is required; a paid order warns first. */
export function CancelOrderDialog({
  order,
  userId,
  money,
  onClose,
  onDone,
}: {
  order: OrderDetail;
  userId: number;
  money: (cents: number) => string;
  onClose: () => void;
  onDone: () => void;
}) {
  const { reason, setReason, busy, error, submit } = useReasonAction('Please provide a reason for cancellation.');
  const confirm = () => submit(() => callCommand('cancel_order', { orderId: order.id, userId, reason }), onDone, CANCEL_REFUSED_TEXT);
  return (
    <Modal title="Cancel Order" onClose={onClose}>
      <div className="space-y-3 p-5 text-sm" data-testid="cancel-dialog">
        {order.amount_paid_cents > 0 && (
          <div className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-xs text-amber-900">
            <p className="font-bold">
              <AlertTriangle size={14} className="inline" /> Warning: Active Payments Exist
            </p>
            <p>
              This order has a recorded payment of {money(order.amount_paid_cents)}. Cancelling this order requires manual refund adjustment or supervisor
              verification.
            </p>
          </div>
        )}
        <ReasonField error={error} label="Reason for Cancellation" name="cancelReason" placeholder="Provide detailed reason for cancellation..." value={reason} onChange={setReason} />
        <DialogButtons
          cancelLabel="Keep Order"
          onCancel={onClose}
          actionLabel={busy ? 'Cancelling...' : 'Cancel Order'}
          onAction={confirm}
          disabled={busy || !reason.trim()}
          danger
          id="confirm-cancel-btn"
        />
      </div>
    </Modal>
  );
}
