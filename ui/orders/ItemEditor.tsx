import { Minus, Plus, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { CatalogItem, CatalogListEntry, OrderDetail } from '../shared/api/records';
import { ErrorBanner, Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { useLayer } from '../shared/ui/layerStack';
import { Modal } from '../shared/ui/Modal';
import { useListKeys } from '../shared/ui/useListKeys';
import {
  addRowRate,
  editLineOf,
  editorTotals,
  itemInputs,
  matchGarments,
  newEditLine,
  ratePercent,
  withQuantityStep,
  withRate,
  type EditLine,
} from './orderLogic';
import { useDialogAction } from '../shared/ui/useDialogAction';

type Row = EditLine & { key: number };

function GarmentPicker({ items, chosen, onChoose }: { items: CatalogItem[]; chosen: CatalogItem | undefined; onChoose: (item: CatalogItem) => void }) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const shown = useMemo(() => matchGarments(items, search), [items, search]);
  const choose = (item: CatalogItem) => {
    onChoose(item);
    setOpen(false);
  };
  useLayer(() => setOpen(false), open);
  const keys = useListKeys(shown.length, search, (index) => choose(shown[index]));
  return (
    <div className="relative">
      <button type="button" data-testid="garment-picker" className={`${inputClass} flex items-center gap-2 text-left`} onClick={() => setOpen((o) => !o)}>
        {chosen?.image_path ? (
          <img src={chosen.image_path} alt="" className="h-6 w-6 object-contain" />
        ) : (
          <span className="flex h-6 w-6 items-center justify-center rounded bg-page text-xs font-bold">{chosen?.name.charAt(0) ?? '?'}</span>
        )}
        <span className="flex-1 truncate">{chosen?.name ?? 'Choose Garment'}</span>
        {chosen && <span className="text-[10px] text-ink-soft">{chosen.item_code}</span>}
      </button>
      {open && (
        <div className="absolute z-10 mt-1 w-full rounded-md border border-line bg-white p-2 shadow-lg">
          <input
            autoFocus
            aria-label="Search garments"
            className={inputClass}
            placeholder="Search garment name or code..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            onKeyDown={keys.onKeyDown}
          />
          <div className="mt-1 max-h-48 overflow-y-auto">
            {shown.length === 0 ? (
              <p className="p-2 text-xs text-ink-soft">No garments found matching "{search}"</p>
            ) : (
              shown.map((item, index) => (
                <button
                  key={item.id}
                  type="button"
                  {...keys.entryProps(index)}
                  className="flex w-full justify-between px-2 py-1 text-left text-xs hover:bg-page data-[active]:bg-brand-light"
                  onClick={() => choose(item)}
                >
                  <span>{item.name}</span>
                  <span className="text-ink-soft">{item.item_code}</span>
                </button>
              ))
            )}
          </div>
        </div>
      )}
    </div>
  );
}

/**
 * "Edit Order Checklist": the order's lines with rates and quantities, lines
 * added from the catalogue, and the totals the edit will store (the order's
 * own surcharge, discount, delivery and tax). Saving replaces the lines.
 */
export function ItemEditor({
  order,
  userId,
  symbol,
  money,
  onClose,
  onDone,
}: {
  order: OrderDetail;
  userId: number;
  symbol: string;
  money: (cents: number) => string;
  onClose: () => void;
  onDone: () => void;
}) {
  const [rows, setRows] = useState<Row[]>(() => order.items.map((item, index) => ({ ...editLineOf(item), key: index })));
  const [nextKey, setNextKey] = useState(order.items.length);
  const [items, setItems] = useState<CatalogItem[]>([]);
  const [services, setServices] = useState<CatalogListEntry[]>([]);
  const [itemId, setItemId] = useState<number>();
  const [serviceId, setServiceId] = useState<number>();
  const [rate, setRate] = useState('');
  const [quantity, setQuantity] = useState('1');
  const { busy, error, setError, run } = useDialogAction();

  useEffect(() => {
    let live = true;
    Promise.all([callCommand('get_items'), callCommand('get_services')])
      .then(([catalogue, serviceList]) => {
        if (!live) return;
        setItems(catalogue);
        setServices(serviceList);
        setItemId(catalogue[0]?.id);
        setServiceId(serviceList[0]?.id);
      })
      .catch((e: unknown) => console.error('Failed to load the catalogue:', e));
    return () => {
      live = false;
    };
  }, []);

  const chosen = items.find((i) => i.id === itemId);
  const service = services.find((s) => s.id === serviceId);
  useEffect(() => setRate(addRowRate(chosen, serviceId)), [chosen, serviceId]);

  const totals = editorTotals(rows, order);
  const update = (key: number, change: (row: Row) => EditLine) => setRows((rs) => rs.map((r) => (r.key === key ? { ...change(r), key } : r)));
  const remove = (row: Row) => {
    if (confirm(`Are you sure you want to remove "${row.item_name}" from this order checklist?`)) setRows((rs) => rs.filter((r) => r.key !== row.key));
  };
  const add = () => {
    if (!chosen || !service) return;
    setRows((rs) => [...rs, { ...newEditLine(chosen, service, rate, quantity), key: nextKey }]);
    setNextKey((k) => k + 1);
    setQuantity('1');
    setRate('');
  };
  const save = () => {
    if (rows.length === 0) {
      setError('Order must contain at least one garment item.');
      return;
    }
    void run(() => callCommand('update_order_items', { orderId: order.id, userId, items: itemInputs(rows) }), onDone);
  };

  return (
    <Modal title={`Edit Order Checklist — #${order.order_number}`} subtitle="Modify quantities, rates, or add/remove garments for this active order" onClose={onClose} wide>
      <div className="space-y-4 p-5 text-sm" data-testid="item-editor">
        <ErrorBanner text={error} />
        <div className="space-y-2">
          {rows.map((row) => (
            <div key={row.key} data-testid="edit-line" className="flex flex-wrap items-center gap-2 rounded-md border border-line p-2">
              <div className="min-w-32 flex-1">
                <div className="font-semibold">{row.item_name}</div>
                <div className="text-xs text-ink-soft">{row.service_name}</div>
              </div>
              <label className="flex items-center gap-1 text-xs">
                {symbol}
                <input
                  aria-label="Rate"
                  type="number"
                  step="0.5"
                  min="0"
                  className={`${inputClass} w-24`}
                  defaultValue={row.unit_price_cents / 100}
                  onChange={(e) => update(row.key, (r) => withRate(r, e.target.value))}
                />
              </label>
              <div className="flex items-center gap-1">
                <button type="button" aria-label="-" className={secondaryButtonClass} onClick={() => update(row.key, (r) => withQuantityStep(r, -1))}>
                  <Minus size={12} />
                </button>
                <span className="w-8 text-center font-semibold" data-testid="edit-qty">
                  {row.quantity}
                </span>
                <button type="button" aria-label="+" className={secondaryButtonClass} onClick={() => update(row.key, (r) => withQuantityStep(r, 1))}>
                  <Plus size={12} />
                </button>
              </div>
              <span className="w-24 text-right font-semibold">
                <bdi>{money(row.line_total_cents)}</bdi>
              </span>
              <button type="button" title="Remove item" aria-label="Remove item" className="text-red-600" onClick={() => remove(row)}>
                <Trash2 size={14} />
              </button>
            </div>
          ))}
        </div>

        <div className="space-y-2 rounded-md border border-dashed border-line p-3">
          <p className="text-xs font-bold text-ink">Add Item to Order</p>
          <div className="grid grid-cols-1 gap-2 md:grid-cols-[2fr_1.5fr_1fr_0.7fr_auto] md:items-end">
            <Field label="Select Garment Item">
              <GarmentPicker items={items} chosen={chosen} onChoose={(item) => setItemId(item.id)} />
            </Field>
            <Field label="Service">
              <select name="addService" className={inputClass} value={serviceId ?? ''} onChange={(e) => setServiceId(Number(e.target.value))}>
                {services.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={`Rate (${symbol})`}>
              <input name="addRate" type="number" className={inputClass} placeholder="0.00" value={rate} onChange={(e) => setRate(e.target.value)} />
            </Field>
            <Field label="Qty">
              <input name="addQty" type="number" min="1" className={inputClass} value={quantity} onChange={(e) => setQuantity(e.target.value)} />
            </Field>
            <button type="button" className={primaryButtonClass} disabled={!chosen || !service} onClick={add}>
              Add Item
            </button>
          </div>
        </div>

        <div className="space-y-1 rounded-md bg-page p-3 text-sm" data-testid="editor-totals">
          {totals === null ? (
            <p className="text-red-700">The order amounts are too large to calculate</p>
          ) : (
            <>
              <p>Total Garment Count: {totals.count} pcs</p>
              <p>Subtotal: {money(totals.subtotal_cents)}</p>
              {totals.surcharge_cents > 0 && <p>Est. Priority Surcharge: +{money(totals.surcharge_cents)}</p>}
              {totals.discount_cents > 0 && <p>Est. Discount: -{money(totals.discount_cents)}</p>}
              {totals.delivery_charge_cents > 0 && <p>Delivery Charge: {money(totals.delivery_charge_cents)}</p>}
              <p>
                Est. VAT ({ratePercent(order.tax_enabled ? order.tax_rate_basis_points : 0)}): {money(totals.tax_cents)}
              </p>
              <p className="font-bold" data-testid="editor-grand-total">
                Grand Total: {money(totals.grand_total_cents)}
              </p>
            </>
          )}
        </div>
        <div className="flex justify-end gap-2 border-t border-line pt-3">
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={primaryButtonClass} disabled={busy} onClick={save} data-testid="save-items">
            Save Order Changes
          </button>
        </div>
      </div>
    </Modal>
  );
}
