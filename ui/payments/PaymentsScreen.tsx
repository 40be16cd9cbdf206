import { useCallback, useState } from 'react';
import { Loader2, ShieldAlert } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { PaymentListPage, PaymentListRow } from '../shared/api/records';
import { exportPagedList } from '../shared/helpers/exportPagedList';
import { useFormatMoney } from '../shared/helpers/formatMoney';
import { isAdminRole } from '../shared/helpers/roles';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { usePagedList } from '../shared/helpers/usePagedList';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { ErrorBanner, inputClass, secondaryButtonClass } from '../shared/ui/form';
import { ExportCsvButton, ScreenHeader } from '../shared/ui/ScreenHeader';
import { VirtualList, VirtualTable, type TableColumn } from '../shared/ui/VirtualTable';
import {
  filterPayments,
  filtersSet,
  listPaymentsArgs,
  localTimeOfDay,
  METHOD_OPTIONS,
  NO_FILTERS,
  PAYMENT_EXPORT_HEADERS,
  paymentExportRows,
  type PaymentFilters,
} from './paymentLogic';
import { VoidPaymentDialog } from './VoidPaymentDialog';

const badgeClass = 'inline-block rounded px-1.5 py-0.5 text-[10px] font-bold';
const NO_PAYMENTS: PaymentListPage = { rows: [], total: 0, total_cents: 0 };

function paymentsErrorText(e: unknown): string {
  return `Error loading payments: ${errorText(e)}`;
}

function MethodBadge({ method }: { method: string }) {
  return <span className={`${badgeClass} bg-slate-100 text-slate-700`}>{method}</span>;
}

function StatusBadge({ payment }: { payment: PaymentListRow }) {
  return payment.is_void ? (
    <span className={`${badgeClass} bg-rose-100 text-rose-700`}>Canceled</span>
  ) : (
    <span className={`${badgeClass} bg-emerald-100 text-emerald-700`}>Success</span>
  );
}

/**
 * The payment register: every payment under the filters, fetched a page at a
 * time as the list scrolls, with their count and valid sum; the
 * administrator's void and the CSV export of the whole register.
 */
