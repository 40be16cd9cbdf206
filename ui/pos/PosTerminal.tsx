import { Eye, ImageOff, Minus, Plus, Search, Trash2, X } from 'lucide-react';
import { lazy, Suspense, useMemo, useState } from 'react';
import { CustomerForm } from '../shared/customers/CustomerForm';
import type { CatalogItem, Customer, OrderCreated } from '../shared/api/records';
import { formatMoney } from '../shared/helpers/formatMoney';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { printQrLabel, printThermalReceipt } from '../shared/print/printForms';
import { QrLabel } from '../shared/print/QrLabel';
import { ThermalReceipt } from '../shared/print/ThermalReceipt';
import { DialogFailed, FailsAlone } from '../shared/ui/FailsAlone';
import { inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { Layer, useLayer, useScreenKeys } from '../shared/ui/layerStack';
import { useListKeys } from '../shared/ui/useListKeys';
import { FigureRow } from '../shared/ui/FigureRow';
import { categoryCounts, looksLikePhone, priorityLabel, visibleItems } from './posLogic';
import { ServicePicker } from './ServicePicker';
import { ShortcutHints } from './ShortcutHints';
import { SuccessDialog } from './SuccessDialog';
import { useCustomerSearch } from './useCustomerSearch';
import { usePosOrder } from './usePosOrder';

const InvoicePreview = lazy(() => import('../shared/print/InvoicePreview').then((m) => ({ default: m.InvoicePreview })));

const CHECKS = {
  noCustomer: 'Please select a customer or click Walk-in.',
  emptyCart: 'Add at least one item.',
};

function ItemPicture({ item }: { item: CatalogItem }) {
  const [src, setSrc] = useState(item.image_path);
  const [triedWebp, setTriedWebp] = useState(false);
  if (!src) return <ImageOff className="h-10 w-10 text-ink-faint" />;
  return (
    <img
      src={src}
      alt=""
      loading="lazy"
      className="h-14 w-14 object-contain"
      onError={() => {
        if (!triedWebp && src.endsWith('.png')) {
          setTriedWebp(true);
          setSrc(`${src.slice(0, -4)}.webp`);
        } else {
          setSrc(null);
        }
      }}
    />
  );
}

function ItemCard({ item, onPick }: { item: CatalogItem; onPick: () => void }) {
  const [peek, setPeek] = useState(false);
  return (
    <div className="relative">
      <button
        type="button"
        data-testid="pos-item"
        onClick={onPick}
        className="flex h-28 w-full flex-col items-center justify-center gap-1 rounded-lg border border-line bg-white p-2 text-center text-xs font-semibold text-ink hover:border-brand"
      >
        <ItemPicture item={item} />
        <span dir="auto" className="line-clamp-2">
          {item.name}
        </span>
      </button>
      <span
        title="Hover to view enlarged photo"
        className="absolute top-1 right-1 rounded bg-white/80 p-0.5 text-ink-soft"
        onMouseEnter={() => setPeek(true)}
        onMouseLeave={() => setPeek(false)}
      >
        <Eye className="h-3.5 w-3.5" />
      </span>
      {peek && (
        <div className="pointer-events-none absolute start-full top-0 z-40 ms-2 w-48 rounded-lg border border-line bg-white p-2 shadow-xl" data-testid="item-peek">
          {item.image_path ? <img src={item.image_path} alt="" className="h-40 w-full object-contain" /> : <ImageOff className="mx-auto h-20 w-20" />}
          <p className="mt-1 text-sm font-bold">{item.name}</p>
          <p className="text-xs text-ink-soft">{item.category_name}</p>
        </div>
      )}
    </div>
  );
}

/**
 * The desktop point of sale: the catalogue grid, the cart, the customer,
 * the order options with the running total, and the success dialog with the
 * receipt, the QR label, the invoice PDF and the WhatsApp message. Esc
 * closes the topmost open list or dialog, and only with none open leaves the
 * terminal; Ctrl+Enter saves, and after a save closes.
 */
export function PosTerminal({
  walkinId,
  onOrderSaved,
  onCancel,
}: {
  walkinId: number;
  onOrderSaved: (result: OrderCreated) => void;
  onCancel: () => void;
}) {
  const t = useLanguageStore((s) => s.t);
  const pos = usePosOrder(walkinId);
  const [category, setCategory] = useState('All');
  const [itemSearch, setItemSearch] = useState('');
  const [picking, setPicking] = useState<CatalogItem | null>(null);
  const [customerSearch, setCustomerSearch] = useState('');
  const [listOpen, setListOpen] = useState(false);
  const [formMobile, setFormMobile] = useState<string | undefined | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const symbol = pos.currencySymbol;
  const money = formatMoney;

  const counts = useMemo(() => categoryCounts(pos.items), [pos.items]);
  const shown = useMemo(() => visibleItems(pos.items, category, itemSearch), [pos.items, category, itemSearch]);
  const matches = useCustomerSearch(pos.customers, customerSearch, 8);

  // The picker, the customer form, the success dialog and the invoice
  // preview are layers of their own and take Esc first.
  useLayer(() => setListOpen(false), listOpen);
  useScreenKeys((e) => {
    if (e.key === 'Escape') {
      onCancel();
    } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      if (pos.cart.length > 0 && !pos.saving && pos.customerId !== null) void pos.save(CHECKS);
    }
  });

  const changeQty = (key: string, delta: number) =>
    pos.setCart((cart) => cart.map((l) => (l.key === key ? { ...l, quantity: Math.max(1, l.quantity + delta) } : l)));

  const openCustomerForm = () => {
    setListOpen(false);
    setFormMobile(looksLikePhone(customerSearch) ? customerSearch.trim() : undefined);
  };
  const chooseCustomer = (customer: Customer) => {
    pos.chooseCustomer(customer);
    setCustomerSearch(customer.name);
    setListOpen(false);
  };
  // The list's last entry is "+ Create New Customer".
  const listKeys = useListKeys(matches.length + 1, customerSearch, (index) => {
    if (index === matches.length) openCustomerForm();
    else chooseCustomer(matches[index]);
  });

  const chooseWalkin = () => {
    pos.setCustomerId(pos.walkinId);
    setCustomerSearch('Walk-in Customer');
    setListOpen(false);
  };

  const customerLine = pos.selectedCustomer
    ? `${pos.selectedCustomer.customer_code} · ${pos.selectedCustomer.mobile}`
    : pos.customerId === null
      ? null
      : '';
  const totals = pos.totals;

  if (pos.loading) {
    return <p className="p-6 text-sm text-ink-soft">{t('common.loading')}</p>;
  }

  return (
    <div className="grid gap-4 lg:grid-cols-[1fr_420px]" data-testid="pos-terminal">
      {/* Catalogue */}
      <section className="min-w-0 rounded-xl border border-line bg-white p-4">
        <div className="mb-3 flex flex-wrap items-center gap-2">
          <select aria-label="Category" className={`${inputClass} w-auto`} value={category} onChange={(e) => setCategory(e.target.value)}>
            <option value="All">All Categories ({pos.items.length})</option>
            {counts.map((c) => (
              <option key={c.name} value={c.name}>
                {c.name} ({c.count})
              </option>
            ))}
          </select>
          {category !== 'All' && (
            <button type="button" title="Reset Category Filter" className={secondaryButtonClass} onClick={() => setCategory('All')}>
              All
            </button>
          )}
          <div className="relative min-w-48 flex-1">
            <Search className="absolute start-2 top-1/2 h-4 w-4 -translate-y-1/2 text-ink-faint" />
            <input
              aria-label="Search items"
              className={`${inputClass} ps-8`}
              placeholder="Search items by name..."
              value={itemSearch}
              onChange={(e) => setItemSearch(e.target.value)}
            />
            {itemSearch && (
              <button type="button" aria-label="Clear" className="absolute end-2 top-1/2 -translate-y-1/2" onClick={() => setItemSearch('')}>
                <X className="h-4 w-4" />
              </button>
            )}
          </div>
        </div>
        {shown.length === 0 ? (
          <p className="py-10 text-center text-sm text-ink-soft">No items found</p>
        ) : (
          <div className="grid grid-cols-[repeat(auto-fill,minmax(110px,1fr))] gap-2" data-testid="pos-grid">
            {shown.map((item) => (
              <ItemCard key={item.id} item={item} onPick={() => setPicking(item)} />
            ))}
          </div>
        )}
      </section>

      {/* Cart, customer, options */}
      <section className="flex flex-col gap-3">
        <div className={`rounded-xl border bg-white p-3 ${pos.customerId === null ? 'border-amber-400' : 'border-line'}`}>
          <div className="flex gap-2">
            <div className="relative flex-1">
              <input
                aria-label="Customer"
                className={inputClass}
                placeholder="Search customer by name or phone…"
                value={customerSearch}
                aria-expanded={listOpen}
                aria-controls="customer-list"
                onFocus={() => setListOpen(true)}
                onChange={(e) => {
                  setCustomerSearch(e.target.value);
                  setListOpen(true);
                }}
                onKeyDown={(e) => {
                  // ↓ opens a list closed with Esc again; the other keys act only on an open one.
                  if (e.key === 'ArrowDown') setListOpen(true);
                  else if (!listOpen) return;
                  listKeys.onKeyDown(e);
                }}
              />
              {listOpen && (
                <ul id="customer-list" className="absolute z-30 mt-1 max-h-72 w-full overflow-y-auto rounded-md border border-line bg-white shadow-lg" data-testid="customer-list">
                  {[...matches, null].map((c, index) => (
                    <li key={c?.id ?? 'new'}>
                      <button
                        type="button"
                        {...listKeys.entryProps(index)}
                        className={`w-full px-3 py-2 text-left text-sm hover:bg-page data-[active]:bg-brand-light ${c ? '' : 'font-semibold text-brand'}`}
                        onClick={() => (c ? chooseCustomer(c) : openCustomerForm())}
                      >
                        {c ? (
                          <>
                            <bdi className="font-semibold">{c.name}</bdi> <bdi className="text-ink-soft">{c.mobile}</bdi>
                          </>
                        ) : (
                          <bdi>
                            + Create New Customer{customerSearch && <> "{customerSearch}"</>}
                          </bdi>
                        )}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </div>
            <button type="button" className={secondaryButtonClass} onClick={openCustomerForm}>
              {t('pos.add_new_customer')}
            </button>
            <button type="button" className={secondaryButtonClass} onClick={chooseWalkin}>
              Walk-in
            </button>
          </div>
          {customerLine === null ? (
            <p className="mt-2 text-xs font-semibold text-amber-800">
              <bdi>No customer selected. Please select a customer or click Walk-in.</bdi>
            </p>
          ) : (
            customerLine && (
              <p className="mt-2 text-xs text-ink-soft">
                <bdi data-testid="customer-line">{customerLine}</bdi>
              </p>
            )
          )}
        </div>

        <div className="rounded-xl border border-line bg-white p-3">
          <h2 className="mb-2 text-sm font-bold text-ink">
            {t('pos.item_list')} ({pos.cart.length})
          </h2>
          {pos.cart.length === 0 ? (
            <p className="py-4 text-center text-sm text-ink-soft">{t('pos.empty_cart')}</p>
          ) : (
            <ul className="max-h-64 space-y-2 overflow-y-auto" data-testid="cart">
              {pos.cart.map((line) => (
                <li key={line.key} className="flex items-center gap-2 text-sm" data-testid="cart-line">
                  <div className="min-w-0 flex-1">
                    <p dir="auto" className="truncate font-semibold rtl:text-right">
                      {line.item_name}
                    </p>
                    <p className="truncate text-xs text-ink-soft">
                      <bdi>{line.service_name}</bdi> · <bdi>{money(line.unit_price_cents)}</bdi>
                    </p>
                  </div>
                  <button type="button" aria-label="Less" className="rounded border border-line p-1" onClick={() => changeQty(line.key, -1)}>
                    <Minus className="h-3 w-3" />
                  </button>
                  <span className="w-6 text-center">{line.quantity}</span>
                  <button type="button" aria-label="More" className="rounded border border-line p-1" onClick={() => changeQty(line.key, 1)}>
                    <Plus className="h-3 w-3" />
                  </button>
                  <bdi className="w-24 text-end font-semibold">{money(line.quantity * line.unit_price_cents)}</bdi>
                  <button type="button" aria-label="Remove" className="text-ink-soft hover:text-red-600" onClick={() => pos.setCart((c) => c.filter((l) => l.key !== line.key))}>
                    <Trash2 className="h-4 w-4" />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>

        <div className="space-y-2 rounded-xl border border-line bg-white p-3">
          <div className="grid grid-cols-3 gap-1">
            {(['NORMAL', 'EXPRESS', 'URGENT'] as const).map((value) => (
              <button
                key={value}
                type="button"
                aria-pressed={pos.options.priority === value}
                className={`rounded-md border px-2 py-1.5 text-xs font-semibold ${pos.options.priority === value ? 'border-brand bg-brand text-white' : 'border-line'}`}
                onClick={() => pos.setOption('priority', value)}
              >
                {priorityLabel(value, pos.settings)}
              </button>
            ))}
          </div>
          <div className="flex gap-2">
            <select
              aria-label="Discount type"
              className={`${inputClass} w-20`}
              value={pos.options.discountType}
              onChange={(e) => pos.setOption('discountType', e.target.value as 'FIXED' | 'PERCENT')}
            >
              <option value="FIXED">{symbol}</option>
              <option value="PERCENT">%</option>
            </select>
            <input aria-label="Discount" className={inputClass} type="number" min={0} placeholder={t('common.discount')} value={pos.options.discountText} onChange={(e) => pos.setOption('discountText', e.target.value)} />
            <input aria-label="Delivery fee" className={inputClass} type="number" min={0} placeholder={t('common.delivery')} value={pos.options.deliveryText} onChange={(e) => pos.setOption('deliveryText', e.target.value)} />
          </div>
          <div className="flex gap-2">
            <select
              aria-label="Payment method"
              className={inputClass}
              value={pos.options.paymentMethod}
              onChange={(e) => pos.setOption('paymentMethod', e.target.value as 'CASH')}
            >
              <option value="CASH">{t('pos.cash')}</option>
              <option value="CARD">{t('pos.card')}</option>
              <option value="BANK_TRANSFER">{t('pos.bank_transfer')}</option>
              <option value="OTHER">{t('pos.unpaid_credit')}</option>
            </select>
            <input aria-label="Amount received" className={inputClass} type="number" step="0.01" placeholder="Amount received (0 = pay later)" value={pos.options.amountText} onChange={(e) => pos.setOption('amountText', e.target.value)} />
          </div>
          {/* The line keeps its place while empty, so the controls below never move under a pointer. */}
          <p className="min-h-4 text-xs font-semibold text-green-700" data-testid="change-line">
            {pos.changeCents > 0 && <bdi>Change: {money(pos.changeCents)}</bdi>}
          </p>
          <input aria-label="Order notes" className={inputClass} placeholder="Order notes" value={pos.options.notes} onChange={(e) => pos.setOption('notes', e.target.value)} />
          <label className="block text-xs font-semibold text-ink-soft">
            Expected Delivery Date
            <input aria-label="Expected Delivery Date" className={inputClass} type="date" value={pos.options.expectedDelivery} onChange={(e) => pos.setOption('expectedDelivery', e.target.value)} />
          </label>
        </div>

        <div className="rounded-xl border border-line bg-white p-3 text-sm" data-testid="pos-totals">
          {totals && (
            <dl className="space-y-1">
              <FigureRow label={t('common.subtotal')} value={money(totals.subtotal_cents)} testId="total-subtotal" />
              {totals.surcharge_cents > 0 && <FigureRow label={`Surcharge (${pos.options.priority})`} value={`+${money(totals.surcharge_cents)}`} testId="total-surcharge" />}
              {totals.discount_cents > 0 && <FigureRow label={t('common.discount')} value={`-${money(totals.discount_cents)}`} testId="total-discount" />}
              {totals.delivery_charge_cents > 0 && <FigureRow label={t('common.delivery')} value={money(totals.delivery_charge_cents)} testId="total-delivery" />}
              {totals.tax_cents > 0 && (
                <FigureRow
                  label={`${t('common.tax')} (${(pos.settings.tax_rate_basis_points / 100).toFixed(1)}%)`}
                  value={`+${money(totals.tax_cents)}`}
                  testId="total-tax"
                />
              )}
              <FigureRow label={t('common.total')} value={money(totals.grand_total_cents)} testId="total-grand" className="border-t border-line pt-1 text-base font-bold" />
            </dl>
          )}
          <div className="mt-3 flex gap-2">
            <button type="button" className={secondaryButtonClass} onClick={onCancel}>
              {t('common.cancel')}
            </button>
            <button
              type="button"
              data-testid="save-order"
              className={`${primaryButtonClass} flex-1`}
              disabled={pos.saving || pos.cart.length === 0}
              onClick={() => void pos.save(CHECKS)}
            >
              {pos.saving ? (
                t('common.saving')
              ) : (
                <>
                  {t('common.save')} · <bdi>{money(pos.grandTotal)}</bdi>
                </>
              )}
            </button>
          </div>
          {/* Under the buttons: a refusal that comes and goes moves nothing a cashier is about to press. */}
          {pos.error && (
            <p role="alert" className="mt-2 text-sm text-red-600">
              <bdi>{pos.error}</bdi>
            </p>
          )}
          <ShortcutHints />
        </div>
      </section>

      {/* The dialogs over a cart being filled fail alone: the cart stays. */}
      {picking && (
        <FailsAlone name="the service picker" fallback={(error) => <DialogFailed error={error} onClose={() => setPicking(null)} />}>
          <ServicePicker item={picking} currencySymbol={symbol} onClose={() => setPicking(null)} onAdd={(line) => pos.setCart((c) => [...c, line])} />
        </FailsAlone>
      )}
      {formMobile !== null && (
        <FailsAlone name="the customer form" fallback={(error) => <DialogFailed error={error} onClose={() => setFormMobile(null)} />}>
          <CustomerForm
            customer={null}
            initialMobile={formMobile}
            onClose={() => setFormMobile(null)}
            onSaved={(customer) => {
              pos.chooseCustomer(customer);
              setCustomerSearch(customer.name);
              setFormMobile(null);
            }}
          />
        </FailsAlone>
      )}
      {pos.saved && !previewOpen && (
        <>
          <ThermalReceipt data={pos.saved.invoice} />
          <QrLabel data={pos.saved.label} />
          <SuccessDialog
            result={pos.saved.result}
            customerName={pos.saved.customer?.name ?? 'Walk-in Customer'}
            totalCents={pos.saved.totalCents}
            changeCents={pos.saved.changeCents}
            actions={[
              { label: 'Send WhatsApp Receipt', onClick: pos.sendWhatsApp, testId: 'send-whatsapp' },
              { label: 'Print Thermal Receipt (80mm)', onClick: () => void printThermalReceipt(), testId: 'print-receipt' },
              { label: 'Print QR Label (75mm)', onClick: () => void printQrLabel(), testId: 'print-label' },
              { label: 'View & Print PDF Invoice', onClick: () => setPreviewOpen(true), testId: 'view-invoice' },
              { label: 'Close & Start Next Order', onClick: () => onOrderSaved(pos.saved!.result), primary: true, testId: 'close-next' },
            ]}
          />
        </>
      )}
      {pos.saved && previewOpen && (
        <Suspense fallback={null}>
          <Layer onEscape={() => setPreviewOpen(false)}>
            <InvoicePreview invoice={pos.saved.invoice} onClose={() => setPreviewOpen(false)} />
          </Layer>
        </Suspense>
      )}
    </div>
  );
}
