/** The shop's fields that printed forms carry (from `useCompanyStore`). */
export interface InvoiceCompany {
  name: string;
  address: string;
  phone: string;
  email?: string;
  taxRegistration?: string;
  currencySymbol: string;
  /** "India" selects the Indian tax lines. */
  region?: string;
  companyGstin?: string;
  defaultHsnSac?: string;
  invoiceNote?: string;
  invoiceThankYouText?: string;
  invoiceFooterText?: string;
  // The invoice PDF alone reads the fields below.
  logoDataUrl?: string;
  invoiceTermsConditions?: string;
  authorizedSignatory?: string;
  bankName?: string;
  bankAccountName?: string;
  bankAccountNumber?: string;
  bankIban?: string;
  bankIfscCode?: string;
  showBankOnInvoice?: boolean;
  whatsappNumber?: string;
  websiteUrl?: string;
}

export interface InvoiceItem {
  /** The PDF's row id: the cart position from 1, or the stored item id. */
  id?: number;
  itemName: string;
  serviceName: string;
  qty: number;
  unitPriceCents: number;
}

/** One order as the receipt, the invoice PDF and the tracking code read it; amounts in cents. */
export interface InvoiceData {
  orderNumber: string;
  orderDate: string;
  expectedDelivery: string;
  customerName: string;
  customerCode: string;
  customerMobile: string;
  items: InvoiceItem[];
  subtotalCents: number;
  surchargeCents: number;
  discountCents: number;
  /** The PDF's tax rate reads it. */
  taxableBaseCents?: number;
  deliveryChargeCents: number;
  taxCents: number;
  grandTotalCents: number;
  amountPaidCents: number;
  paymentStatus: string;
  /** The receipt alone prints it. */
  paymentMethod?: string;
  notes?: string;
  company: InvoiceCompany;
}

/** What the QR label prints. */
export interface QrLabelData {
  orderNumber: string;
  orderDate: string;
  expectedDelivery: string;
  customerName: string;
  totalQty: number;
  trackingUrl: string;
  storeName: string;
}

/** A payment status as printed for people: its first underscore as a blank (PARTIALLY PAID). */
export function statusForPeople(status: string): string {
  return status.replace('_', ' ');
}
