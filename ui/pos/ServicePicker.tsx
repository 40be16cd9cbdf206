import { X } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import type { CatalogItem } from '../shared/api/records';
import { formatMoney } from '../shared/helpers/formatMoney';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { Overlay } from '../shared/ui/Overlay';
import type { CartLine } from './posLogic';

let nextKey = 0;
/** A cart line key unique for this page's life. */
export function newLineKey(): string {
  nextKey += 1;
  return `line-${nextKey}`;
}

const CUSTOM = -1;

/** The dialog that adds one garment to the cart: a price of the item or a custom service, and a quantity. */
export function ServicePicker({
  item,
  currencySymbol,
  onAdd,
  onClose,
}: {
  item: CatalogItem;
  currencySymbol: string;
  onAdd: (line: CartLine) => void;
  onClose: () => void;
}) {
  const t = useLanguageStore((s) => s.t);
  const [chosen, setChosen] = useState<number | null>(item.prices.length > 0 ? 0 : null);
  const [customName, setCustomName] = useState('');
  const [customCents, setCustomCents] = useState(0);
  const [qtyText, setQtyText] = useState('1');
  const qty = Number.parseInt(qtyText, 10) || 0;
  const unit = chosen === CUSTOM ? customCents : chosen !== null ? item.prices[chosen].price_cents : null;
  const saveDisabled = chosen === null || (chosen === CUSTOM && customName.trim() === '');

  // Enter in the quantity field adds the line: a garment, a count, Enter.
  const save = (event: FormEvent) => {
    event.preventDefault();
    if (saveDisabled || unit === null) return;
    const quantity = Math.max(1, qty);
    if (chosen === CUSTOM) {
      onAdd({
        key: newLineKey(),
        item_id: item.id,
        item_name: item.name,
        service_id: null,
        service_name: customName.trim() || 'Custom Service',
        quantity,
        unit_price_cents: customCents,
      });
    } else {
      const price = item.prices[chosen!];
      onAdd({
        key: newLineKey(),
        item_id: item.id,
        item_name: item.name,
        service_id: price.service_id,
        service_name: price.service_name,
        quantity,
        unit_price_cents: price.price_cents,
      });
    }
    onClose();
  };

  const choice = (selected: boolean) =>
    `flex items-center justify-between rounded-md border px-3 py-2 text-sm ${selected ? 'border-brand bg-brand-light font-semibold' : 'border-line hover:border-brand'}`;

  return (
    <Overlay label={item.name} onClose={onClose} panelClassName="w-full max-w-md rounded-xl bg-white p-5 shadow-xl">
      <form onSubmit={save}>
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-lg font-bold text-ink">{item.name}</h2>
          <button type="button" aria-label={t('common.close')} onClick={onClose} className="text-ink-soft hover:text-ink">
            <X className="h-5 w-5" />
          </button>
        </div>
        <p className="mb-2 text-xs font-semibold text-ink-soft">{t('pos.select_service')}</p>
        <div className="grid gap-2">
          {item.prices.map((price, index) => (
            <button key={price.service_id} type="button" className={choice(chosen === index)} onClick={() => setChosen(index)}>
              <span>{price.service_name}</span>
              <span>{formatMoney(price.price_cents)}</span>
            </button>
          ))}
          <button
            type="button"
            className={choice(chosen === CUSTOM)}
            onClick={() => {
              setChosen(CUSTOM);
              if (customName === '') setCustomName('Custom Service');
            }}
          >
            <span>{t('pos.custom_service')}</span>
            <span>{formatMoney(customCents)}</span>
          </button>
        </div>
        {chosen === CUSTOM && (
          <div className="mt-3 grid gap-2">
            <label className="text-xs font-semibold text-ink-soft">
              {t('pos.service_name_desc')}
              <input className={inputClass} value={customName} placeholder="e.g. Special Stain Removal" onChange={(e) => setCustomName(e.target.value)} />
            </label>
            <label className="text-xs font-semibold text-ink-soft">
              {t('pos.custom_rate')} ({currencySymbol})
              <input
                className={inputClass}
                type="number"
                min={0}
                step="0.01"
                value={customCents === 0 ? '' : customCents / 100}
                onChange={(e) => {
                  const n = Number.parseFloat(e.target.value);
                  setCustomCents(Number.isFinite(n) && n > 0 ? Math.round(n * 100) : 0);
                }}
              />
            </label>
          </div>
        )}
        <div className="mt-3 flex items-center gap-2">
          <span className="text-xs font-semibold text-ink-soft">{t('common.quantity')}</span>
          <button type="button" className={secondaryButtonClass} onClick={() => setQtyText(String(Math.max(1, qty - 1)))}>
            −
          </button>
          <input
            aria-label={t('common.quantity')}
            className={`${inputClass} w-20 text-center`}
            inputMode="numeric"
            value={qtyText}
            onChange={(e) => setQtyText(e.target.value.replace(/[^\d]/g, ''))}
            onBlur={() => setQtyText(String(Math.max(1, qty)))}
          />
          <button type="button" className={secondaryButtonClass} onClick={() => setQtyText(String(qty + 1))}>
            +
          </button>
        </div>
        {unit !== null && (
          <p className="mt-3 text-sm font-semibold text-ink">
            {t('common.total')}: {formatMoney(unit * qty)}
          </p>
        )}
        <div className="mt-4 flex justify-end gap-2">
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className={primaryButtonClass} disabled={saveDisabled}>
            {t('common.save')}
          </button>
        </div>
      </form>
    </Overlay>
  );
}
