import { inputClass } from '../shared/ui/form';
import type { SettingsMap } from '../shared/api/records';
import { AmountField, CheckField, Section, TextField } from './fields';

interface Props {
  map: SettingsMap;
  setField: (key: string, value: string) => void;
  onInvalid: (key: string, message: string | null) => void;
  invalid: Record<string, string>;
  /** The saved currency symbol, for the surcharge texts. */
  savedSymbol: string;
}

export function BillingTab({ map, setField, onInvalid, invalid, savedSymbol }: Props) {
  const fixed = map.surcharge_type === 'FIXED';
  const unit = fixed ? `(${savedSymbol})` : '(%)';
  const amount = (key: string, label: string) => (
    <AmountField label={label} settingKey={key} map={map} onChange={setField} onInvalid={onInvalid} error={invalid[key]} />
  );
  const common = { map, onChange: setField };

  return (
    <div className="space-y-5" data-testid="billing-tab">
      <Section title="Invoice & Sequence Formatting">
        <div className="grid gap-4 md:grid-cols-2">
          <TextField label="Order / Invoice Prefix" settingKey="order_prefix" fallback="INV-" {...common} />
          <TextField label="Default Delivery Delay (Days)" settingKey="default_delivery_days" type="number" {...common} />
        </div>
      </Section>

      <Section title="Tax Registration">
        <p className="-mt-2 text-xs text-ink-soft">Toggle tax calculations across customer receipts</p>
        <CheckField label="Tax Registration" settingKey="tax_enabled" {...common} />
        {map.tax_enabled === 'true' && (
          <div className="grid gap-4 md:grid-cols-2">
            <TextField label="Tax Description / Label" settingKey="tax_name" fallback="VAT" {...common} />
            {amount('tax_rate', 'Tax Rate (%)')}
          </div>
        )}
      </Section>

      <Section title="Priority Surcharges">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <p className="text-xs text-ink-soft">
            Choose whether surcharges are added as a Percentage (%) or Flat Fixed Amount ({savedSymbol})
          </p>
          <select
            name="surcharge_type"
            value={map.surcharge_type || 'PERCENT'}
            onChange={(e) => setField('surcharge_type', e.target.value)}
            className={`${inputClass} md:w-64`}
          >
            <option value="PERCENT">Percentage (%)</option>
            <option value="FIXED">Fixed Amount ({savedSymbol})</option>
          </select>
        </div>
        <div className="grid gap-4 md:grid-cols-2">
          {amount('express_surcharge_pct', `Express Delivery Surcharge ${unit}`)}
          {amount('urgent_surcharge_pct', `Urgent Delivery Surcharge ${unit}`)}
        </div>
      </Section>

      <Section title="Delivery Charges">
        <p className="-mt-2 text-xs text-ink-soft">Apply flat delivery fees for drivers pickup/delivery</p>
        <CheckField label="Delivery Charges" settingKey="delivery_charge_enabled" {...common} />
        {map.delivery_charge_enabled === 'true' && (
          <div className="md:w-1/2">{amount('default_delivery_charge', `Default Delivery Charge (${map.currency_symbol || 'AED'})`)}</div>
        )}
      </Section>
    </div>
  );
}
