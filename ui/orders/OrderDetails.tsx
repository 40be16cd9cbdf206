import { ArrowLeft, ChevronDown, Plus, X } from 'lucide-react';
import { lazy, Suspense, useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { OrderDetail, OrderPaymentEntry, PickupDeliveryRow } from '../shared/api/records';
import { useFormatMoney } from '../shared/helpers/formatMoney';
import { openExternalUrl } from '../shared/helpers/openExternalUrl';
import { isAdminRole } from '../shared/helpers/roles';
import { useLatestRequest } from '../shared/helpers/useLatestRequest';
import { receiptCompany } from '../shared/print/company';
import { printThermalReceipt } from '../shared/print/printForms';
import { QrLabel } from '../shared/print/QrLabel';
import { ThermalReceipt } from '../shared/print/ThermalReceipt';
import { buildTrackingUrl } from '../shared/print/tracking';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { FigureRow } from '../shared/ui/FigureRow';
import { primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { Layer, useLayer } from '../shared/ui/layerStack';
import { Badge, PaymentBadge, StatusBadge } from './Badges';
import { CancelOrderDialog } from './CancelOrderDialog';
import { ItemEditor } from './ItemEditor';
import { LogisticsTaskDialog } from './LogisticsTaskDialog';
import { canCancel, invoiceDataOf, isOpenStatus, outstandingCents, qrLabelDataOf, ratePercent, taskColour, whatsAppUrl } from './orderLogic';
import { PaymentDialog } from './PaymentDialog';
import { QrDialog } from './QrDialog';
import { StatusDialog } from './StatusDialog';
import { VoidPaymentDialog } from './VoidPaymentDialog';

const InvoicePreview = lazy(() => import('../shared/print/InvoicePreview').then((m) => ({ default: m.InvoicePreview })));

type OpenDialog = 'status' | 'cancel' | 'payment' | 'items' | 'logistics' | 'invoice' | 'qr' | { void: OrderPaymentEntry } | null;

function Section({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section className="rounded-lg border border-line bg-white p-3">
      <div className="mb-2 flex items-center justify-between">
        <h3 className="text-xs font-bold tracking-wide text-ink-soft uppercase">{title}</h3>
        {action}
      </div>
      {children}
    </section>
  );
}

/** A label and its value, each isolated: "Order Date:" and "+AED 5.00" keep their order on a right-to-left page. */
function Line({ label, value, className = '' }: { label: string; value: ReactNode; className?: string }) {
  return <FigureRow label={label} value={value} className={`gap-2 ${className}`} labelClassName="text-ink-soft" />;
}

function ActionsMenu({ actions }: { actions: { label: string; onClick: () => void; testId: string }[] }) {
  const [open, setOpen] = useState(false);
  useLayer(() => setOpen(false), open);
  return (
    <div className="relative">
      <button type="button" className={secondaryButtonClass} onClick={() => setOpen((o) => !o)} data-testid="order-actions">
        Print / Actions <ChevronDown size={14} className="inline" />
      </button>
      {open && (
        <div className="absolute end-0 z-10 mt-1 w-52 rounded-md border border-line bg-white py-1 shadow-lg">
          {actions.map((a) => (
            <button
              key={a.label}
              type="button"
              data-testid={a.testId}
              className="block w-full px-3 py-1.5 text-start text-sm hover:bg-page"
              onClick={() => {
                setOpen(false);
                a.onClick();
              }}
            >
              {a.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

/**
 * The drawer of one order over the orders list: its customer, schedule,
 * tasks, history, payments, garments and money, and every action on it.
 * Changes that alter the order reload it and tell the screen (`onOrderUpdated`).
 */
export function OrderDetails({ orderId, onClose, onOrderUpdated }: { orderId: number; onClose: () => void; onOrderUpdated: () => void }) {
  const user = useAuthStore((s) => s.user);
  const company = useCompanyStore();
  const money = useFormatMoney();
  const begin = useLatestRequest();
  const [order, setOrder] = useState<OrderDetail | null>(null);
  // Null while the order's tasks could not be read: never drawn as "none scheduled".
  const [tasks, setTasks] = useState<PickupDeliveryRow[] | null>(null);
  const [loading, setLoading] = useState(true);
  // Why the order or its tasks could not be loaded (a busy server included): shown, never an empty list.
  const [loadError, setLoadError] = useState<string | null>(null);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const userId = user?.id ?? 1;
  const symbol = company.currencySymbol || 'AED';
  // Esc closes the drawer; a dialog or the menu opened in it is a layer above and closes first.
  useLayer(onClose);

  const load = useCallback(async () => {
    const isLatest = begin();
    setLoading(true);
    setLoadError(null);
    try {
      const detail = await callCommand('get_order_details', { orderId });
      if (!isLatest()) return;
      setOrder(detail);
      // Both filters "ALL" and no dates: every task of this order.
      const all = await callCommand('list_all_pickup_delivery', { startDate: null, endDate: null, typeFilter: 'ALL', statusFilter: 'ALL', orderId });
      if (isLatest()) setTasks(all.filter((t) => t.order_id === orderId));
    } catch (error) {
      if (isLatest()) {
        setTasks(null);
        setLoadError(errorText(error));
      }
    }
    if (isLatest()) setLoading(false);
  }, [orderId, begin]);

  useEffect(() => {
    if (!useCompanyStore.getState().isLoaded) void useCompanyStore.getState().loadCompany();
    void load();
  }, [load]);

  const changed = async () => {
    setDialog(null);
    await load();
    onOrderUpdated();
  };

  const invoice = useMemo(() => order && invoiceDataOf(order, receiptCompany(company)), [order, company]);
  const label = useMemo(() => order && invoice && qrLabelDataOf(order, buildTrackingUrl(invoice), company.name), [order, invoice, company.name]);

  const sendWhatsApp = () => {
    if (order) void openExternalUrl(whatsAppUrl(order, { name: company.name, phone: company.phone, currencySymbol: company.currencySymbol }));
  };

  let body: ReactNode;
  if (loading && !order) body = <p className="p-6 text-center text-sm text-ink-soft"><bdi>Loading order details...</bdi></p>;
  else if (!order)
    body = (
      <p role="alert" className="p-6 text-center text-sm text-red-700">
        <bdi>Failed to load order.</bdi> {loadError && <bdi>{loadError}</bdi>}
      </p>
    );
  else {
    const outstanding = outstandingCents(order);
    const isAdmin = isAdminRole(user?.role);
    body = (
      <>
        <div className="flex-1 space-y-3 overflow-y-auto p-4 text-sm">
          {loadError && (
            <div role="alert" className="rounded-md border border-red-200 bg-red-50 px-3 py-2 text-red-700">
              <bdi>{loadError}</bdi>
            </div>
          )}
          {/* Each value is isolated: a mobile, a code, a date or an English line keeps its own order on a right-to-left page. */}
          <Section title="Customer Details">
            <p className="font-semibold">
              <bdi>{order.customer_name}</bdi>
            </p>
            <p className="text-xs text-ink-soft">
              <bdi>{order.customer_code}</bdi>
            </p>
            <p className="text-xs">
              <bdi data-testid="customer-mobile">{order.customer_mobile}</bdi>
            </p>
          </Section>
          <Section title="Delivery Schedule">
            <dl>
              <Line label="Order Date:" value={order.order_date} />
              <Line label="Expected:" value={order.expected_delivery_date || 'Normal Delivery'} />
              <Line label="Priority:" value={order.priority} />
            </dl>
          </Section>
          <Section
            title="Logistics Tasks"
            action={
              <button type="button" className="text-xs font-semibold text-brand" onClick={() => setDialog('logistics')} data-testid="add-task">
                <Plus size={12} className="inline" /> Add
              </button>
            }
          >
            {tasks === null ? (
              <p className="text-xs text-ink-soft"><bdi>The tasks could not be loaded.</bdi></p>
            ) : tasks.length === 0 ? (
              <p className="text-xs text-ink-soft"><bdi>No logistics tasks scheduled.</bdi></p>
            ) : (
              <ul className="space-y-2">
                {tasks.map((t) => (
                  <li key={t.id} className="rounded-md bg-page p-2 text-xs" data-testid="order-task">
                    <div className="flex gap-1">
                      <Badge text={t.type} colour={taskColour(t.status)} />
                      <Badge text={t.status} colour={taskColour(t.status)} />
                    </div>
                    <div>
                      <bdi>
                        {t.scheduled_date} {t.time_slot_name ?? ''}
                      </bdi>
                    </div>
                    {t.assigned_driver_name && (
                      <div>
                        <bdi>Driver: {t.assigned_driver_name}</bdi>
                      </div>
                    )}
                    {t.address && (
                      <div>
                        <bdi>{t.address}</bdi>
                      </div>
                    )}
                    {t.notes && (
                      <div className="italic">
                        <bdi>"{t.notes}"</bdi>
                      </div>
                    )}
                  </li>
                ))}
              </ul>
            )}
          </Section>
          <Section title="Status History">
            <ul className="space-y-1 text-xs">
              {order.status_history.map((h) => (
                <li key={h.id} data-testid="history-entry">
                  <bdi>
                    <b>{h.new_status}</b> · {h.changed_at.split('T')[0]} · By: {h.changed_by_name ?? 'System'}
                  </bdi>
                  {h.notes && (
                    <div className="text-ink-soft">
                      <bdi>{h.notes}</bdi>
                    </div>
                  )}
                </li>
              ))}
            </ul>
          </Section>
          <Section title="Payment History">
            {order.payments.length === 0 ? (
              <p className="text-xs text-ink-soft"><bdi>No payments recorded.</bdi></p>
            ) : (
              <ul className="space-y-2 text-xs">
                {order.payments.map((p) => (
                  <li key={p.id} className="rounded-md bg-page p-2" data-testid="payment-entry">
                    <div className={`flex justify-between font-semibold ${p.is_void ? 'line-through opacity-60' : ''}`}>
                      <bdi>{p.payment_method}</bdi>
                      <bdi>{money(p.amount_cents)}</bdi>
                    </div>
                    <div className="text-ink-soft">
                      <bdi>{p.payment_date}</bdi>
                    </div>
                    {p.reference_number && (
                      <div>
                        <bdi>Ref: {p.reference_number}</bdi>
                      </div>
                    )}
                    {p.notes && (
                      <div className="italic">
                        <bdi>"{p.notes}"</bdi>
                      </div>
                    )}
                    {p.is_void && (
                      <div className="text-red-700">
                        <bdi>Cancelled by admin: "{p.void_reason || 'No reason'}"</bdi>
                      </div>
                    )}
                    {isAdmin && !p.is_void && (
                      <button type="button" className="mt-1 text-red-600 underline" onClick={() => setDialog({ void: p })} data-testid="void-payment">
                        Cancel Payment
                      </button>
                    )}
                  </li>
                ))}
              </ul>
            )}
          </Section>
          <Section
            title="Garments Checklist"
            action={
              <button
                type="button"
                className="text-xs font-semibold text-brand disabled:opacity-40"
                disabled={order.status === 'CANCELLED'}
                onClick={() => setDialog('items')}
                data-testid="edit-items"
              >
                Edit Items
              </button>
            }
          >
            <p className="mb-1 text-xs text-ink-soft">
              <bdi data-testid="item-count">{order.items.length} item(s)</bdi>
            </p>
            {/* Aligned by logical sides, so the columns keep apart in either writing direction. */}
            <table className="w-full text-xs">
              <thead className="text-start text-ink-soft">
                <tr>
                  <th className="text-start">
                    <bdi>Garment</bdi>
                  </th>
                  <th className="text-start">
                    <bdi>Service</bdi>
                  </th>
                  <th className="text-end">
                    <bdi>Qty</bdi>
                  </th>
                  <th className="text-end">
                    <bdi>Rate</bdi>
                  </th>
                  <th className="text-end">
                    <bdi>Total</bdi>
                  </th>
                </tr>
              </thead>
              <tbody>
                {order.items.map((i) => (
                  <tr key={i.id} className="border-t border-line">
                    <td>
                      <bdi>{i.item_name}</bdi>
                    </td>
                    <td>
                      <bdi>{i.service_name}</bdi>
                    </td>
                    <td className="text-end">{i.quantity}</td>
                    <td className="text-end">
                      <bdi>{money(i.unit_price_cents)}</bdi>
                    </td>
                    <td className="text-end">
                      <bdi>{money(i.line_total_cents)}</bdi>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </Section>
          <Section title="Authoritative Price Calculation">
            <dl className="space-y-1" data-testid="order-money">
              <Line label="Subtotal:" value={money(order.subtotal_cents)} />
              {order.priority_surcharge_amount_cents > 0 && (
                <Line label={`Priority Surcharge (${order.priority}):`} value={`+${money(order.priority_surcharge_amount_cents)}`} />
              )}
              {order.discount_amount_cents > 0 && <Line label={`Discount (${order.discount_type}):`} value={`-${money(order.discount_amount_cents)}`} />}
              {order.delivery_charge_cents > 0 && <Line label="Delivery Charge:" value={money(order.delivery_charge_cents)} />}
              {order.tax_amount_cents > 0 && <Line label={`VAT (${ratePercent(order.tax_rate_basis_points)}):`} value={money(order.tax_amount_cents)} />}
              <Line label="Grand Total:" value={<b data-testid="grand-total">{money(order.grand_total_cents)}</b>} className="border-t border-line pt-1" />
              <Line label="Amount Paid:" value={money(order.amount_paid_cents)} />
              <Line
                label="Outstanding Balance:"
                value={
                  <b data-testid="outstanding" className={outstanding > 0 ? 'text-red-700' : 'text-green-700'}>
                    {money(outstanding)}
                  </b>
                }
              />
            </dl>
            {outstanding > 0 && order.status !== 'CANCELLED' && (
              <button type="button" className={`${primaryButtonClass} mt-2 w-full`} onClick={() => setDialog('payment')} data-testid="record-payment">
                Record Payment
              </button>
            )}
          </Section>
          {order.order_notes && (
            <Section title="Order Notes">
              <p className="text-xs">
                <bdi>{order.order_notes}</bdi>
              </p>
            </Section>
          )}
          {order.garment_instructions && (
            <Section title="Garment Instructions">
              <p className="text-xs">
                <bdi>{order.garment_instructions}</bdi>
              </p>
            </Section>
          )}
        </div>
        <footer className="flex flex-wrap justify-end gap-2 border-t border-line p-3">
          {isOpenStatus(order.status) && (
            <button type="button" className={primaryButtonClass} onClick={() => setDialog('status')} data-testid="update-status">
              Update Status
            </button>
          )}
          {canCancel(order.status) && (
            <button type="button" className="rounded-md border border-red-300 px-4 py-2 text-sm text-red-700" onClick={() => setDialog('cancel')} data-testid="cancel-order">
              Cancel Order
            </button>
          )}
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            Close
          </button>
        </footer>
      </>
    );
  }

  return (
    <div className="fixed inset-0 z-[60] flex justify-end">
      <div className="absolute inset-0 bg-black/40" onClick={onClose} data-testid="drawer-backdrop" />
      <aside role="dialog" aria-label="Order Details" className="relative flex h-full w-full max-w-xl flex-col bg-page shadow-2xl" data-testid="order-details">
        <header className="flex items-center gap-2 border-b border-line bg-white p-3">
          <button type="button" aria-label="Back" className="md:hidden" onClick={onClose}>
            <ArrowLeft size={18} />
          </button>
          <div className="flex-1">
            <h2 className="font-bold text-ink">
              <bdi data-testid="drawer-order-number">{order?.order_number ?? ''}</bdi>
            </h2>
            {order && (
              <div className="flex gap-1">
                <StatusBadge status={order.status} />
                <PaymentBadge status={order.payment_status} />
              </div>
            )}
          </div>
          {order && (
            <ActionsMenu
              actions={[
                { label: 'Print 80mm Receipt', onClick: () => void printThermalReceipt(), testId: 'print-receipt' },
                { label: 'Print Invoice', onClick: () => setDialog('invoice'), testId: 'print-invoice-action' },
                { label: 'Show QR Code', onClick: () => setDialog('qr'), testId: 'show-qr' },
                { label: 'Share via WhatsApp', onClick: sendWhatsApp, testId: 'share-whatsapp' },
              ]}
            />
          )}
          <button type="button" aria-label="Close" className="hidden text-ink-soft md:block" onClick={onClose}>
            <X size={18} />
          </button>
        </header>
        {body}
      </aside>

      {/* Mounted while the drawer is open, so the print functions find them. */}
      {invoice && <ThermalReceipt data={invoice} />}
      {label && <QrLabel data={label} />}

      {order && dialog === 'status' && <StatusDialog order={order} userId={userId} onClose={() => setDialog(null)} onDone={changed} />}
      {order && dialog === 'cancel' && <CancelOrderDialog order={order} userId={userId} money={money} onClose={() => setDialog(null)} onDone={changed} />}
      {order && dialog === 'payment' && (
        <PaymentDialog order={order} userId={user ? user.id : null} symbol={symbol} money={money} onClose={() => setDialog(null)} onDone={changed} />
      )}
      {order && dialog !== null && typeof dialog === 'object' && (
        <VoidPaymentDialog payment={dialog.void} userId={userId} money={money} onClose={() => setDialog(null)} onDone={changed} />
      )}
      {order && dialog === 'items' && <ItemEditor order={order} userId={userId} symbol={symbol} money={money} onClose={() => setDialog(null)} onDone={changed} />}
      {order && dialog === 'logistics' && (
        <LogisticsTaskDialog
          order={order}
          onClose={() => setDialog(null)}
          onDone={() => {
            setDialog(null);
            void load();
          }}
        />
      )}
      {order && label && dialog === 'qr' && <QrDialog label={label} onClose={() => setDialog(null)} />}
      {invoice && dialog === 'invoice' && (
        <Suspense fallback={null}>
          <Layer onEscape={() => setDialog(null)}>
            <InvoicePreview invoice={invoice} saveLabel={`Download PDF (Invoice-${invoice.orderNumber}.pdf)`} onClose={() => setDialog(null)} />
          </Layer>
        </Suspense>
      )}
    </div>
  );
}
