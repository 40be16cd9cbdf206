import type { CommandArgs } from '../shared/api/commands';
import type { CatalogItem, OrderDetail, OrderFinancials, OrderItemRow, OrderListRow, TimeSlot } from '../shared/api/records';
import type { CsvCell } from '../shared/helpers/exportCsv';
import { decimalTextToHundredths } from '../shared/helpers/hundredths';
import { calculateFinancials } from '../shared/orders/financials';
import { storedFigures } from '../shared/orders/invoiceFigures';
import { statusForPeople, type InvoiceCompany, type InvoiceData, type QrLabelData } from '../shared/print/invoiceData';

export const PAGE_SIZE = 15;

/** The list's filter buttons: one value for both the order status and the payment status. */
export const STATUS_FILTERS = ['ACTIVE', 'ALL', 'RECEIVED', 'PROCESSING', 'READY', 'COMPLETED', 'CANCELLED'] as const;
export const PAYMENT_FILTERS = ['UNPAID', 'PARTIALLY_PAID', 'PAID'] as const;

const STATUS_ARGUMENTS = new Set<string>(STATUS_FILTERS.filter((f) => f !== 'ALL'));
const PAYMENT_ARGUMENTS = new Set<string>(PAYMENT_FILTERS);

export interface ListFilters {
  search: string;
  filter: string;
  fromDate: string;
  toDate: string;
  deliveryDate: string;
  page: number;
}

export const DEFAULT_FILTERS: ListFilters = { search: '', filter: 'ACTIVE', fromDate: '', toDate: '', deliveryDate: '', page: 0 };

/** The `list_orders` arguments of one page under the list's filters; an empty text is sent as null. */
export function listOrdersArgs(f: ListFilters): CommandArgs<'list_orders'> {
  return {
    search: f.search || null,
    status: STATUS_ARGUMENTS.has(f.filter) ? f.filter : null,
    paymentStatus: PAYMENT_ARGUMENTS.has(f.filter) ? f.filter : null,
    expectedDeliveryDate: f.deliveryDate || null,
    fromDate: f.fromDate || null,
    toDate: f.toDate || null,
    limit: PAGE_SIZE,
    offset: f.page * PAGE_SIZE,
  };
}

// Colour families of the badges; the drawer shares them with the list.
const GREY = 'bg-slate-100 text-slate-700';
const STATUS_COLOURS: Record<string, string> = {
  RECEIVED: 'bg-blue-100 text-blue-800',
  PROCESSING: 'bg-amber-100 text-amber-800',
  READY: 'bg-purple-100 text-purple-800',
  COMPLETED: 'bg-emerald-100 text-emerald-800',
  CANCELLED: 'bg-rose-100 text-rose-800',
};
const PAYMENT_COLOURS: Record<string, string> = {
  PAID: 'bg-emerald-100 text-emerald-800',
  PARTIALLY_PAID: 'bg-amber-100 text-amber-800',
  UNPAID: 'bg-rose-100 text-rose-800',
};
const PRIORITY_COLOURS: Record<string, string> = {
  EXPRESS: 'bg-amber-100 text-amber-800',
  URGENT: 'bg-rose-100 text-rose-800',
};

export const statusColour = (status: string) => STATUS_COLOURS[status] ?? GREY;
export const paymentColour = (status: string) => PAYMENT_COLOURS[status] ?? GREY;
export const priorityColour = (priority: string) => PRIORITY_COLOURS[priority] ?? GREY;
/** A logistics task's badge: emerald done, rose cancelled, amber still to do. */
export const taskColour = (status: string) =>
  status === 'COMPLETED' ? 'bg-emerald-100 text-emerald-800' : status === 'CANCELLED' ? 'bg-rose-100 text-rose-800' : 'bg-amber-100 text-amber-800';

export const ORDERS_CSV_FILE = 'orders_export.csv';
export const ORDERS_CSV_HEADERS = ['Order #', 'Customer Name', 'Order Date', 'Expected Delivery', 'Priority', 'Status', 'Payment Status', 'Grand Total', 'Paid'];

const plainAmount = (cents: number) => (cents / 100).toFixed(2);

/** The CSV rows of the shown page, one per order. */
export function ordersCsvRows(rows: readonly OrderListRow[]): CsvCell[][] {
  return rows.map((o) => [
    o.order_number,
    o.customer_name,
    o.order_date,
    o.expected_delivery_date ?? '',
    o.priority,
    o.status,
    o.payment_status,
    plainAmount(o.grand_total_cents),
    plainAmount(o.amount_paid_cents),
  ]);
}

// ---- The drawer ----

