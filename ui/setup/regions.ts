export interface WizardRegionPreset {
  value: string;
  label: string;
  currency: string;
  taxRate: string;
}

/** Regions of the set-up wizard; choosing one sets the currency and the tax-rate text. */
export const WIZARD_REGION_PRESETS: WizardRegionPreset[] = [
  { value: 'UAE', label: 'UAE (Dubai, Abu Dhabi, etc.)', currency: 'AED', taxRate: '5.0' },
  { value: 'India', label: 'India', currency: 'INR', taxRate: '18.0' },
  { value: 'Saudi Arabia', label: 'Saudi Arabia', currency: 'SAR', taxRate: '15.0' },
  { value: 'Qatar', label: 'Qatar', currency: 'QAR', taxRate: '5.0' },
  { value: 'Oman', label: 'Oman', currency: 'OMR', taxRate: '5.0' },
  { value: 'Kuwait', label: 'Kuwait', currency: 'KWD', taxRate: '0.0' },
  { value: 'Bahrain', label: 'Bahrain', currency: 'BHD', taxRate: '10.0' },
  { value: 'United States', label: 'United States', currency: 'USD', taxRate: '8.0' },
  { value: 'United Kingdom', label: 'United Kingdom', currency: 'GBP', taxRate: '20.0' },
  { value: 'Canada', label: 'Canada', currency: 'CAD', taxRate: '5.0' },
  { value: 'Australia', label: 'Australia', currency: 'AUD', taxRate: '10.0' },
  { value: 'Singapore', label: 'Singapore', currency: 'SGD', taxRate: '9.0' },
  { value: 'Malaysia', label: 'Malaysia', currency: 'MYR', taxRate: '8.0' },
  { value: 'Other', label: 'Other International', currency: 'USD', taxRate: '5.0' },
];

export const WIZARD_CURRENCIES: { value: string; label: string }[] = [
  { value: 'AED', label: 'AED (Dirham)' },
  { value: 'SAR', label: 'SAR (Riyal)' },
  { value: 'USD', label: 'USD (Dollar)' },
  { value: 'INR', label: 'INR (Rupee)' },
];

const GST_REGIONS = new Set(['India', 'Canada', 'Australia', 'Singapore']);

export interface WizardCompanyValues {
  region: string;
  companyName: string;
  phone: string;
  address: string;
  taxRegistration: string;
  currency: string;
  taxEnabled: boolean;
  /** Already converted to basis points. */
  taxRateHundredths: string;
  /** Already converted to cents. */
  deliveryFeeHundredths: string;
  language: string;
}

/** The settings the first-run set-up stores. */
export function buildSetupSettings(v: WizardCompanyValues, currencySymbol: string): Record<string, string> {
  return {
    company_name: v.companyName,
    region: v.region,
    country: v.region,
    company_phone: v.phone,
    company_address: v.address,
    tax_registration: v.taxRegistration,
    company_gstin: v.region === 'India' ? v.taxRegistration : '',
    currency: v.currency,
    currency_symbol: currencySymbol,
    currency_code: v.currency,
    tax_enabled: v.taxEnabled ? 'true' : 'false',
    tax_name: GST_REGIONS.has(v.region) ? 'GST' : 'VAT',
    tax_rate: v.taxRateHundredths,
    default_delivery_charge: v.deliveryFeeHundredths,
    app_language: v.language,
  };
}
