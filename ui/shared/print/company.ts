import type { CompanyData } from '../stores/useCompanyStore';
import type { InvoiceCompany } from './invoiceData';

const orAbsent = (text: string) => text || undefined;

function identity(c: CompanyData) {
  return {
    name: c.name,
    address: c.address,
    phone: c.phone,
    email: c.email,
    taxRegistration: c.taxRegistration,
    currencySymbol: c.currencySymbol,
  };
}

/** The receipt's shop block: the optional texts absent when empty, no logo, bank, terms or signatory. */
export function receiptCompany(c: CompanyData): InvoiceCompany {
  return {
    ...identity(c),
    region: orAbsent(c.region),
    companyGstin: orAbsent(c.companyGstin),
    defaultHsnSac: orAbsent(c.defaultHsnSac),
    invoiceFooterText: orAbsent(c.invoiceFooterText),
    invoiceThankYouText: orAbsent(c.invoiceThankYouText),
    invoiceNote: orAbsent(c.invoiceNote),
  };
}

/** The invoice PDF's shop block: every field as stored. */
export function pdfCompany(c: CompanyData): InvoiceCompany {
  return {
    ...identity(c),
    region: c.region,
    companyGstin: c.companyGstin,
    defaultHsnSac: c.defaultHsnSac,
    invoiceFooterText: c.invoiceFooterText,
    invoiceThankYouText: c.invoiceThankYouText,
    invoiceNote: c.invoiceNote,
    logoDataUrl: c.logoDataUrl,
    invoiceTermsConditions: c.invoiceTermsConditions,
    authorizedSignatory: c.authorizedSignatory,
    bankName: c.bankName,
    bankAccountName: c.bankAccountName,
    bankAccountNumber: c.bankAccountNumber,
    bankIban: c.bankIban,
    bankIfscCode: c.bankIfscCode,
    showBankOnInvoice: c.showBankOnInvoice,
    whatsappNumber: c.whatsappNumber,
    websiteUrl: c.websiteUrl,
  };
}