export const ORDER_STATUSES = [
  { value: 'RECEIVED', label: 'RECEIVED (Order Received)' },
  { value: 'PROCESSING', label: 'PROCESSING (In Wash / Cleaning)' },
  { value: 'READY', label: 'READY (Ready for Pickup / Delivery)' },
  { value: 'COMPLETED', label: 'COMPLETED (Delivered & Finished)' },
  { value: 'CANCELLED', label: 'CANCELLED (Order Cancelled)' },
] as const;

const NEXT_STATUS: Record<string, string> = { RECEIVED: 'PROCESSING', PROCESSING: 'READY', READY: 'COMPLETED' };

/** The status the status dialog preselects, or '' when the order has no next step. */
export const nextStatus = (status: string) => NEXT_STATUS[status] ?? '';

/** The targets the status dialog offers: every status but the current one. */
export const statusTargets = (current: string) => ORDER_STATUSES.filter((s) => s.value !== current);

export const isOpenStatus = (status: string) => status === 'RECEIVED' || status === 'PROCESSING' || status === 'READY';
export const canCancel = (status: string) => status !== 'CANCELLED' && status !== 'COMPLETED';

export const outstandingCents = (d: Pick<OrderDetail, 'grand_total_cents' | 'amount_paid_cents'>) => d.grand_total_cents - d.amount_paid_cents;

/** A typed amount as cents, halves rounded up on the decimal text itself; null when it is not a number. */
export function typedCents(text: string): number | null {
  const read = decimalTextToHundredths(text, 'Amount');
  return read.ok ? Number(read.value) : null;
}

/** The cents of the amount typed in the payment dialog, or the message that refuses it. */
export function paymentAmountCheck(text: string, outstanding: number, symbol: string): { cents: number } | { error: string } {
  const cents = typedCents(text);
  if (cents === null || cents <= 0) return { error: 'Please enter a valid payment amount.' };
  if (cents > outstanding) return { error: `Payment amount cannot exceed outstanding balance: ${symbol} ${plainAmount(outstanding)}` };
  return { cents };
}

export const trimmedOrNull = (text: string) => text.trim() || null;

// ---- The item editor ----

/** One line of the item editor: the order's line, or a new one without an id. */
export type EditLine = Omit<OrderItemRow, 'id'> & { id?: number };

export const lineTotal = (quantity: number, unitPriceCents: number) => quantity * unitPriceCents;

export function editLineOf(row: OrderItemRow): EditLine {
  return { ...row };
}

/** A line with a new rate typed: the text × 100, rounded; 0 when it is not a number. */
export function withRate(line: EditLine, text: string): EditLine {
  const unit = typedCents(text) ?? 0;
  return { ...line, unit_price_cents: unit, line_total_cents: lineTotal(line.quantity, unit) };
}

/** A line with its quantity moved by `step`; a result below 1 leaves it unchanged. */
export function withQuantityStep(line: EditLine, step: number): EditLine {
  const quantity = line.quantity + step;
  if (quantity <= 0) return line;
  return { ...line, quantity, line_total_cents: lineTotal(quantity, line.unit_price_cents) };
}

/** The editor's footer: the garment count and the figures the edit will store. */
export interface EditorTotals extends OrderFinancials {
  count: number;
}

/**
 * The totals the item edit will store, computed as the core recalculates
 * them: the order's own surcharge figure and type, discount, delivery charge
 * and tax switch and rate. Null when the figures are beyond what the core
 * accepts. The stored totals still come from the command.
 */
export function editorTotals(lines: readonly EditLine[], order: OrderDetail): EditorTotals | null {
  const subtotal = lines.reduce((sum, l) => sum + lineTotal(l.quantity, l.unit_price_cents), 0);
  const figures = calculateFinancials({
    subtotal_cents: subtotal,
    surcharge_type: order.surcharge_type,
    surcharge_basis_points: order.priority_surcharge_pct,
    surcharge_value: order.priority_surcharge_pct,
    discount_type: order.discount_type,
    discount_value: order.discount_value,
    delivery_charge_cents: order.delivery_charge_cents,
    tax_rate_basis_points: order.tax_rate_basis_points,
    tax_enabled: order.tax_enabled,
  });
  return figures && { ...figures, count: lines.reduce((sum, l) => sum + l.quantity, 0) };
}

/** A rate in basis points as the screens show it: "5.0%". */
export const ratePercent = (basisPoints: number) => `${(basisPoints / 100).toFixed(1)}%`;

/** The item's active price for a service, or null when it has none. */
export function catalogPrice(item: CatalogItem, serviceId: number): number | null {
  return item.prices.find((p) => p.service_id === serviceId)?.price_cents ?? null;
}

