export interface SettingsRegionPreset {
  value: string;
  label: string;
  /** currency_symbol, currency_code, tax_name and tax_rate; absent for the catch-all region. */
  writes?: Record<string, string>;
}

function preset(symbol: string, code: string, taxName: string, taxRate: string) {
  return { currency_symbol: symbol, currency_code: code, tax_name: taxName, tax_rate: taxRate };
}

/** Regions of the Settings screen; choosing one writes its keys into the working map. */
export const SETTINGS_REGION_PRESETS: SettingsRegionPreset[] = [
  { value: 'UAE', label: 'UAE (Dubai, Abu Dhabi, etc.)', writes: preset('AED', 'AED', 'VAT', '500') },
  { value: 'India', label: 'India', writes: preset('₹', 'INR', 'GST', '1800') },
  { value: 'Saudi Arabia', label: 'Saudi Arabia', writes: preset('SAR', 'SAR', 'VAT', '1500') },
  { value: 'Qatar', label: 'Qatar', writes: preset('QAR', 'QAR', 'VAT', '0') },
  { value: 'Oman', label: 'Oman', writes: preset('OMR', 'OMR', 'VAT', '500') },
  { value: 'Kuwait', label: 'Kuwait', writes: preset('KWD', 'KWD', 'Tax', '0') },
  { value: 'Bahrain', label: 'Bahrain', writes: preset('BHD', 'BHD', 'VAT', '1000') },
  { value: 'United States', label: 'United States (USA)', writes: preset('$', 'USD', 'Sales Tax', '800') },
  { value: 'United Kingdom', label: 'United Kingdom (UK)', writes: preset('£', 'GBP', 'VAT', '2000') },
  { value: 'Canada', label: 'Canada', writes: preset('$', 'CAD', 'GST/HST', '500') },
  { value: 'Australia', label: 'Australia', writes: preset('$', 'AUD', 'GST', '1000') },
  { value: 'Singapore', label: 'Singapore', writes: preset('$', 'SGD', 'GST', '900') },
  { value: 'Malaysia', label: 'Malaysia', writes: preset('RM', 'MYR', 'SST', '800') },
  { value: 'International', label: 'Other / International' },
];

export const CURRENCY_SYMBOL_OPTIONS = [
  { value: 'AED', label: 'AED (UAE Dirham)' },
  { value: 'SAR', label: 'SAR (Saudi Riyal)' },
  { value: 'USD', label: 'USD (US Dollar)' },
  { value: 'INR', label: 'INR (Indian Rupee)' },
  { value: '₹', label: '₹ (Indian Rupee Symbol)' },
];

export const ROLE_OPTIONS = [
  { value: 'CASHIER', label: 'Cashier (Standard Access)' },
  { value: 'MANAGER', label: 'Manager (Discount Authorized)' },
  { value: 'DRIVER', label: 'Driver (Logistics & Delivery)' },
  { value: 'ADMIN', label: 'Admin (Full Access & Voids)' },
];

/** The entries a list offers, plus the stored value when it is none of them (kept until changed). */
export function withStoredValue(options: { value: string; label: string }[], stored: string) {
  return !stored || options.some((o) => o.value === stored) ? options : [...options, { value: stored, label: stored }];
}

/** The keys whose value differs from what was loaded: a save sends only these. */
export function changedSettings(loaded: Record<string, string>, working: Record<string, string>): Record<string, string> {
  return Object.fromEntries(Object.entries(working).filter(([key, value]) => loaded[key] !== value));
}
