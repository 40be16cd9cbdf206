import type { CatalogItem, CreateOrderInput, Customer, OrderFinancials, PosSettings } from '../shared/api/records';
import { calculateFinancials } from '../shared/orders/financials';
import type { InvoiceFigures } from '../shared/orders/invoiceFigures';
import type { InvoiceCompany, InvoiceData } from '../shared/print/invoiceData';
import { statusForPeople } from '../shared/print/invoiceData';

export type Priority = 'NORMAL' | 'EXPRESS' | 'URGENT';
export type DiscountType = 'FIXED' | 'PERCENT';
export type PaymentMethod = 'CASH' | 'CARD' | 'BANK_TRANSFER' | 'OTHER';

/** One garment and service of the cart. */
export interface CartLine {
  key: string;
  item_id: number;
  item_name: string;
  /** Absent for a custom service. */
  service_id: number | null;
  service_name: string;
  quantity: number;
  unit_price_cents: number;
}

/** The order options as typed: the numbers are the fields' texts. */
export interface OrderOptions {
  priority: Priority;
  discountType: DiscountType;
  discountText: string;
  deliveryText: string;
  paymentMethod: PaymentMethod;
  amountText: string;
  notes: string;
  expectedDelivery: string;
}

/** A typed number × 100, rounded; empty or not a number counts as 0 (and so do negatives where `min0`). */
export function hundredths(text: string, min0 = true): number {
  const n = Number.parseFloat(text);
  if (!Number.isFinite(n) || (min0 && n < 0)) return 0;
  return Math.round(n * 100);
}

export function subtotalOf(cart: readonly CartLine[]): number {
  return cart.reduce((sum, line) => sum + line.quantity * line.unit_price_cents, 0);
}

/** The values a save sends, from which the running total is computed too. */
export function derivedValues(cart: readonly CartLine[], options: OrderOptions) {
  const discountNumber = Number.parseFloat(options.discountText);
  return {
    subtotal: subtotalOf(cart),
    discountType: (Number.isFinite(discountNumber) && discountNumber > 0 ? options.discountType : null) as DiscountType | null,
    discountValue: hundredths(options.discountText),
    deliveryCharge: hundredths(options.deliveryText),
    amountReceived: hundredths(options.amountText, false),
  };
}

export function surchargeFigure(priority: Priority, settings: PosSettings): number {
  if (priority === 'EXPRESS') return settings.express_surcharge_basis_points;
  if (priority === 'URGENT') return settings.urgent_surcharge_basis_points;
  return 0;
}

/** A priority button's text with the shop's configured surcharge: "EXPRESS +25%", or the fixed amount. */
export function priorityLabel(priority: Priority, settings: PosSettings): string {
  if (priority === 'NORMAL') return 'NORMAL';
  const figure = surchargeFigure(priority, settings);
  // The calculation reads any type but FIXED as a rate, so the label does too.
  const rate = settings.surcharge_type === 'FIXED' ? (figure / 100).toFixed(2) : `${figure / 100}%`;
  return `${priority} +${rate}`;
}

/** The running total: the core's calculation on exactly what a save would send; null when the amounts are too large. */
export function runningTotal(cart: readonly CartLine[], options: OrderOptions, settings: PosSettings): OrderFinancials | null {
  const v = derivedValues(cart, options);
  const figure = surchargeFigure(options.priority, settings);
  return calculateFinancials({
    subtotal_cents: v.subtotal,
    surcharge_type: settings.surcharge_type,
    surcharge_basis_points: figure,
    surcharge_value: figure,
    discount_type: v.discountType ?? 'FIXED',
    discount_value: v.discountValue,
    delivery_charge_cents: v.deliveryCharge,
    tax_rate_basis_points: settings.tax_rate_basis_points,
    tax_enabled: settings.tax_enabled,
  });
}

/**
 * What the amount received settles on a total: the payment recorded (never
 * more than the total, which the order could not take) and the change to
 * hand back.
 */
export function settlement(amountReceived: number, grandTotal: number): { paidCents: number; changeCents: number } {
  const paidCents = Math.max(0, Math.min(amountReceived, grandTotal));
  return { paidCents, changeCents: Math.max(0, amountReceived - grandTotal) };
}

