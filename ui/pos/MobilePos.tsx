import { Check, Loader2, Minus, Plus, ShoppingBag, Shirt } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import type { Customer } from '../shared/api/records';
import { printThermalReceipt } from '../shared/print/printForms';
import { ThermalReceipt } from '../shared/print/ThermalReceipt';
import { inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { useLayer } from '../shared/ui/layerStack';
import { Overlay } from '../shared/ui/Overlay';
import { useListKeys } from '../shared/ui/useListKeys';
import { FigureRow } from '../shared/ui/FigureRow';
import { priorityLabel, type DiscountType, type PaymentMethod, type Priority } from './posLogic';
import { SuccessDialog } from './SuccessDialog';
import { useCustomerSearch } from './useCustomerSearch';
import { usePosOrder } from './usePosOrder';

const CHECKS = {
  noCustomer: 'Please select a customer or Walk-in Customer.',
  emptyCart: 'Your cart is empty.',
};

/** The narrow-window point of sale: tap a garment to add it with the chosen service; the cart is a sheet. */
export function MobilePos() {
  const pos = usePosOrder(1);
  const [search, setSearch] = useState('');
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const [serviceId, setServiceId] = useState<number | null>(null);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [pickCustomer, setPickCustomer] = useState(false);
  const [customerSearch, setCustomerSearch] = useState('');
  const matches = useCustomerSearch(pos.customers, customerSearch, 6);
  useLayer(() => setPickCustomer(false), pickCustomer);
  // "Walk-in Customer" first, then the matches.
  const choices = [null, ...matches];
  const choose = (c: Customer | null) => {
    if (c) pos.chooseCustomer(c);
    else pos.setCustomerId(pos.walkinId);
    setPickCustomer(false);
    setCustomerSearch('');
  };
  const listKeys = useListKeys(choices.length, customerSearch, (index) => choose(choices[index]));
  const symbol = pos.currencySymbol;
  // The amount first on this terminal: "12.50 AED".
  const money = (cents: number) => `${(cents / 100).toFixed(2)} ${symbol}`;

  // The walk-in customer is preselected once the start data is there, and the first service.
  useEffect(() => {
    if (!pos.loading) pos.setCustomerId(pos.walkinId);
  }, [pos.loading, pos.walkinId]);
  useEffect(() => {
    if (serviceId === null && pos.services.length > 0) setServiceId(pos.services[0].id);
  }, [pos.services, serviceId]);

  const items = useMemo(() => {
    const q = search.toLowerCase();
    return pos.items.filter((i) => (categoryId === null || i.category_id === categoryId) && (!q || i.name.toLowerCase().includes(q)));
  }, [pos.items, search, categoryId]);
  const sid = serviceId ?? 1;
  const serviceName = pos.services.find((s) => s.id === sid)?.name ?? 'Service';
  const pieces = pos.cart.reduce((sum, l) => sum + l.quantity, 0);

  const tap = (itemId: number) => {
    const item = pos.items.find((i) => i.id === itemId)!;
    const price = item.prices.find((p) => p.service_id === sid)?.price_cents ?? 0;
    const key = `${item.id}-${sid}`;
    pos.setCart((cart) =>
      cart.some((l) => l.key === key)
        ? cart.map((l) => (l.key === key ? { ...l, quantity: l.quantity + 1 } : l))
        : [...cart, { key, item_id: item.id, item_name: item.name, service_id: sid, service_name: serviceName, quantity: 1, unit_price_cents: price }],
    );
  };
  const step = (key: string, delta: number) =>
    pos.setCart((cart) => cart.map((l) => (l.key === key ? { ...l, quantity: l.quantity + delta } : l)).filter((l) => l.quantity > 0));

  if (pos.loading) {
    return (
      <p className="flex items-center justify-center gap-2 p-8 text-sm text-ink-soft">
        <Loader2 className="h-5 w-5 animate-spin" /> Loading item catalog...
      </p>
    );
  }
  const totals = pos.totals;
  const customerName = pos.selectedCustomer?.name ?? 'Walk-in Customer';

  return (
    <div className="space-y-3" data-testid="mobile-pos">
      <div className="space-y-2 rounded-xl border border-line bg-white p-3">
        <input className={inputClass} placeholder="Search garment..." value={search} onChange={(e) => setSearch(e.target.value)} />
        <select className={inputClass} value={categoryId ?? ''} onChange={(e) => setCategoryId(e.target.value ? Number(e.target.value) : null)}>
          <option value="">All Categories</option>
          {pos.categories.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
        <div className="no-scrollbar flex gap-1 overflow-x-auto">
          {pos.services.map((s) => (
            <button
              key={s.id}
              type="button"
              onClick={() => setServiceId(s.id)}
              className={`shrink-0 rounded-full border px-3 py-1 text-xs font-semibold ${s.id === sid ? 'border-brand bg-brand text-white' : 'border-line'}`}
            >
              {s.name}
            </button>
          ))}
        </div>
      </div>
      {items.length === 0 ? (
        <p className="py-8 text-center text-sm text-ink-soft">No garments found in this category.</p>
      ) : (
        <div className="grid grid-cols-3 gap-2">
          {items.map((item) => {
            const count = pos.cart.find((l) => l.key === `${item.id}-${sid}`)?.quantity ?? 0;
            return (
              <button key={item.id} type="button" onClick={() => tap(item.id)} className="relative flex flex-col items-center gap-1 rounded-lg border border-line bg-white p-2 text-xs">
                {count > 0 && <span className="absolute top-1 right-1 rounded-full bg-brand px-1.5 text-[10px] font-bold text-white">{count}</span>}
                {item.image_path ? <img src={item.image_path} alt="" loading="lazy" className="h-10 w-10 object-contain" /> : <Shirt className="h-10 w-10 text-ink-faint" />}
                <span dir="auto" className="line-clamp-2 font-semibold">
                  {item.name}
                </span>
                <bdi className="text-ink-soft">{money(item.prices.find((p) => p.service_id === sid)?.price_cents ?? 0)}</bdi>
              </button>
            );
          })}
        </div>
      )}
      {pieces > 0 && !sheetOpen && (
        <button type="button" onClick={() => setSheetOpen(true)} className="fixed inset-x-3 bottom-20 z-40 flex items-center gap-3 rounded-xl bg-brand px-4 py-3 text-white shadow-lg">
          <ShoppingBag className="h-5 w-5" />
          <span className="font-bold">{pieces}</span>
          <span className="flex-1 text-start text-sm">
            View Order Cart
            <br />
            <bdi className="text-xs opacity-80">{customerName}</bdi>
          </span>
          <bdi className="font-bold">{money(pos.grandTotal)}</bdi>
        </button>
      )}
      {sheetOpen && (
        // Over the bottom navigation, with its buttons outside the scrolled part: always in reach.
        <Overlay label="Mobile Order Cart" onClose={() => setSheetOpen(false)} place="bottom" focusField={false} panelClassName="flex max-h-[90dvh] w-full flex-col rounded-t-2xl bg-white">
          <div className="min-h-0 flex-1 overflow-y-auto p-4" data-testid="cart-sheet-body">
            <h2 className="text-lg font-bold">Mobile Order Cart</h2>
            <p className="text-xs text-ink-soft">
              <bdi>{pieces} items selected</bdi>
            </p>
            <div className="mt-3 rounded-lg border border-line p-2 text-sm">
              <div className="flex items-center justify-between">
                <div>
                  <p className="font-semibold">
                    <bdi>{customerName}</bdi>
                  </p>
                  <p className="text-xs text-ink-soft">
                    <bdi>{pos.selectedCustomer ? pos.selectedCustomer.mobile : 'Tap Change to select customer'}</bdi>
                  </p>
                </div>
                <button type="button" className={secondaryButtonClass} onClick={() => setPickCustomer((v) => !v)}>
                  {pickCustomer ? 'Close' : 'Change'}
                </button>
              </div>
              {pickCustomer && (
                <div className="mt-2 space-y-1">
                  <input
                    className={inputClass}
                    placeholder="Search customer name or mobile..."
                    value={customerSearch}
                    onChange={(e) => setCustomerSearch(e.target.value)}
                    onKeyDown={listKeys.onKeyDown}
                  />
                  {choices.map((c, index) => (
                    <button
                      key={c?.id ?? 'walk-in'}
                      type="button"
                      {...listKeys.entryProps(index)}
                      className="flex w-full items-center justify-between rounded px-2 py-1 text-start hover:bg-page data-[active]:bg-brand-light"
                      onClick={() => choose(c)}
                    >
                      <span>
                        <bdi>{c?.name ?? 'Walk-in Customer'}</bdi> <bdi className="text-ink-soft">{c?.mobile}</bdi>
                      </span>
                      {(c?.id ?? pos.walkinId) === pos.customerId && <Check className="h-4 w-4 text-brand" />}
                    </button>
                  ))}
                </div>
              )}
            </div>
            <ul className="mt-3 space-y-2">
              {pos.cart.map((l) => (
                <li key={l.key} className="flex items-center gap-2 text-sm" data-testid="mobile-cart-line">
                  <span className="flex-1">
                    <bdi>{l.item_name}</bdi>{' '}
                    <span className="text-xs text-ink-soft">
                      · <bdi>{l.service_name}</bdi>
                    </span>
                  </span>
                  <button type="button" aria-label="Less" className="rounded border border-line p-1" onClick={() => step(l.key, -1)}>
                    <Minus className="h-3 w-3" />
                  </button>
                  <span>{l.quantity}</span>
                  <button type="button" aria-label="More" className="rounded border border-line p-1" onClick={() => step(l.key, 1)}>
                    <Plus className="h-3 w-3" />
                  </button>
                  <bdi className="w-20 text-end">{money(l.quantity * l.unit_price_cents)}</bdi>
                </li>
              ))}
            </ul>
            <div className="mt-3 grid grid-cols-2 gap-2 text-xs font-semibold text-ink-soft">
              <div role="group" aria-label="Priority" className="col-span-2">
                Priority
                <div className="mt-1 grid grid-cols-3 gap-1">
                  {(['NORMAL', 'EXPRESS', 'URGENT'] as Priority[]).map((p) => (
                    <button key={p} type="button" onClick={() => pos.setOption('priority', p)} className={`rounded border px-1 py-1 ${pos.options.priority === p ? 'border-brand bg-brand text-white' : 'border-line'}`}>
                      {priorityLabel(p, pos.settings)}
                    </button>
                  ))}
                </div>
              </div>
              <label>
                Discount
                <div className="flex gap-1">
                  <select className={`${inputClass} w-16`} value={pos.options.discountType} onChange={(e) => pos.setOption('discountType', e.target.value as DiscountType)}>
                    <option value="FIXED">{symbol}</option>
                    <option value="PERCENT">%</option>
                  </select>
                  <input className={inputClass} type="number" min={0} value={pos.options.discountText} onChange={(e) => pos.setOption('discountText', e.target.value)} />
                </div>
              </label>
              <label>
                Delivery Fee
                <input className={inputClass} type="number" min={0} value={pos.options.deliveryText} onChange={(e) => pos.setOption('deliveryText', e.target.value)} />
              </label>
              <label>
                Delivery Date
                <input className={inputClass} type="date" value={pos.options.expectedDelivery} onChange={(e) => pos.setOption('expectedDelivery', e.target.value)} />
              </label>
              <label>
                Payment Method
                <select className={inputClass} value={pos.options.paymentMethod} onChange={(e) => pos.setOption('paymentMethod', e.target.value as PaymentMethod)}>
                  {['CASH', 'CARD', 'BANK_TRANSFER', 'OTHER'].map((m) => (
                    <option key={m}>{m}</option>
                  ))}
                </select>
              </label>
              <label>
                Amt Paid
                <input className={inputClass} type="number" step="0.01" value={pos.options.amountText} onChange={(e) => pos.setOption('amountText', e.target.value)} />
              </label>
              <label>
                Notes
                <input className={inputClass} placeholder="Instructions..." value={pos.options.notes} onChange={(e) => pos.setOption('notes', e.target.value)} />
              </label>
            </div>
            {pos.changeCents > 0 && (
              <p className="mt-2 text-xs font-semibold text-green-700">
                <bdi>Change: {money(pos.changeCents)}</bdi>
              </p>
            )}
            {totals && (
              <dl className="mt-3 space-y-1 rounded-lg bg-page p-3 text-sm" data-testid="mobile-totals">
                <FigureRow label="Subtotal" value={money(totals.subtotal_cents)} />
                {totals.surcharge_cents > 0 && <FigureRow label={`Surcharge (${pos.options.priority})`} value={`+${money(totals.surcharge_cents)}`} testId="total-surcharge" />}
                {totals.discount_cents > 0 && <FigureRow label="Discount" value={`-${money(totals.discount_cents)}`} />}
                {totals.delivery_charge_cents > 0 && <FigureRow label="Delivery Fee" value={money(totals.delivery_charge_cents)} />}
                {totals.tax_cents > 0 && <FigureRow label={`Tax (${(pos.settings.tax_rate_basis_points / 100).toFixed(1)}%)`} value={money(totals.tax_cents)} />}
                <FigureRow label="Grand Total" value={money(totals.grand_total_cents)} className="font-bold" />
              </dl>
            )}
          </div>
          {/* The sheet sits on the window's bottom edge: a refusal shown here grows it upward and moves no button. */}
          {pos.error && (
            <p role="alert" className="mx-4 mt-2 rounded-md border border-red-200 bg-red-50 p-2 text-sm text-red-700">
              <bdi>{pos.error}</bdi>
            </p>
          )}
          <div className="flex gap-2 border-t border-line p-4 pb-[max(1rem,env(safe-area-inset-bottom))]">
            <button type="button" className={secondaryButtonClass} onClick={() => setSheetOpen(false)}>
              Close
            </button>
            <button type="button" data-testid="save-order" className={`${primaryButtonClass} flex-1`} disabled={pos.saving} onClick={() => void pos.save(CHECKS)}>
              {pos.saving ? (
                'Saving...'
              ) : (
                <>
                  Save Order · <bdi>{money(pos.grandTotal)}</bdi>
                </>
              )}
            </button>
          </div>
        </Overlay>
      )}
      {pos.saved && (
        <>
          <ThermalReceipt data={pos.saved.invoice} />
          <SuccessDialog
            result={pos.saved.result}
            customerName={pos.saved.customer?.name ?? 'Walk-in Customer'}
            totalCents={pos.saved.totalCents}
            changeCents={pos.saved.changeCents}
            statusLabel="Payment Status:"
            actions={[
              { label: 'Send WhatsApp Receipt', onClick: pos.sendWhatsApp, testId: 'send-whatsapp' },
              { label: 'Print Thermal Receipt (80mm)', onClick: () => void printThermalReceipt(), testId: 'print-receipt' },
              {
                label: 'Close & Next Order',
                primary: true,
                testId: 'close-next',
                onClick: () => {
                  pos.startNext();
                  setSheetOpen(false);
                },
              },
            ]}
          />
        </>
      )}
    </div>
  );
}