/** The add row's rate for a chosen item and service: its price, "0.00" without one, empty for an unpriced item. */
export function addRowRate(item: CatalogItem | undefined, serviceId: number | undefined): string {
  if (!item || serviceId === undefined || item.prices.length === 0) return '';
  return plainAmount(catalogPrice(item, serviceId) ?? 0);
}

/** The garments whose name, code or category name contains the search, ignoring case. */
export function matchGarments(items: readonly CatalogItem[], search: string): CatalogItem[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...items];
  return items.filter((i) => [i.name, i.item_code, i.category_name ?? ''].some((text) => text.toLowerCase().includes(needle)));
}

/** A new editor line: the typed rate when it is a number, else the catalogue price (0 without one). */
export function newEditLine(item: CatalogItem, service: { id: number; name: string }, rateText: string, quantityText: string): EditLine {
  const unit = typedCents(rateText) ?? catalogPrice(item, service.id) ?? 0;
  const typed = Math.trunc(Number(quantityText));
  const quantity = Number.isFinite(typed) && typed >= 1 ? typed : 1;
  return {
    item_id: item.id,
    item_name: item.name,
    service_id: service.id,
    service_name: service.name,
    quantity,
    unit_price_cents: unit,
    line_total_cents: lineTotal(quantity, unit),
  };
}

/** The lines `update_order_items` takes. */
export const itemInputs = (lines: readonly EditLine[]) =>
  lines.map((l) => ({
    item_id: l.item_id,
    item_name: l.item_name,
    service_id: l.service_id,
    service_name: l.service_name,
    quantity: l.quantity,
    unit_price_cents: l.unit_price_cents,
  }));

// ---- Printed forms and messages ----

export const totalQuantity = (items: readonly { quantity: number }[]) => items.reduce((sum, i) => sum + i.quantity, 0);

/** The stored order as the receipt, the invoice and the tracking code read it; the method is the last payment's, else CASH. */
export function invoiceDataOf(d: OrderDetail, company: InvoiceCompany): InvoiceData {
  return {
    orderNumber: d.order_number,
    orderDate: d.order_date,
    expectedDelivery: d.expected_delivery_date || 'N/A',
    customerName: d.customer_name,
    customerCode: d.customer_code,
    customerMobile: d.customer_mobile,
    items: d.items.map((i) => ({ id: i.id, itemName: i.item_name, serviceName: i.service_name, qty: i.quantity, unitPriceCents: i.unit_price_cents })),
    ...storedFigures(d),
    paymentStatus: d.payment_status,
    paymentMethod: d.payments.at(-1)?.payment_method ?? 'CASH',
    notes: d.order_notes || undefined,
    company,
  };
}

export function qrLabelDataOf(d: OrderDetail, trackingUrl: string, storeName: string): QrLabelData {
  return {
    orderNumber: d.order_number,
    orderDate: d.order_date,
    expectedDelivery: d.expected_delivery_date || 'N/A',
    customerName: d.customer_name,
    totalQty: totalQuantity(d.items),
    trackingUrl,
    storeName,
  };
}

export interface ShopContact {
  name: string;
  phone: string;
  currencySymbol: string;
}

/** The order's WhatsApp message, thirteen lines. */
export function whatsAppMessage(d: OrderDetail, shop: ShopContact): string {
  return [
    `Hello *${d.customer_name}*,`,
    '',
    `Thank you for choosing *${shop.name || 'our laundry'}*!`,
    '',
    `Your order *#${d.order_number}* is currently in status: *${d.status}*.`,
    `*Grand Total:* ${shop.currencySymbol || 'AED'} ${plainAmount(d.grand_total_cents)}`,
    `*Payment Status:* ${statusForPeople(d.payment_status)}`,
    '',
    `Expected Delivery: ${d.expected_delivery_date || 'N/A'}`,
    '',
    `If you have any questions, feel free to call us at ${shop.phone}.`,
    '',
    'Have a great day!',
  ].join('\n');
}

/** WhatsApp's click-to-chat address for the customer's mobile (its digits alone) with the message. */
export function whatsAppUrl(d: OrderDetail, shop: ShopContact): string {
  return `https://wa.me/${d.customer_mobile.replace(/\D/g, '')}?text=${encodeURIComponent(whatsAppMessage(d, shop))}`;
}

/** The customer's address for a task: address and area, the non-empty ones joined. */
export const taskAddress = (address: string | null, area: string | null) => [address, area].filter((p) => p && p.trim()).join(', ');

/** Slots a custom time made (display order 99 and above) are not offered in the list. */
export const listedSlots = (slots: readonly TimeSlot[]) => slots.filter((s) => s.display_order < 99);

/** A slot that starts and ends at exactly the custom time, to reuse instead of making another. */
export const customSlotFor = (slots: readonly TimeSlot[], time: string) => slots.find((s) => s.start_time === time && s.end_time === time);