export function buildCreateOrderInput(
  cart: readonly CartLine[],
  options: OrderOptions,
  customerId: number,
  userId: number,
  today: string,
  grandTotal: number,
): CreateOrderInput {
  const v = derivedValues(cart, options);
  const { paidCents } = settlement(v.amountReceived, grandTotal);
  return {
    customer_id: customerId,
    order_date: today,
    expected_delivery_date: options.expectedDelivery || null,
    priority: options.priority,
    pickup_required: false,
    delivery_required: false,
    order_notes: options.notes || null,
    garment_instructions: null,
    discount_type: v.discountType,
    discount_value: v.discountValue,
    delivery_charge_cents: v.deliveryCharge,
    items: cart.map((line) => ({
      item_id: line.item_id,
      item_name: line.item_name,
      service_id: line.service_id,
      service_name: line.service_name,
      quantity: line.quantity,
      unit_price_cents: line.unit_price_cents,
    })),
    payment:
      paidCents > 0
        ? { amount_cents: paidCents, payment_method: options.paymentMethod, reference_number: null, notes: null }
        : null,
    created_by: userId,
  };
}

/** Customers of the search list: empty text, a case-insensitive part of the name, or a part of the mobile. */
export function matchCustomers(customers: readonly Customer[], search: string, limit: number): Customer[] {
  const q = search.toLowerCase();
  const out: Customer[] = [];
  for (const c of customers) {
    if (!q || c.name.toLowerCase().includes(q) || c.mobile.includes(search)) {
      out.push(c);
      if (out.length === limit) break;
    }
  }
  return out;
}

/** Whether a search text reads as a telephone number (passed to the customer form as its mobile). */
export function looksLikePhone(text: string): boolean {
  return /^\+?[\d\s-]+$/.test(text.trim());
}

/** The categories of the catalogue by first appearance, each with its item count (inactive items counted). */
export function categoryCounts(items: readonly CatalogItem[]): { name: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const item of items) {
    const name = item.category_name ?? '';
    counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return [...counts].map(([name, count]) => ({ name, count }));
}

/** The active items of a category ("All": every one) whose name holds the search text. */
export function visibleItems(items: readonly CatalogItem[], category: string, search: string): CatalogItem[] {
  const q = search.toLowerCase();
  return items.filter(
    (item) =>
      item.is_active !== false && (category === 'All' || item.category_name === category) && (!q || item.name.toLowerCase().includes(q)),
  );
}

export interface WhatsAppOrder {
  customerName?: string;
  customerMobile?: string;
  shopName: string;
  shopPhone: string;
  currencySymbol: string;
  orderNumber: string;
  grandTotalCents: number;
  paymentStatus: string;
}

/** WhatsApp's click-to-chat address with the order message; the chat number is the mobile's digits. */
export function whatsAppLink(o: WhatsAppOrder, base = 'https://wa.me/'): string {
  const text = [
    `Hello *${o.customerName || 'Valued Customer'}*,`,
    '',
    `Thank you for choosing *${o.shopName || 'our laundry'}*!`,
    '',
    `Your order *#${o.orderNumber}* has been successfully registered.`,
    `*Grand Total:* ${o.currencySymbol || 'AED'} ${(o.grandTotalCents / 100).toFixed(2)}`,
    `*Payment Status:* ${statusForPeople(o.paymentStatus)}`,
    '',
    `We will notify you once your garments are ready. If you have any questions, feel free to call us at ${o.shopPhone}.`,
    '',
    'Have a great day!',
  ].join('\n');
  return `${base}${(o.customerMobile ?? '').replace(/\D/g, '')}?text=${encodeURIComponent(text)}`;
}

export function buildInvoiceData(args: {
  orderNumber: string;
  today: string;
  /** The date typed at the terminal; empty when none. */
  expectedDelivery: string;
  customer: Customer | undefined;
  cart: readonly CartLine[];
  figures: InvoiceFigures;
  paymentStatus: string;
  paymentMethod: string;
  notes: string;
  company: InvoiceCompany;
}): InvoiceData {
  return {
    orderNumber: args.orderNumber,
    orderDate: args.today,
    expectedDelivery: args.expectedDelivery || 'N/A',
    customerName: args.customer?.name ?? 'Walk-in Customer',
    customerCode: args.customer?.customer_code ?? 'WALKIN',
    customerMobile: args.customer?.mobile ?? '',
    items: args.cart.map((line, index) => ({
      id: index + 1,
      itemName: line.item_name,
      serviceName: line.service_name,
      qty: line.quantity,
      unitPriceCents: line.unit_price_cents,
    })),
    ...args.figures,
    paymentStatus: args.paymentStatus,
    paymentMethod: args.paymentMethod,
    notes: args.notes || undefined,
    company: args.company,
  };
}