export function PaymentsScreen() {
  const t = useLanguageStore((s) => s.t);
  const user = useAuthStore((s) => s.user);
  const money = useFormatMoney();
  const narrow = useIsMobile();
  const admin = isAdminRole(user?.role);

  const [filters, setFilters] = useState<PaymentFilters>(NO_FILTERS);
  const [voiding, setVoiding] = useState<PaymentListRow | null>(null);
  const fetchPage = useCallback(
    (limit: number, offset: number) => callCommand('list_payments_page', { ...listPaymentsArgs(filters), limit, offset }),
    [filters],
  );
  const { page, rows, loading, error, load, loadMore } = usePagedList(fetchPage, NO_PAYMENTS, paymentsErrorText);

  const setFilter = (change: Partial<PaymentFilters>) => setFilters((f) => ({ ...f, ...change }));
  const filtered = filtersSet(filters);

  const startVoid = (p: PaymentListRow) => {
    if (!admin) {
      alert('Permission Denied: Only administrators can void payments.');
      return;
    }
    setVoiding(p);
  };

  // The whole register under the filters.
  const exportList = () =>
    exportPagedList({
      shown: { loading, error, page },
      fileName: 'payments_export.csv',
      emptyText: 'No payments available to export.',
      write: (path) => callCommand('export_payments_csv', { ...listPaymentsArgs(filters), path }),
      readAll: () => callCommand('list_payments', listPaymentsArgs(filters)),
      readErrorText: paymentsErrorText,
      headers: PAYMENT_EXPORT_HEADERS,
      lines: (all) => paymentExportRows(filterPayments(all, filters)),
    });

  const cancelButton = (p: PaymentListRow, wide = false) => (
    <button
      type="button"
      disabled={!admin}
      title={admin ? 'Cancel Payment' : 'Administrator role required to cancel'}
      onClick={() => startVoid(p)}
      className={`rounded-md border border-red-200 px-2 py-1 text-xs font-semibold text-red-700 hover:bg-red-50 disabled:cursor-not-allowed disabled:opacity-50 ${wide ? 'w-full' : ''}`}
    >
      Cancel Payment
    </button>
  );

  const struck = (p: PaymentListRow) => (p.is_void ? 'line-through' : '');
  const columns: TableColumn<PaymentListRow>[] = [
    {
      key: 'date',
      header: 'Date & Time',
      cell: (p) => (
        <>
          <div>{p.payment_date}</div>
          <div className="text-[11px] text-ink-soft">{localTimeOfDay(p.payment_timestamp)}</div>
        </>
      ),
    },
    {
      key: 'order',
      header: 'Order / Customer',
      cell: (p) => (
        <>
          <div className="font-semibold">{p.order_number}</div>
          <div className="text-[11px] text-ink-soft">{p.customer_name}</div>
        </>
      ),
    },
    { key: 'method', header: 'Method', cell: (p) => <MethodBadge method={p.payment_method} /> },
    {
      key: 'reference',
      header: 'Reference / Notes',
      cell: (p) =>
        p.reference_number || p.notes ? (
          <div className="max-w-56">
            {p.reference_number && <div className="font-mono text-xs">Ref: {p.reference_number}</div>}
            {p.notes && <div className="truncate text-[11px] text-ink-soft italic">{p.notes}</div>}
          </div>
        ) : (
          '-'
        ),
    },
    { key: 'by', header: 'Recorded By', cell: (p) => p.recorded_by_name },
    { key: 'amount', header: 'Amount', cell: (p) => <b className={struck(p)}>{money(p.amount_cents)}</b>, align: 'right' },
    {
      key: 'status',
      header: 'Status',
      cell: (p) => (
        <>
          <StatusBadge payment={p} />
          {p.is_void && (
            <div className="mt-1 max-w-48 truncate text-[11px] text-ink-soft" title={`Canceled by ${p.voided_by_name}: ${p.void_reason ?? ''}`}>
              "{p.void_reason ?? ''}"
            </div>
          )}
        </>
      ),
    },
    { key: 'actions', header: 'Actions', cell: (p) => (p.is_void ? null : cancelButton(p)) },
  ];

  const card = (p: PaymentListRow) => (
    <div className={`space-y-2 rounded-lg border border-line bg-white p-3 text-xs ${p.is_void ? 'opacity-60' : ''}`}>
      <div className="flex justify-between gap-2">
        <div>
          {/* Each value isolated: an amount, a date and time or an English line keeps its order on a right-to-left page. */}
          <div className="font-bold text-ink">
            <bdi>{p.order_number}</bdi>
          </div>
          <div className="text-ink-soft">
            <bdi>{p.customer_name}</bdi>
          </div>
        </div>
        <b className={`text-sm ${struck(p)}`}>
          <bdi>{money(p.amount_cents)}</bdi>
        </b>
      </div>
      <div className="text-ink-soft">
        <bdi>
          {p.payment_date} {localTimeOfDay(p.payment_timestamp)}
          {p.recorded_by_name && <span> · By: {p.recorded_by_name}</span>}
        </bdi>
      </div>
      <div className="flex gap-2">
        <MethodBadge method={p.payment_method} />
        <StatusBadge payment={p} />
      </div>
      {(p.reference_number || p.notes || p.is_void) && (
        <div className="space-y-0.5 rounded-md bg-page px-2 py-1.5">
          {p.reference_number && (
            <div>
              <bdi>Ref: {p.reference_number}</bdi>
            </div>
          )}
          {p.notes && (
            <div>
              <bdi>Notes: "{p.notes}"</bdi>
            </div>
          )}
          {p.is_void && (
            <div className="text-rose-700">
              <bdi>
                Void Reason: "{p.void_reason ?? ''}" (by {p.voided_by_name})
              </bdi>
            </div>
          )}
        </div>
      )}
      {!p.is_void && cancelButton(p, true)}
    </div>
  );

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="payments-screen">
      <ScreenHeader title={t('payments.title')} subtitle={t('payments.subtitle')}>
        <span className="rounded-full bg-page px-3 py-1 text-[11px] font-bold text-ink-soft uppercase" data-testid="role-badge">
          Role: {user?.role ?? 'Cashier'}
        </span>
        <ExportCsvButton onExport={() => void exportList()} />
      </ScreenHeader>

      <div className="flex flex-wrap items-end gap-3 rounded-xl border border-line bg-white p-3">
        <div className="min-w-48 flex-1">
          <input
            name="search"
            aria-label="Search payments"
            placeholder="Search by order #, customer, ref #..."
            value={filters.search}
            onChange={(e) => setFilter({ search: e.target.value })}
            className={inputClass}
          />
        </div>
        <div className="w-44">
          <select
            name="method"
            aria-label="Payment method"
            value={filters.method}
            onChange={(e) => setFilter({ method: e.target.value })}
            className={inputClass}
          >
            {METHOD_OPTIONS.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </div>
        <div className="grid grid-cols-[10rem_auto_10rem] items-center gap-2 text-xs text-ink-soft">
          <input
            type="date"
            name="startDate"
            aria-label="Start date"
            value={filters.startDate}
            onChange={(e) => setFilter({ startDate: e.target.value })}
            className={inputClass}
          />
          to
          <input
            type="date"
            name="endDate"
            aria-label="End date"
            value={filters.endDate}
            onChange={(e) => setFilter({ endDate: e.target.value })}
            className={inputClass}
          />
        </div>
        {filtered && (
          <button type="button" onClick={() => setFilters(NO_FILTERS)} className={secondaryButtonClass}>
            Clear Filters
          </button>
        )}
      </div>

      <ErrorBanner text={error} />

      {!loading && rows.length > 0 && (
        <p className="text-xs text-ink-soft">
          <bdi data-testid="payment-totals">
            {page.total} payments · {money(page.total_cents)} valid
          </bdi>
        </p>
      )}

      <div className="rounded-xl border border-line bg-white" data-testid="payment-list">
        {loading ? (
          <p className="flex items-center justify-center gap-2 py-8 text-sm text-ink-soft">
            <Loader2 className="h-4 w-4 animate-spin" /> Fetching payment ledger entries...
          </p>
        ) : rows.length === 0 ? (
          <div className="space-y-2 py-8 text-center">
            <p className="text-sm font-semibold text-ink">No Payments Found</p>
            <p className="text-xs text-ink-soft">No payment transactions match your query or filters. Check back after recording a payment.</p>
            {filtered && (
              <button type="button" onClick={() => setFilters(NO_FILTERS)} className={secondaryButtonClass}>
                Reset Filters
              </button>
            )}
          </div>
        ) : narrow ? (
          <div className="p-3">
            <VirtualList rows={rows} rowKey={(p) => p.id} render={card} onNearEnd={loadMore} testId="payment-cards" />
          </div>
        ) : (
          <VirtualTable
            rows={rows}
            columns={columns}
            rowKey={(p) => p.id}
            rowClassName={(p) => (p.is_void ? 'bg-page/60 text-ink-soft opacity-60' : '')}
            onNearEnd={loadMore}
            testId="payment-table"
          />
        )}
      </div>

      <div className="flex gap-3 rounded-xl border border-amber-200 bg-amber-50 p-4 text-xs text-amber-900">
        <ShieldAlert className="h-5 w-5 shrink-0" />
        <div>
          <p className="font-bold">About Payment Cancellations</p>
          <p>
            Canceling a payment will immediately deduct the payment amount from the order's total paid balance and restore the customer's
            balance due. Cancellation operations are irreversible, tracked in the security logs, and restricted strictly to users with the{' '}
            <b>ADMINISTRATOR</b> role.
          </p>
        </div>
      </div>

      {voiding && (
        <VoidPaymentDialog
          payment={voiding}
          userId={user?.id ?? null}
          money={money}
          onVoided={() => {
            setVoiding(null);
            load();
          }}
          onClose={() => setVoiding(null)}
        />
      )}
    </div>
  );
}
