import { useRef, type ChangeEvent } from 'react';
import { ImageOff } from 'lucide-react';
import { LanguageSwitcher } from '../shared/i18n/LanguageSwitcher';
import { THEME_PRESETS } from '../shared/theme/themePresets';
import { Field, inputClass } from '../shared/ui/form';
import type { SettingsMap } from '../shared/api/records';
import { CheckField, Section, TextField } from './fields';
import { CURRENCY_SYMBOL_OPTIONS, SETTINGS_REGION_PRESETS, withStoredValue } from './options';

interface Props {
  map: SettingsMap;
  setField: (key: string, value: string) => void;
  chooseRegion: (region: string) => void;
  chooseCurrency: (value: string) => void;
  chooseTheme: (id: string) => void;
  uploadLogo: (file: File | undefined) => void;
  removeLogo: () => void;
}

export function CompanyTab({ map, setField, chooseRegion, chooseCurrency, chooseTheme, uploadLogo, removeLogo }: Props) {
  const fileInput = useRef<HTMLInputElement>(null);
  const region = map.region || 'UAE';
  const india = region === 'India';
  const logo = map.company_logo || '';
  const currency = map.currency_symbol || 'AED';
  const theme = map.theme_preset || 'blue';
  const common = { map, onChange: setField };

  return (
    <div className="space-y-5" data-testid="company-tab">
      <Section title="Company Details">
        <Field label="Company Logo">
          <div className="flex items-center gap-4">
            <div className="flex h-24 w-24 items-center justify-center overflow-hidden rounded-lg border border-line bg-page">
              {logo ? (
                <img src={logo} alt="" className="h-full w-full object-contain" />
              ) : (
                <div className="flex flex-col items-center text-[10px] font-bold text-ink-faint">
                  <ImageOff size={20} />
                  NO LOGO
                </div>
              )}
            </div>
            <div className="space-y-2">
              <div className="flex gap-2">
                <button
                  type="button"
                  onClick={() => fileInput.current?.click()}
                  className="rounded-md border border-line px-3 py-1.5 text-xs font-semibold text-ink hover:bg-page"
                >
                  Upload
                </button>
                {logo && (
                  <button type="button" onClick={removeLogo} className="rounded-md border border-red-200 px-3 py-1.5 text-xs font-semibold text-red-600 hover:bg-red-50">
                    Remove
                  </button>
                )}
              </div>
              <p className="text-[11px] text-ink-faint">PNG, JPG, SVG up to 200KB</p>
              <input
                ref={fileInput}
                type="file"
                accept="image/*"
                hidden
                data-testid="logo-input"
                onChange={(e: ChangeEvent<HTMLInputElement>) => {
                  uploadLogo(e.target.files?.[0]);
                  e.target.value = '';
                }}
              />
            </div>
          </div>
        </Field>
        <div className="grid gap-4 md:grid-cols-2">
          <TextField label="Company Name" settingKey="company_name" {...common} />
          <Field label="Region / Location">
            <select name="region" value={region} onChange={(e) => chooseRegion(e.target.value)} className={inputClass}>
              {withStoredValue(SETTINGS_REGION_PRESETS, region).map((r) => (
                <option key={r.value} value={r.value}>
                  {r.label}
                </option>
              ))}
            </select>
          </Field>
          <TextField label="Contact Phone" settingKey="company_phone" {...common} />
          <TextField label="Support Email" settingKey="company_email" type="email" {...common} />
          <TextField label="WhatsApp Number (For receipt share)" settingKey="whatsapp_number" placeholder="+971501234567" {...common} />
          <TextField label="Website URL" settingKey="website_url" placeholder="https://www.example.com" {...common} />
          {india ? (
            <>
              <TextField label="GSTIN (India GST Registration)" settingKey="company_gstin" placeholder="e.g. 07AAAAA1111A1Z1" {...common} />
              <TextField label="Default HSN/SAC Code" settingKey="default_hsn_sac" fallback="999712" {...common} />
            </>
          ) : (
            <TextField label="TRN (UAE Tax Registration Number)" settingKey="tax_registration" placeholder="e.g. 100xxxxxxxxxxxx" {...common} />
          )}
        </div>
        <TextField label="Shop Address" settingKey="company_address" rows={2} {...common} />
      </Section>

      <Section title="Application Language">
        <div className="rounded-md border border-line bg-page p-3">
          <div className="text-sm font-semibold text-ink">App Language Preference</div>
          <p className="mb-2 text-xs text-ink-soft">Select default language for menus, POS terminal, buttons and reports</p>
          <LanguageSwitcher variant="select" />
        </div>
      </Section>

      <Section title="App Color Theme">
        <div className="grid grid-cols-2 gap-2 md:grid-cols-3">
          {Object.values(THEME_PRESETS).map((preset) => (
            <button
              key={preset.id}
              type="button"
              data-theme={preset.id}
              aria-pressed={theme === preset.id}
              onClick={() => chooseTheme(preset.id)}
              className={`flex items-center gap-2 rounded-md border px-3 py-2 text-xs font-semibold text-ink ${theme === preset.id ? 'border-brand ring-2 ring-brand' : 'border-line'}`}
            >
              <span className="h-3 w-3 rounded-full" style={{ background: preset.primary }} />
              <span className="h-3 w-3 rounded-full border border-line" style={{ background: preset.light }} />
              {preset.name}
            </button>
          ))}
        </div>
      </Section>

      <Section title="Invoice Print Layout Settings">
        <div className="grid gap-4 md:grid-cols-2">
          <TextField label="Invoice Header Thank You Msg" settingKey="invoice_thank_you_text" {...common} />
          <TextField label="Invoice Footer Mini-Note" settingKey="invoice_footer_text" {...common} />
          <TextField label="Authorized Signatory Name" settingKey="authorized_signatory" placeholder="e.g. Authorized Signatory / Manager" {...common} />
          <TextField label="Garment Return/Policy Note" settingKey="invoice_note" {...common} />
        </div>
        <TextField
          label="Terms & Conditions (Detailed list, one per line)"
          settingKey="invoice_terms_conditions"
          rows={3}
          placeholder={'1. Garments are cleaned at owner\'s risk.\n2. Uncollected items after 30 days may be disposed.\n3. Claims must be made within 24 hours of delivery.'}
          {...common}
        />
      </Section>

      <Section title="Bank Details for Invoices">
        <CheckField label="Print bank info on PDF" settingKey="show_bank_on_invoice" {...common} />
        {map.show_bank_on_invoice === 'true' && (
          <div className="grid gap-4 md:grid-cols-2">
            <TextField label="Bank Name" settingKey="bank_name" {...common} />
            <TextField label="Account Beneficiary Name" settingKey="bank_account_name" {...common} />
            <TextField label="Account Number" settingKey="bank_account_number" {...common} />
            {india ? (
              <TextField label="IFSC Code (India)" settingKey="bank_ifsc_code" {...common} />
            ) : (
              <TextField label="IBAN (UAE)" settingKey="bank_iban" {...common} />
            )}
          </div>
        )}
      </Section>

      <Section title="Currency & Calculation">
        <div className="grid gap-4 md:grid-cols-2">
          <Field label="Currency Symbol">
            <select name="currency_symbol" value={currency} onChange={(e) => chooseCurrency(e.target.value)} className={inputClass}>
              {withStoredValue(CURRENCY_SYMBOL_OPTIONS, currency).map((c) => (
                <option key={c.value} value={c.value}>
                  {c.label}
                </option>
              ))}
            </select>
          </Field>
          <Field label="Decimal Places">
            <input
              name="decimal_places"
              type="number"
              min={0}
              max={3}
              value={map.decimal_places || '2'}
              onChange={(e) => setField('decimal_places', e.target.value)}
              className={inputClass}
            />
          </Field>
        </div>
      </Section>
    </div>
  );
}
