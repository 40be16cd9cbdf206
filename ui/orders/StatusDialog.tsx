import { useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { OrderDetail } from '../shared/api/records';
import { ErrorBanner, Field, inputClass } from '../shared/ui/form';
import { Modal } from '../shared/ui/Modal';
import { DialogButtons } from './dialogParts';
import { nextStatus, statusTargets } from './orderLogic';
import { useDialogAction } from '../shared/ui/useDialogAction';

/** "Update Order Status": any other status, the next one preselected, with optional notes. */
export function StatusDialog({ order, userId, onClose, onDone }: { order: OrderDetail; userId: number; onClose: () => void; onDone: () => void }) {
  const [target, setTarget] = useState(() => nextStatus(order.status));
  const [notes, setNotes] = useState('');
  const { busy, error, run } = useDialogAction();
  const confirm = () =>
    run(
      () => callCommand('update_order_status', { orderId: order.id, newStatus: target, userId, notes: notes || null }),
      onDone,
      `The order cannot move from ${order.status} to ${target}.`,
    );
  return (
    <Modal title="Update Order Status" onClose={onClose}>
      <div className="space-y-3 p-5 text-sm" data-testid="status-dialog">
        <ErrorBanner text={error} />
        <Field label="Select Target Status *">
          <select name="targetStatus" className={inputClass} value={target} onChange={(e) => setTarget(e.target.value)}>
            {target === '' && <option value="">--</option>}
            {statusTargets(order.status).map((s) => (
              <option key={s.value} value={s.value}>
                {s.label}
              </option>
            ))}
          </select>
        </Field>
        <p className="text-xs text-ink-soft">
          <bdi>Current: {order.status}</bdi>
        </p>
        <p className="text-xs text-ink-soft">
          <bdi>• Next status auto-selected. Select any target status directly.</bdi>
        </p>
        <Field label="Transition Notes (Optional)">
          <textarea
            name="statusNotes"
            rows={2}
            className={inputClass}
            placeholder="E.g., Garment washed and ready for ironing"
            value={notes}
            onChange={(e) => setNotes(e.target.value)}
          />
        </Field>
        <DialogButtons onCancel={onClose} actionLabel={busy ? 'Updating...' : 'Confirm'} onAction={confirm} disabled={busy || !target} testId="confirm-status" />
      </div>
    </Modal>
  );
}
