import { create } from 'zustand';
import { callCommand } from '../api/callCommand';
import { applyThemePreset, DEFAULT_THEME_ID } from '../theme/themePresets';
import { toPngDataUrl } from '../helpers/toPngDataUrl';

import type { SettingsMap } from '../api/records';

export interface CompanyData {
  name: string;
  address: string;
  phone: string;
  email: string;
  taxRegistration: string;
  currencySymbol: string;
  logoDataUrl: string;
  themePreset: string;
  isLoaded: boolean;
  invoiceFooterText: string;
  invoiceThankYouText: string;
  invoiceNote: string;
  invoiceTermsConditions: string;
  authorizedSignatory: string;
  bankName: string;
  bankAccountNumber: string;
  bankIban: string;
  bankIfscCode: string;
  bankAccountName: string;
  showBankOnInvoice: boolean;
  whatsappNumber: string;
  websiteUrl: string;
  region: string;
  companyGstin: string;
  defaultHsnSac: string;
  /** The shop was set up before: a set-up shown now is one nobody could sign in as administrator without. */
  setUpBefore: boolean;
}

interface CompanyState extends CompanyData {
  loadCompany: () => Promise<void>;
  setLogo: (dataUrl: string) => Promise<void>;
}

export const INITIAL_COMPANY: CompanyData = {
  name: '',
  address: '',
  phone: '',
  email: '',
  taxRegistration: '',
  currencySymbol: 'AED',
  logoDataUrl: '',
  themePreset: DEFAULT_THEME_ID,
  isLoaded: false,
  invoiceFooterText: 'Standard Terms & Conditions Apply.',
  invoiceThankYouText: 'Thank you for your business!',
  invoiceNote: 'Garments once submitted cannot be returned after 30 days.',
  invoiceTermsConditions: '',
  authorizedSignatory: '',
  bankName: '',
  bankAccountNumber: '',
  bankIban: '',
  bankIfscCode: '',
  bankAccountName: '',
  showBankOnInvoice: false,
  whatsappNumber: '',
  websiteUrl: '',
  region: 'UAE',
  companyGstin: '',
  defaultHsnSac: '999712',
  setUpBefore: false,
};

/** Maps the settings to the store's fields; `logoDataUrl` is filled by the caller. */
export function companyFromSettings(s: SettingsMap): Omit<CompanyData, 'logoDataUrl' | 'isLoaded'> {
  const text = (key: string, fallback = '') => s[key] || fallback;
  // The invoice texts may be deliberately empty: only a missing key falls back.
  const kept = (key: string, fallback: string) => (key in s ? (s[key] ?? '') : fallback);
  return {
    name: text('company_name', 'My Laundry'),
    address: text('company_address'),
    phone: text('company_phone'),
    email: text('company_email'),
    taxRegistration: text('tax_registration'),
    currencySymbol: text('currency_symbol', 'AED'),
    themePreset: text('theme_preset', DEFAULT_THEME_ID),
    invoiceFooterText: kept('invoice_footer_text', INITIAL_COMPANY.invoiceFooterText),
    invoiceThankYouText: kept('invoice_thank_you_text', INITIAL_COMPANY.invoiceThankYouText),
    invoiceNote: kept('invoice_note', INITIAL_COMPANY.invoiceNote),
    invoiceTermsConditions: text('invoice_terms_conditions'),
    authorizedSignatory: text('authorized_signatory'),
    bankName: text('bank_name'),
    bankAccountNumber: text('bank_account_number'),
    bankIban: text('bank_iban'),
    bankIfscCode: text('bank_ifsc_code'),
    bankAccountName: text('bank_account_name'),
    showBankOnInvoice: s.show_bank_on_invoice === 'true',
    whatsappNumber: text('whatsapp_number'),
    websiteUrl: text('website_url'),
    region: text('region', 'UAE'),
    companyGstin: text('company_gstin'),
    defaultHsnSac: text('default_hsn_sac', '999712'),
    setUpBefore: s.setup_complete === 'true',
  };
}

/** The shop's identity and invoice settings as the screens show them. */
export const useCompanyStore = create<CompanyState>((set) => ({
  ...INITIAL_COMPANY,
  loadCompany: async () => {
    try {
      const settings = await callCommand('get_settings');
      applyThemePreset(settings.theme_preset || DEFAULT_THEME_ID);
      const logoDataUrl = await toPngDataUrl(settings.company_logo || '');
      set({ ...companyFromSettings(settings), logoDataUrl, isLoaded: true });
    } catch (error) {
      console.error('Failed to load company settings:', error);
    }
  },
  setLogo: async (dataUrl) => {
    set({ logoDataUrl: await toPngDataUrl(dataUrl) });
  },
}));
