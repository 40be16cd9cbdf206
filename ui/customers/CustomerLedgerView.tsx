import { useEffect, useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { CustomerDetails } from '../shared/api/records';
import { formatMoney } from '../shared/helpers/formatMoney';
import { ErrorBanner } from '../shared/ui/form';
import { Modal } from '../shared/ui/Modal';

/** One customer's totals and account statement with its running balance. */
export function CustomerLedgerView({ customerId, onClose }: { customerId: number; onClose: () => void }) {
  const [details, setDetails] = useState<CustomerDetails | null>(null);
  const [error, setError] = useState('');

  useEffect(() => {
    let live = true;
    callCommand('get_customer_details', { customerId })
      .then((d) => live && setDetails(d))
      // A failed load says so and can be closed, instead of loading for ever.
      .catch((e: unknown) => live && setError(errorText(e)));
    return () => {
      live = false;
    };
  }, [customerId]);

  const c = details?.customer;
  const title = c ? `${c.customer_code} · ${c.name}` : 'Customer Ledger';
  // The mobile and the area each isolated: an Arabic area leaves the mobile's digits in their order.
  const subtitle = c && (
    <>
      <bdi>{c.mobile}</bdi>
      {c.area && (
        <>
          {' · '}
          <bdi>{c.area}</bdi>
        </>
      )}
    </>
  );
  return (
    <Modal title={title} subtitle={subtitle} onClose={onClose} wide>
      <div className="space-y-4 p-5">
        <ErrorBanner text={error} />
        {!details && !error && <p className="text-sm text-ink-soft">Loading…</p>}
        {details && (
          <>
            <div className="grid grid-cols-3 gap-3 text-center">
              {[
                ['Total Orders', String(details.total_orders)],
                ['Total Paid', formatMoney(details.total_paid_cents)],
                ['Outstanding', formatMoney(details.customer.outstanding_balance_cents)],
              ].map(([label, value]) => (
                <div key={label} className="rounded-md border border-line p-3">
                  <p className="text-xs text-ink-soft">
                    <bdi>{label}</bdi>
                  </p>
                  <p className="font-bold text-ink">
                    <bdi>{value}</bdi>
                  </p>
                </div>
              ))}
            </div>
            <h4 className="text-sm font-bold text-ink">Account Statement</h4>
            {details.ledger.length === 0 ? (
              <p className="text-sm text-ink-soft">No transactions yet.</p>
            ) : (
              <table className="w-full text-sm" data-testid="ledger">
                <thead>
                  <tr className="text-start text-xs text-ink-soft">
                    <th className="text-start">
                      <bdi>Date</bdi>
                    </th>
                    <th className="text-start">
                      <bdi>Description</bdi>
                    </th>
                    <th className="text-end">
                      <bdi>Debit</bdi>
                    </th>
                    <th className="text-end">
                      <bdi>Credit</bdi>
                    </th>
                    <th className="text-end">
                      <bdi>Balance</bdi>
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {details.ledger.map((line) => (
                    <tr key={`${line.transaction_type}-${line.id}`} className="border-t border-line">
                      <td className="py-1">
                        <bdi>{line.transaction_date}</bdi>
                      </td>
                      <td className="py-1">
                        <bdi>{line.description}</bdi>
                      </td>
                      <td className="py-1 text-end">
                        <bdi>{line.debit_cents > 0 ? formatMoney(line.debit_cents) : ''}</bdi>
                      </td>
                      <td className="py-1 text-end">
                        <bdi>{line.credit_cents > 0 ? formatMoney(line.credit_cents) : ''}</bdi>
                      </td>
                      <td className="py-1 text-end">
                        <bdi>{formatMoney(line.running_balance_cents)}</bdi>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
          </>
        )}
      </div>
    </Modal>
  );
}
