import { useCallback, useState } from 'react';
import { ArrowDown, ArrowUp, Loader2 } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { OutstandingCustomer, OutstandingPage } from '../shared/api/records';
import { exportPagedList } from '../shared/helpers/exportPagedList';
import { useFormatMoney } from '../shared/helpers/formatMoney';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { usePagedList } from '../shared/helpers/usePagedList';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { ErrorBanner, inputClass } from '../shared/ui/form';
import { ExportCsvButton, ScreenHeader } from '../shared/ui/ScreenHeader';
import { VirtualList, VirtualTable, type TableColumn } from '../shared/ui/VirtualTable';
import {
  DEFAULT_SORT,
  filterOutstanding,
  initials,
  nextSort,
  OUTSTANDING_EXPORT_HEADERS,
  outstandingExportRows,
  sortArgument,
  type OutstandingSort,
  type OutstandingSortKey,
} from './outstandingLogic';

function Initials({ name }: { name: string }) {
  return (
    <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-brand/10 text-xs font-bold text-brand">{initials(name)}</span>
  );
}

function SummaryCard({ title, value, note, testId }: { title: string; value: string; note: string; testId: string }) {
  return (
    <div className="rounded-xl border border-line bg-white p-4" data-testid={testId}>
      <div className="text-xs font-semibold text-ink-soft">{title}</div>
      <div className="mt-1 text-xl font-bold text-ink">
        <bdi>{value}</bdi>
      </div>
      <div className="text-[11px] text-ink-soft">
        <bdi>{note}</bdi>
      </div>
    </div>
  );
}

const NO_DEBTORS: OutstandingPage = { rows: [], total: 0, total_cents: 0, order_cents: 0, opening_cents: 0 };

function outstandingErrorText(e: unknown): string {
  return `Error loading outstanding data: ${errorText(e)}`;
}

/**
 * Every customer who owes money, fetched a page at a time as the list
 * scrolls, filtered and sorted by the server with the totals over the filter;
 * the CSV export reads the whole list when asked for.
 */
export function OutstandingScreen() {
  const t = useLanguageStore((s) => s.t);
  const money = useFormatMoney();
  const narrow = useIsMobile();

  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<OutstandingSort>(DEFAULT_SORT);
  const fetchPage = useCallback(
    (limit: number, offset: number) =>
      callCommand('get_outstanding_page', { search: filter || null, sort: sortArgument(sort), limit, offset }),
    [filter, sort],
  );
  const { page, rows, loading, error, loadMore } = usePagedList(fetchPage, NO_DEBTORS, outstandingErrorText);

  // Every owing customer under the filter.
  const exportList = () =>
    exportPagedList({
      shown: { loading, error, page },
      fileName: 'outstanding_balances_export.csv',
      emptyText: 'No outstanding records available to export.',
      write: (path) => callCommand('export_outstanding_csv', { search: filter || null, path }),
      readAll: () => callCommand('get_outstanding'),
      readErrorText: outstandingErrorText,
      headers: OUTSTANDING_EXPORT_HEADERS,
      lines: (all) => outstandingExportRows(filterOutstanding(all, filter)),
    });

  const sortHeader = (key: OutstandingSortKey, label: string) => (
    <button type="button" data-sort={key} onClick={() => setSort((s) => nextSort(s, key))} className="inline-flex items-center gap-1 uppercase">
      {label}
      {sort.key === key && (sort.descending ? <ArrowDown className="h-3 w-3" /> : <ArrowUp className="h-3 w-3" />)}
    </button>
  );

  const columns: TableColumn<OutstandingCustomer>[] = [
    {
      key: 'name',
      header: sortHeader('name', 'Customer Name & Code'),
      cell: (r) => (
        <div className="flex items-center gap-2">
          <Initials name={r.name} />
          <div>
            <div className="font-semibold">{r.name}</div>
            <div className="text-[11px] text-ink-soft">{r.customer_code}</div>
          </div>
        </div>
      ),
    },
    { key: 'mobile', header: 'Contact', cell: (r) => r.mobile },
    { key: 'opening', header: sortHeader('opening', 'Ledger Balance'), cell: (r) => money(r.opening_balance_cents), align: 'right' },
    { key: 'order', header: sortHeader('order', 'Orders Outstanding'), cell: (r) => money(r.order_outstanding_cents), align: 'right' },
    {
      key: 'total',
      header: sortHeader('total', 'Total Outstanding'),
      cell: (r) => <b className="text-red-600">{money(r.total_outstanding_cents)}</b>,
      align: 'right',
    },
  ];

  const card = (r: OutstandingCustomer) => (
    <div className="space-y-2 rounded-lg border border-line bg-white p-3 text-xs">
      <div className="flex items-center gap-2">
        <Initials name={r.name} />
        <div className="flex-1">
          <div className="font-bold text-ink">{r.name}</div>
          <div className="text-ink-soft">{r.customer_code}</div>
        </div>
        <div className="text-end">
          <div className="text-ink-soft">Total Dues</div>
          <b className="text-red-600">
            <bdi>{money(r.total_outstanding_cents)}</bdi>
          </b>
        </div>
      </div>
      <div className="grid grid-cols-3 gap-2">
        {(
          [
            ['Ledger', r.opening_balance_cents],
            ['Orders', r.order_outstanding_cents],
            ['Total', r.total_outstanding_cents],
          ] as const
        ).map(([label, cents]) => (
          <div key={label} className="rounded-md bg-page px-2 py-1">
            <div className="text-ink-soft">{label}</div>
            <div className="font-semibold">
              <bdi>{money(cents)}</bdi>
            </div>
          </div>
        ))}
      </div>
      <div className="text-ink-soft">
        <bdi>{r.mobile}</bdi>
      </div>
    </div>
  );

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="outstanding-screen">
      <ScreenHeader title={t('outstanding.title')} subtitle={t('outstanding.subtitle')}>
        <ExportCsvButton onExport={exportList} />
      </ScreenHeader>

      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <SummaryCard title="Total Receivables" value={money(page.total_cents)} note="Across active accounts" testId="card-total" />
        <SummaryCard title="Orders Balance" value={money(page.order_cents)} note="From active laundry orders" testId="card-orders" />
        <SummaryCard title="Ledger Balance" value={money(page.opening_cents)} note="Customer opening dues" testId="card-ledger" />
        <SummaryCard title="Debtors Count" value={String(page.total)} note="Customers with balance > 0" testId="card-debtors" />
      </div>

      <input
        name="filter"
        aria-label="Filter customers"
        placeholder="Filter by customer name, code or mobile..."
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        className={inputClass}
      />

      <ErrorBanner text={error} />

      <div className="rounded-xl border border-line bg-white" data-testid="outstanding-list">
        {loading ? (
          <p className="flex items-center justify-center gap-2 py-8 text-sm text-ink-soft">
            <Loader2 className="h-4 w-4 animate-spin" /> Calculating outstanding balances...
          </p>
        ) : rows.length === 0 ? (
          <div className="space-y-1 py-8 text-center">
            <p className="text-sm font-semibold text-ink">No Outstanding Balances</p>
            <p className="text-xs text-ink-soft">Excellent! All customers have fully paid accounts and no outstanding dues.</p>
          </div>
        ) : narrow ? (
          <div className="p-3">
            <VirtualList rows={rows} rowKey={(r) => r.customer_id} render={card} onNearEnd={loadMore} testId="outstanding-cards" />
          </div>
        ) : (
          <VirtualTable rows={rows} columns={columns} rowKey={(r) => r.customer_id} onNearEnd={loadMore} testId="outstanding-table" />
        )}
      </div>
    </div>
  );
}
