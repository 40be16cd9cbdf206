import { ChevronLeft, ChevronRight, Download, Filter, Plus, Search } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { OrderListRow } from '../shared/api/records';
import { exportCsv } from '../shared/helpers/exportCsv';
import { useFormatMoney } from '../shared/helpers/formatMoney';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useLatestLoad } from '../shared/helpers/useLatestLoad';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { ORDER_SUCCESS_BANNER_KEY } from '../shared/orders/successBanner';
import { statusForPeople } from '../shared/print/invoiceData';
import { inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { Toast } from '../shared/ui/Toast';
import { Badge, PaymentBadge, PriorityBadge, StatusBadge } from './Badges';
import {
  DEFAULT_FILTERS,
  listOrdersArgs,
  ORDERS_CSV_FILE,
  ORDERS_CSV_HEADERS,
  ordersCsvRows,
  PAGE_SIZE,
  PAYMENT_FILTERS,
  priorityColour,
  STATUS_FILTERS,
  type ListFilters,
} from './orderLogic';

const BANNER_MS = 4500;
const NO_ROWS: OrderListRow[] = [];

// A failed load keeps the rows there were; the console says why.
function logLoadFailure(error: unknown): string {
  console.error('Failed to load orders:', error);
  return errorText(error);
}

function FilterButton({ value, label, active, onPick }: { value: string; label: string; active: boolean; onPick: (value: string) => void }) {
  return (
    <button
      type="button"
      data-filter={value}
      aria-pressed={active}
      onClick={() => onPick(value)}
      className={`rounded-full border px-3 py-1 text-[11px] font-bold ${active ? 'border-brand bg-brand text-white' : 'border-line bg-white text-ink-soft hover:border-brand'}`}
    >
      {label}
    </button>
  );
}

/** The confirmation of an order just made at the terminal, shown once. */
function useSuccessBanner(): string {
  const [banner, setBanner] = useState(() => sessionStorage.getItem(ORDER_SUCCESS_BANNER_KEY) ?? '');
  useEffect(() => {
    if (!banner) return;
    sessionStorage.removeItem(ORDER_SUCCESS_BANNER_KEY);
    const timer = setTimeout(() => setBanner(''), BANNER_MS);
    return () => clearTimeout(timer);
  }, [banner]);
  return banner;
}

/** One page of orders under the filter, search and dates, with paging and the page's CSV. */
export function OrdersList({ onNewOrder, onSelectOrder }: { onNewOrder: () => void; onSelectOrder: (orderId: number) => void }) {
  const t = useLanguageStore((s) => s.t);
  const money = useFormatMoney();
  const narrow = useIsMobile();
  const banner = useSuccessBanner();
  const [filters, setFilters] = useState<ListFilters>(DEFAULT_FILTERS);
  const fetchPage = useCallback(() => callCommand('list_orders', listOrdersArgs(filters)), [filters]);
  const { data: rows, loading } = useLatestLoad(fetchPage, NO_ROWS, logLoadFailure);
  const [filtersOpen, setFiltersOpen] = useState(false);

  // Any change of search, filter or date starts again at the first page.
  const change = (patch: Partial<Omit<ListFilters, 'page'>>) => setFilters((f) => ({ ...f, ...patch, page: 0 }));
  const turn = (step: number) => setFilters((f) => ({ ...f, page: f.page + step }));

  const exportPage = () => {
    if (rows.length === 0) {
      alert('No orders available to export.');
      return;
    }
    void exportCsv(ORDERS_CSV_FILE, ORDERS_CSV_HEADERS, ordersCsvRows(rows));
  };

  const showFilters = !narrow || filtersOpen;
  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="orders-list">
      <Toast text={banner} testId="order-banner" />
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-xl font-bold text-ink">{t('nav.orders')}</h1>
          <p className="text-sm text-ink-soft">Create, view, and manage all laundry orders</p>
        </div>
        <div className="flex gap-2">
          <button type="button" title="Export CSV" className={secondaryButtonClass} onClick={exportPage} data-testid="export-orders">
            <Download size={14} className="inline" />
            {!narrow && ` ${t('common.export')} CSV`}
          </button>
          <button type="button" id="new-order-btn" className={primaryButtonClass} onClick={onNewOrder}>
            <Plus size={14} className="inline" /> {t('pos.new_order')}
          </button>
        </div>
      </div>

      <div className="space-y-3 rounded-lg border border-line bg-white p-3">
        <div className="flex gap-2">
          <div className="relative flex-1">
            <Search size={14} className="absolute top-3 left-3 text-ink-faint" />
            <input
              name="orderSearch"
              aria-label="Search orders"
              className={`${inputClass} pl-8`}
              placeholder="Search order number or customer details..."
              value={filters.search}
              onChange={(e) => change({ search: e.target.value })}
            />
          </div>
          {narrow && (
            <button type="button" aria-label="Filters" className={secondaryButtonClass} onClick={() => setFiltersOpen((o) => !o)}>
              <Filter size={14} />
            </button>
          )}
        </div>
        {showFilters && (
          <>
            <div className="flex flex-wrap gap-1.5">
              {STATUS_FILTERS.map((f) => (
                <FilterButton key={f} value={f} label={f === 'ACTIVE' ? 'ACTIVE WORK' : f} active={filters.filter === f} onPick={(filter) => change({ filter })} />
              ))}
              <span className="mx-1 border-l border-line" />
              {PAYMENT_FILTERS.map((f) => (
                <FilterButton key={f} value={f} label={statusForPeople(f)} active={filters.filter === f} onPick={(filter) => change({ filter })} />
              ))}
            </div>
            <div className="flex flex-wrap items-end gap-3 text-xs">
              <label className="flex items-center gap-1 text-ink-soft">
                From
                <input type="date" name="fromDate" className={inputClass} value={filters.fromDate} onChange={(e) => change({ fromDate: e.target.value })} />
              </label>
              <label className="flex items-center gap-1 text-ink-soft">
                To
                <input type="date" name="toDate" className={inputClass} value={filters.toDate} onChange={(e) => change({ toDate: e.target.value })} />
              </label>
              {(filters.fromDate || filters.toDate) && (
                <button type="button" title="Clear Date Range" className="text-brand underline" onClick={() => change({ fromDate: '', toDate: '' })}>
                  Clear Dates
                </button>
              )}
              <label className="flex items-center gap-1 text-ink-soft">
                Delivery
                <input type="date" name="deliveryDate" className={inputClass} value={filters.deliveryDate} onChange={(e) => change({ deliveryDate: e.target.value })} />
              </label>
              {filters.deliveryDate && (
                <button type="button" className="text-brand underline" onClick={() => change({ deliveryDate: '' })}>
                  Clear
                </button>
              )}
            </div>
          </>
        )}
      </div>

      {loading ? (
        <p className="py-10 text-center text-sm text-ink-soft">Loading orders...</p>
      ) : rows.length === 0 ? (
        <div className="py-10 text-center" data-testid="orders-empty">
          <p className="font-semibold text-ink">No orders found</p>
          <p className="text-sm text-ink-soft">Click "New Order" to create your first order</p>
        </div>
      ) : (
        <>
          {narrow ? (
            <div className="space-y-2">
              {rows.map((o) => (
                <button
                  key={o.id}
                  type="button"
                  data-testid="order-row"
                  onClick={() => onSelectOrder(o.id)}
                  className="block w-full rounded-lg border border-line bg-white p-3 text-start text-xs"
                >
                  {/* Isolated values: an amount, a date or an English name keeps its order on a right-to-left page. */}
                  <div className="flex justify-between font-bold">
                    <bdi>{o.order_number}</bdi>
                    <bdi>{money(o.grand_total_cents)}</bdi>
                  </div>
                  <div className="flex justify-between text-ink-soft">
                    <bdi>{o.customer_name}</bdi>
                    <bdi>{o.order_date}</bdi>
                  </div>
                  <div className="mt-2 flex gap-1">
                    <StatusBadge status={o.status} />
                    <PaymentBadge status={o.payment_status} />
                    {o.priority !== 'NORMAL' && <Badge text={o.priority} colour={o.priority === 'EXPRESS' ? priorityColour('EXPRESS') : priorityColour('URGENT')} />}
                  </div>
                </button>
              ))}
            </div>
          ) : (
            <div className="overflow-x-auto rounded-lg border border-line bg-white">
              <table className="w-full text-sm">
                <thead className="bg-page text-start text-xs text-ink-soft">
                  <tr>
                    {['Order #', 'Customer', 'Date', 'Priority', 'Grand Total', 'Paid', 'Status', 'Pay Status'].map((h) => (
                      <th key={h} className="px-3 py-2 text-start font-semibold">
                        <bdi>{h}</bdi>
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {rows.map((o) => (
                    <tr key={o.id} data-testid="order-row" onClick={() => onSelectOrder(o.id)} className="cursor-pointer border-t border-line hover:bg-page">
                      <td className="px-3 py-2 font-semibold text-brand">
                        <bdi>{o.order_number}</bdi>
                      </td>
                      <td className="px-3 py-2">
                        <bdi>{o.customer_name}</bdi>
                      </td>
                      <td className="px-3 py-2">
                        <bdi>{o.order_date}</bdi>
                      </td>
                      <td className="px-3 py-2">
                        <PriorityBadge priority={o.priority} />
                      </td>
                      <td className="px-3 py-2">
                        <bdi>{money(o.grand_total_cents)}</bdi>
                      </td>
                      <td className="px-3 py-2">
                        <bdi>{money(o.amount_paid_cents)}</bdi>
                      </td>
                      <td className="px-3 py-2">
                        <StatusBadge status={o.status} />
                      </td>
                      <td className="px-3 py-2">
                        <PaymentBadge status={o.payment_status} />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          <div className="flex items-center justify-end gap-2 text-sm">
            <button type="button" aria-label="Previous page" className={`${secondaryButtonClass} disabled:opacity-40`} disabled={filters.page === 0} onClick={() => turn(-1)}>
              <ChevronLeft size={14} className="rtl:rotate-180" />
            </button>
            <span data-testid="orders-page">Page {filters.page + 1}</span>
            <button type="button" aria-label="Next page" className={`${secondaryButtonClass} disabled:opacity-40`} disabled={rows.length < PAGE_SIZE} onClick={() => turn(1)}>
              <ChevronRight size={14} className="rtl:rotate-180" />
            </button>
          </div>
        </>
      )}
    </div>
  );
}
