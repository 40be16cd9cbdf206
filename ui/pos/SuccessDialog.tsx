import { CheckCircle2 } from 'lucide-react';
import type { OrderCreated } from '../shared/api/records';
import { formatMoney } from '../shared/helpers/formatMoney';
import { statusForPeople } from '../shared/print/invoiceData';
import { Overlay } from '../shared/ui/Overlay';
import { FigureRow } from '../shared/ui/FigureRow';

/**
 * "Order Placed Successfully!" with the number, the customer, the total,
 * the change to hand back and the payment, and what to do next. Esc and
 * Ctrl+Enter take the primary action (the next order).
 */
export function SuccessDialog({
  result,
  customerName,
  totalCents,
  changeCents,
  statusLabel = 'Payment:',
  actions,
}: {
  result: OrderCreated;
  customerName: string;
  totalCents: number;
  changeCents: number;
  statusLabel?: string;
  actions: { label: string; onClick: () => void; primary?: boolean; testId: string }[];
}) {
  const next = actions.find((a) => a.primary)!.onClick;
  return (
    <Overlay
      label="Order Placed Successfully!"
      onClose={next}
      panelClassName="w-full max-w-sm rounded-xl bg-white p-6 text-center shadow-xl"
      testId="order-success"
      onKeyDown={(e) => {
        if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          next();
        }
      }}
    >
      <CheckCircle2 className="mx-auto h-12 w-12 text-green-700" />
      <h2 className="mt-2 text-lg font-bold text-ink">
        <bdi>Order Placed Successfully!</bdi>
      </h2>
      <p className="text-2xl font-extrabold text-brand" data-testid="order-number">
        {result.order_number}
      </p>
      <dl className="mt-3 space-y-1 text-sm">
        <FigureRow label="Customer:" value={customerName} labelClassName="text-ink-soft" valueClassName="font-semibold" />
        <FigureRow label="Total Amount:" value={formatMoney(totalCents)} testId="order-total" labelClassName="text-ink-soft" valueClassName="font-semibold" />
        {changeCents > 0 && <FigureRow label="Change:" value={formatMoney(changeCents)} testId="order-change" className="text-green-700" valueClassName="font-semibold" />}
        <FigureRow label={statusLabel} value={statusForPeople(result.payment_status)} labelClassName="text-ink-soft" valueClassName="font-semibold" />
      </dl>
      <div className="mt-4 grid gap-2">
        {actions.map((a) => (
          <button
            key={a.label}
            type="button"
            data-testid={a.testId}
            onClick={a.onClick}
            className={
              a.primary
                ? 'rounded-md bg-brand px-4 py-2 text-sm font-semibold text-white hover:bg-brand-dark'
                : 'rounded-md border border-line px-4 py-2 text-sm text-ink hover:bg-page'
            }
          >
            {a.label}
          </button>
        ))}
      </div>
    </Overlay>
  );
}
