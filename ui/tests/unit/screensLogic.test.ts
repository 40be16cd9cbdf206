import { describe, expect, it } from 'vitest';
import { changedSettings, withStoredValue } from '../../settings/options';
import { formatLogTime } from '../../settings/LogsTab';
import { buildSetupSettings, type WizardCompanyValues } from '../../setup/regions';

describe('changedSettings', () => {
  it('keeps only edited and new keys', () => {
    const loaded = { company_name: 'A', tax_rate: '500', last_backup_at: '2026-01-01' };
    const working = { company_name: 'B', tax_rate: '500', last_backup_at: '2026-01-01', theme_preset: 'green' };
    expect(changedSettings(loaded, working)).toEqual({ company_name: 'B', theme_preset: 'green' });
  });
});

describe('withStoredValue', () => {
  const options = [{ value: 'AED', label: 'AED (UAE Dirham)' }];
  it('adds a stored value the list lacks, once', () => {
    expect(withStoredValue(options, 'RM').map((o) => o.value)).toEqual(['AED', 'RM']);
    expect(withStoredValue(options, 'AED')).toBe(options);
  });
});

describe('formatLogTime', () => {
  it('shows a stored text that is no date as it is', () => {
    expect(formatLogTime('yesterday-ish')).toBe('yesterday-ish');
    expect(formatLogTime('2026-12-14T10:00:00+00:00')).not.toBe('2026-12-14T10:00:00+00:00');
  });
});

describe('buildSetupSettings', () => {
  const base: WizardCompanyValues = {
    region: 'India',
    companyName: 'Sparkle',
    phone: '',
    address: '',
    taxRegistration: 'R1',
    currency: 'INR',
    taxEnabled: false,
    taxRateHundredths: '725',
    deliveryFeeHundredths: '250',
    language: 'ta',
  };

  it('builds the fifteen set-up keys', () => {
    const settings = buildSetupSettings(base, '₹');
    expect(Object.keys(settings)).toHaveLength(15);
    expect(settings).toMatchObject({
      company_gstin: 'R1',
      tax_registration: 'R1',
      tax_name: 'GST',
      tax_enabled: 'false',
      tax_rate: '725',
      default_delivery_charge: '250',
      currency_symbol: '₹',
      app_language: 'ta',
      country: 'India',
    });
  });

  it.each([
    ['Canada', 'GST', ''],
    ['United States', 'VAT', ''],
  ])('%s: tax name %s, no GSTIN', (region, taxName, gstin) => {
    const settings = buildSetupSettings({ ...base, region }, '$');
    expect(settings.tax_name).toBe(taxName);
    expect(settings.company_gstin).toBe(gstin);
  });
});
