import { useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { OrderDetail } from '../shared/api/records';
import { ErrorBanner, Field, inputClass } from '../shared/ui/form';
import { Modal } from '../shared/ui/Modal';
import { PAYMENT_METHODS } from '../shared/orders/paymentMethods';
import { DialogButtons } from './dialogParts';
import { outstandingCents, paymentAmountCheck, trimmedOrNull } from './orderLogic';
import { useDialogAction } from '../shared/ui/useDialogAction';

/** "Record Order Payment": opens with the outstanding amount; more than it is refused before any call. */
export function PaymentDialog({
  order,
  userId,
  symbol,
  money,
  onClose,
  onDone,
}: {
  order: OrderDetail;
  userId: number | null;
  symbol: string;
  money: (cents: number) => string;
  onClose: () => void;
  onDone: () => void;
}) {
  const outstanding = outstandingCents(order);
  const [amount, setAmount] = useState(() => String(outstanding / 100));
  const [method, setMethod] = useState('CASH');
  const [reference, setReference] = useState('');
  const [notes, setNotes] = useState('');
  const { busy, error, setError, run } = useDialogAction();

  const submit = () => {
    if (userId === null) return;
    const checked = paymentAmountCheck(amount, outstanding, symbol);
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    void run(
      () =>
        callCommand('record_payment', {
          input: {
            order_id: order.id,
            amount_cents: checked.cents,
            payment_method: method,
            reference_number: trimmedOrNull(reference),
            notes: trimmedOrNull(notes),
            recorded_by: userId,
          },
        }),
      onDone,
    );
  };

  return (
    <Modal title="Record Order Payment" onClose={onClose}>
      <div className="space-y-3 p-5 text-sm" data-testid="payment-dialog">
        <div className="flex justify-between rounded-md bg-page px-3 py-2">
          <bdi className="text-ink-soft">Current Outstanding:</bdi>
          <b>
            <bdi>{money(outstanding)}</bdi>
          </b>
        </div>
        <ErrorBanner text={error} />
        <Field label={`Payment Amount (${symbol}) *`}>
          <input name="paymentAmount" type="number" step="0.01" min="0.01" className={inputClass} value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label="Payment Method *">
          <select name="paymentMethod" className={inputClass} value={method} onChange={(e) => setMethod(e.target.value)}>
            {PAYMENT_METHODS.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Reference Number (Optional)">
          <input name="paymentReference" className={inputClass} placeholder="e.g. Txn ID, cheque number" value={reference} onChange={(e) => setReference(e.target.value)} />
        </Field>
        <Field label="Internal Notes (Optional)">
          <input
            name="paymentNotes"
            className={inputClass}
            placeholder="e.g. Received by supervisor, partial payment"
            value={notes}
            onChange={(e) => setNotes(e.target.value)}
          />
        </Field>
        <DialogButtons onCancel={onClose} actionLabel="Submit Payment" onAction={submit} disabled={busy} testId="submit-payment" />
      </div>
    </Modal>
  );
}
