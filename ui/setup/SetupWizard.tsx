import { useState, type FormEvent } from 'react';
import { Check } from 'lucide-react';
import { currencySymbolFor } from '../shared/helpers/currency';
import { decimalTextToHundredths } from '../shared/helpers/hundredths';
import { LanguageSwitcher } from '../shared/i18n/LanguageSwitcher';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { ErrorBanner, Field, InputField, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { buildSetupSettings, WIZARD_CURRENCIES, WIZARD_REGION_PRESETS } from './regions';


/** The two-step first-run set-up: company settings, then the administrator account. */
export function SetupWizard() {
  const t = useLanguageStore((s) => s.t);
  const language = useLanguageStore((s) => s.language);
  const logo = useCompanyStore((s) => s.logoDataUrl);
  const setUpBefore = useCompanyStore((s) => s.setUpBefore);
  const authError = useAuthStore((s) => s.error);
  const clearError = useAuthStore((s) => s.clearError);
  const completeSetup = useAuthStore((s) => s.completeSetup);

  const [step, setStep] = useState(1);
  const [region, setRegion] = useState('');
  const [companyName, setCompanyName] = useState('');
  const [phone, setPhone] = useState('');
  const [address, setAddress] = useState('');
  const [taxRegistration, setTaxRegistration] = useState('');
  const [currency, setCurrency] = useState('AED');
  const [taxEnabled, setTaxEnabled] = useState(true);
  const [taxRate, setTaxRate] = useState('5.0');
  const [deliveryFee, setDeliveryFee] = useState('0.00');
  const [adminName, setAdminName] = useState('Administrator');
  const [password, setPassword] = useState('');
  const [confirmPassword, setConfirmPassword] = useState('');
  const [message, setMessage] = useState('');

  const applyRegionPreset = (value: string) => {
    setRegion(value);
    const preset = WIZARD_REGION_PRESETS.find((p) => p.value === value);
    if (preset) {
      setCurrency(preset.currency);
      setTaxRate(preset.taxRate);
    }
  };

  const clearMessages = () => {
    clearError();
    setMessage('');
  };

  /**
   * The tax rate to store. Its field shows only while tax is enabled, and only
   * a shown field is checked: a hidden rate that is not a number is stored as
   * the region's preset rate (the rate is stored even with tax disabled).
   */
  const checkedTaxRate = () => {
    const rate = decimalTextToHundredths(taxRate, 'Tax rate');
    if (rate.ok || taxEnabled) return rate;
    const presetRate = WIZARD_REGION_PRESETS.find((p) => p.value === region)?.taxRate ?? '5.0';
    return decimalTextToHundredths(presetRate, 'Tax rate');
  };

  const amountsError = () => {
    const fee = decimalTextToHundredths(deliveryFee, 'Delivery fee');
    const rate = checkedTaxRate();
    return (!fee.ok && fee.error) || (!rate.ok && rate.error) || '';
  };

  const submitCompanyStep = (e: FormEvent) => {
    e.preventDefault();
    clearMessages();
    // The list's placeholder is no message: say which field is missing, as for the company name.
    if (!region) return setMessage(`${t('setup.country_region')} is required`);
    if (!companyName.trim()) return setMessage(`${t('setup.company_name')} is required`);
    const amountError = amountsError();
    if (amountError) return setMessage(amountError);
    setStep(2);
  };

  const submitAdminStep = async (e: FormEvent) => {
    e.preventDefault();
    clearMessages();
    if (!adminName.trim()) return setMessage('Administrator Name is required');
    if (password.length < 6) return setMessage('Administrator Password must be at least 6 characters long');
    if (password !== confirmPassword) return setMessage('Passwords do not match');
    const rate = checkedTaxRate();
    const fee = decimalTextToHundredths(deliveryFee, 'Delivery fee');
    if (!rate.ok) return setMessage(rate.error);
    if (!fee.ok) return setMessage(fee.error);
    const settings = buildSetupSettings(
      {
        region,
        companyName,
        phone,
        address,
        taxRegistration,
        currency,
        taxEnabled,
        taxRateHundredths: rate.value,
        deliveryFeeHundredths: fee.value,
        language,
      },
      currencySymbolFor(currency),
    );
    await completeSetup(settings, adminName, password);
  };

  const banner = message || authError;
  const currencies = WIZARD_CURRENCIES.some((c) => c.value === currency)
    ? WIZARD_CURRENCIES
    : [...WIZARD_CURRENCIES, { value: currency, label: currency }];

  return (
    <div className="mx-auto w-full max-w-2xl p-4 md:p-8" data-testid="setup-wizard">
      <div className="rounded-xl border border-line bg-white shadow-sm">
        <div className="flex items-center gap-3 border-b border-line p-5">
          <img src={logo || './favicon.png'} alt="" className="h-10 w-10 object-contain" />
          <div className="flex-1">
            <h1 className="text-lg font-bold text-ink">{t('setup.title')}</h1>
            <p className="text-xs text-ink-soft">{t('setup.subtitle')}</p>
          </div>
          <LanguageSwitcher variant="pill" />
        </div>

        <div className="flex items-center gap-3 px-5 pt-4">
          <StepMark number={1} current={step === 1} done={step > 1} label={t('setup.step1_title')} />
          <div className="h-px flex-1 bg-line" />
          <StepMark number={2} current={step === 2} done={false} label={t('setup.step2_title')} />
        </div>

        {setUpBefore && (
          <p role="status" className="mx-5 mt-4 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900" data-testid="no-administrator">
            {t('setup.no_administrator')}
          </p>
        )}

        <div className="mx-5 mt-4 empty:hidden">
          <ErrorBanner text={banner} />
        </div>

        {step === 1 ? (
          <form onSubmit={submitCompanyStep} className="space-y-4 p-5">
            <div className="rounded-md border border-line bg-page p-3">
              <div className="mb-2 text-xs font-semibold text-ink">{t('lang.preferred_language')}</div>
              <LanguageSwitcher variant="select" />
            </div>
            <Field caps label={t('setup.country_region')}>
              <select name="region" value={region} onChange={(e) => applyRegionPreset(e.target.value)} className={inputClass}>
                <option value="">{t('setup.select_region')}</option>
                {WIZARD_REGION_PRESETS.map((p) => (
                  <option key={p.value} value={p.value}>
                    {p.label}
                  </option>
                ))}
              </select>
            </Field>
            <InputField caps label={t('setup.company_name')} name="companyName" value={companyName} onChange={setCompanyName} required />
            <div className="grid gap-4 md:grid-cols-2">
              <InputField caps label={t('setup.phone_number')} name="phone" value={phone} onChange={setPhone} />
              <Field caps label={t('setup.vat_trn')}>
                <input
                  name="taxRegistration"
                  value={taxRegistration}
                  onChange={(e) => setTaxRegistration(e.target.value)}
                  placeholder={region === 'India' ? 'e.g. 22AAAAA0000A1Z5' : 'e.g. 100000000000003'}
                  className={inputClass}
                />
              </Field>
            </div>
            <Field caps label={t('setup.address')}>
              <textarea name="address" rows={2} value={address} onChange={(e) => setAddress(e.target.value)} className={inputClass} />
            </Field>
            <div className="grid gap-4 md:grid-cols-2">
              <Field caps label={t('setup.currency')}>
                <select name="currency" value={currency} onChange={(e) => setCurrency(e.target.value)} className={inputClass}>
                  {currencies.map((c) => (
                    <option key={c.value} value={c.value}>
                      {c.label}
                    </option>
                  ))}
                </select>
              </Field>
              <Field caps label={t('setup.delivery_fee')}>
                <input
                  name="deliveryFee"
                  type="number"
                  step="0.01"
                  value={deliveryFee}
                  onChange={(e) => setDeliveryFee(e.target.value)}
                  className={inputClass}
                />
              </Field>
            </div>
            <div className="flex items-center gap-3">
              <label className="flex flex-1 items-center gap-2 text-sm text-ink">
                <input type="checkbox" name="taxEnabled" checked={taxEnabled} onChange={(e) => setTaxEnabled(e.target.checked)} />
                {t('setup.tax_enable')}
              </label>
              {taxEnabled && (
                <input
                  name="taxRate"
                  type="number"
                  step="0.1"
                  aria-label="Tax rate"
                  value={taxRate}
                  onChange={(e) => setTaxRate(e.target.value)}
                  className="w-24 rounded-md border border-line bg-white px-3 py-2 text-sm text-ink outline-none focus:border-brand focus:ring-1 focus:ring-brand"
                />
              )}
            </div>
            <button type="submit" className={`${primaryButtonClass} w-full`}>
              {t('common.continue')}
            </button>
          </form>
        ) : (
          <form onSubmit={submitAdminStep} className="space-y-4 p-5">
            <InputField caps label={t('setup.admin_name')} name="adminName" value={adminName} onChange={setAdminName} required />
            <Field caps label={t('setup.admin_username')}>
              <input value="admin" disabled className={`${inputClass} bg-page text-ink-soft`} />
            </Field>
            <InputField caps label={t('setup.password')} name="password" value={password} onChange={setPassword} type="password" required placeholder="At least 6 characters" />
            <InputField caps label={t('setup.confirm_password')} name="confirmPassword" value={confirmPassword} onChange={setConfirmPassword} type="password" required />
            <div className="flex gap-3">
              <button
                type="button"
                onClick={() => setStep(1)}
                className={`${secondaryButtonClass} flex-1`}
              >
                {t('common.back')}
              </button>
              <button type="submit" className={`${primaryButtonClass} flex-1`}>
                {t('setup.complete_btn')}
              </button>
            </div>
          </form>
        )}
      </div>
    </div>
  );
}

function StepMark({ number, current, done, label }: { number: number; current: boolean; done: boolean; label: string }) {
  return (
    <div className="flex items-center gap-2">
      <span
        className={`flex h-7 w-7 items-center justify-center rounded-full text-xs font-bold ${current || done ? 'bg-brand text-white' : 'bg-page text-ink-faint'}`}
      >
        {done ? <Check size={14} /> : number}
      </span>
      <span className={`text-xs font-semibold ${current ? 'text-brand' : 'text-ink-soft'}`}>{label}</span>
    </div>
  );
}
