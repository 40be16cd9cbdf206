import { useCallback, useEffect, useMemo, useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { CatalogListEntry, Customer, OrderCreated, PosInitData, PosSettings } from '../shared/api/records';
import { localDate } from '../shared/helpers/localDate';
import { openExternalUrl } from '../shared/helpers/openExternalUrl';
import { receiptCompany } from '../shared/print/company';
import type { InvoiceData, QrLabelData } from '../shared/print/invoiceData';
import { buildTrackingUrl } from '../shared/print/tracking';
import { previewFigures, storedFigures, type InvoiceFigures } from '../shared/orders/invoiceFigures';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { useTrackingSiteStore } from '../shared/stores/useTrackingSiteStore';
import {
  buildCreateOrderInput,
  buildInvoiceData,
  derivedValues,
  runningTotal,
  settlement,
  whatsAppLink,
  type CartLine,
  type OrderOptions,
} from './posLogic';

const NO_SETTINGS: PosSettings = {
  tax_enabled: false,
  tax_rate_basis_points: 0,
  surcharge_type: 'PERCENT',
  express_surcharge_basis_points: 0,
  urgent_surcharge_basis_points: 0,
  default_delivery_charge_cents: 0,
  currency_symbol: 'AED',
};

export function initialOptions(): OrderOptions {
  return {
    priority: 'NORMAL',
    discountType: 'FIXED',
    discountText: '',
    deliveryText: '',
    paymentMethod: 'CASH',
    amountText: '',
    notes: '',
    expectedDelivery: localDate(new Date(), 2),
  };
}

/** The saved order as the success dialog and the printed forms show it. */
export interface SavedOrder {
  result: OrderCreated;
  customer: Customer | undefined;
  invoice: InvoiceData;
  label: QrLabelData;
  /** The stored figures when they differ from the page's preview. */
  totalCents: number;
  /** The amount received above the total, handed back. */
  changeCents: number;
}

export type SaveChecks = { noCustomer: string; emptyCart: string };

/** A refusal and the order it was about: any change of that order clears it. */
interface Failure {
  text: string;
  about: readonly unknown[];
}

/**
 * One terminal's order: the start data, the cart, the customer, the options,
 * the running total and the save. Both terminals (desktop and narrow) run on
 * it; they differ only in what they show.
 */
export function usePosOrder(startWalkinId: number) {
  const [loading, setLoading] = useState(true);
  const [data, setData] = useState<PosInitData | null>(null);
  const [categories, setCategories] = useState<CatalogListEntry[]>([]);
  const [services, setServices] = useState<CatalogListEntry[]>([]);
  const [customers, setCustomers] = useState<Customer[]>([]);
  const [walkinId, setWalkinId] = useState(startWalkinId);
  const [customerId, setCustomerId] = useState<number | null>(null);
  const [cart, setCart] = useState<CartLine[]>([]);
  const [options, setOptions] = useState<OrderOptions>(initialOptions);
  const [failure, setFailure] = useState<Failure | null>(null);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState<SavedOrder | null>(null);
  const company = useCompanyStore();
  const userId = useAuthStore((s) => s.user?.id ?? 1);

  useEffect(() => {
    let live = true;
    if (!useCompanyStore.getState().isLoaded) void useCompanyStore.getState().loadCompany();
    if (!useTrackingSiteStore.getState().baseUrl) void useTrackingSiteStore.getState().load();
    callCommand('get_pos_init_data')
      .then((init) => {
        if (!live) return;
        setData(init);
        setCustomers(init.customers);
        if (init.walkin_customer_id !== 0) setWalkinId(init.walkin_customer_id);
      })
      .catch((e: unknown) => console.error('Failed to load the point-of-sale data:', e))
      .finally(() => live && setLoading(false));
    // The category and service lists of the narrow terminal's filters.
    callCommand('get_categories')
      .then((rows) => live && setCategories(rows))
      .catch(() => undefined);
    callCommand('get_services')
      .then((rows) => live && setServices(rows))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  const settings = data?.settings ?? NO_SETTINGS;
  const totals = useMemo(() => runningTotal(cart, options, settings), [cart, options, settings]);
  const grandTotal = totals?.grand_total_cents ?? 0;
  const amountReceived = derivedValues(cart, options).amountReceived;
  const { changeCents } = settlement(amountReceived, grandTotal);
  const selectedCustomer = customers.find((c) => c.id === customerId);
  const about = [cart, options, customerId];
  const error = failure && failure.about.every((part, i) => part === about[i]) ? failure.text : '';

  const setOption = useCallback(<K extends keyof OrderOptions>(key: K, value: OrderOptions[K]) => {
    setOptions((o) => ({ ...o, [key]: value }));
  }, []);

  /**
   * Selects a customer and keeps it in the terminal's list: one found by the
   * search of the whole customer book or made in the form is not among the
   * start data's, and the saved order's forms must still name it.
   */
  const chooseCustomer = useCallback((customer: Customer) => {
    setCustomers((list) => [customer, ...list.filter((c) => c.id !== customer.id)]);
    setCustomerId(customer.id);
  }, []);

  const save = useCallback(
    async (checks: SaveChecks) => {
      const refuse = (text: string) => setFailure({ text, about: [cart, options, customerId] });
      if (customerId === null) return refuse(checks.noCustomer);
      if (cart.length === 0) return refuse(checks.emptyCart);
      if (totals === null) return refuse('The order amounts are too large to calculate');
      setSaving(true);
      setFailure(null);
      const today = localDate();
      const paid = settlement(amountReceived, totals.grand_total_cents);
      try {
        const result = await callCommand('create_order', {
          input: buildCreateOrderInput(cart, options, customerId, userId, today, totals.grand_total_cents),
          clientPreviewCents: totals.grand_total_cents,
        });
        let figures: InvoiceFigures = previewFigures(totals, paid.paidCents);
        if (!result.preview_matched) {
          // The shop's prices changed since the terminal opened: print what was stored.
          figures = await callCommand('get_order_details', { orderId: result.order_id }).then(storedFigures, () => ({
            ...figures,
            grandTotalCents: result.grand_total_cents,
          }));
        }
        const customer = customers.find((c) => c.id === customerId);
        const invoice = buildInvoiceData({
          orderNumber: result.order_number,
          today,
          expectedDelivery: options.expectedDelivery,
          customer,
          cart,
          figures,
          paymentStatus: result.payment_status,
          paymentMethod: options.paymentMethod,
          notes: options.notes,
          company: receiptCompany(useCompanyStore.getState()),
        });
        const label: QrLabelData = {
          orderNumber: result.order_number,
          orderDate: today,
          expectedDelivery: options.expectedDelivery || 'N/A',
          customerName: invoice.customerName,
          totalQty: cart.reduce((sum, line) => sum + line.quantity, 0),
          trackingUrl: buildTrackingUrl({ ...invoice, paymentMethod: undefined }),
          storeName: useCompanyStore.getState().name,
        };
        setSaved({ result, customer, invoice, label, totalCents: figures.grandTotalCents, changeCents: paid.changeCents });
      } catch (e) {
        refuse(errorText(e));
      } finally {
        setSaving(false);
      }
    },
    [customerId, cart, totals, amountReceived, options, userId, customers],
  );

  const sendWhatsApp = useCallback(() => {
    if (!saved) return;
    void openExternalUrl(
      whatsAppLink({
        customerName: saved.customer?.name,
        customerMobile: saved.customer?.mobile,
        shopName: company.name,
        shopPhone: company.phone,
        currencySymbol: company.currencySymbol,
        orderNumber: saved.result.order_number,
        grandTotalCents: saved.totalCents,
        paymentStatus: saved.result.payment_status,
      }),
    );
  }, [saved, company.name, company.phone, company.currencySymbol]);

  /** Back to an empty order (the narrow terminal's "Close & Next Order"). */
  const startNext = useCallback(() => {
    setCart([]);
    setSaved(null);
    setOptions((o) => ({ ...o, amountText: '', notes: '', discountText: '', deliveryText: '', priority: 'NORMAL' }));
    setCustomerId(walkinId);
  }, [walkinId]);

  return {
    loading,
    items: data?.items ?? [],
    settings,
    categories,
    services,
    customers,
    walkinId,
    customerId,
    setCustomerId,
    selectedCustomer,
    chooseCustomer,
    cart,
    setCart,
    options,
    setOption,
    totals,
    grandTotal,
    changeCents,
    error,
    saving,
    saved,
    save,
    sendWhatsApp,
    startNext,
    currencySymbol: company.currencySymbol || 'AED',
  };
}

export type PosOrder = ReturnType<typeof usePosOrder>;
