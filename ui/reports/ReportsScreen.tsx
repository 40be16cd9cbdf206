import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ArrowLeft, Download, Loader2, Printer, RefreshCw } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { Customer, ProfitLoss } from '../shared/api/records';
import { exportCsv, exportListCsv, programWritesExports } from '../shared/helpers/exportCsv';
import { useFormatMoney } from '../shared/helpers/formatMoney';
import { PAGE_ROWS } from '../shared/helpers/usePagedList';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useLatestRequest } from '../shared/helpers/useLatestRequest';
import { useCustomerBookSearch } from '../shared/customers/useCustomerBookSearch';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { ErrorBanner, inputClass } from '../shared/ui/form';
import { VirtualList, VirtualTable } from '../shared/ui/VirtualTable';
import { monthRange, REPORT_CARDS, visibleCards, type ReportId } from './reportCards';
import { printPage } from '../shared/print/printForms';
import { reportCsv } from './reportCsv';
import { reportView, type SalesView } from './reportViews';
import { ProfitLossView } from './ProfitLossView';
import { fetchReportPage, isPagedReport, type ReportPage } from './reportPages';

const ORDER_STATUSES = ['RECEIVED', 'PROCESSING', 'READY', 'COMPLETED', 'CANCELLED'];
const NO_CUSTOMER_TEXT = 'Please select a customer first.';
const CUSTOMER_CHOICES = 100;
const NO_CUSTOMERS: Customer[] = [];

interface Filters {
  start: string;
  end: string;
  status: string;
  customer: number | null;
}

/** The range arguments: each bound under both keys, only when it is set. */
function rangeArgs(f: Filters) {
  return { ...(f.start ? { startDate: f.start } : {}), ...(f.end ? { endDate: f.end } : {}) };
}

async function fetchReport(id: ReportId, f: Filters): Promise<object[] | ProfitLoss> {
  switch (id) {
    case 'sales':
      return callCommand('get_report_sales', rangeArgs(f));
    case 'collections':
      return callCommand('get_report_collections', rangeArgs(f));
    case 'orders':
      return callCommand('get_report_orders', { ...rangeArgs(f), status: f.status });
    case 'outstanding':
      return callCommand('get_report_outstanding');
    case 'customer_activity':
      return callCommand('get_report_customer_activity');
    case 'customer_statement':
      return callCommand('get_report_customer_statement', { customerId: f.customer! });
    case 'item_popularity':
      return callCommand('get_report_item_popularity', rangeArgs(f));
    case 'logistics':
      return callCommand('get_report_logistics', rangeArgs(f));
    case 'expense':
      return callCommand('get_report_expense', rangeArgs(f));
    case 'profit_loss':
      return callCommand('get_report_profit_loss', rangeArgs(f));
  }
}

/** One load of a report: the report, its filters, and which press of "Generate" asked for it. */
interface Request {
  id: ReportId;
  filters: Filters;
  generation: number;
}

/** A load's answer, kept with the request it answers. */
interface Loaded {
  request: Request;
  rows: object[] | null;
  // The first page of a report read a page at a time: its count and sums.
  page: ReportPage | null;
  profitLoss: ProfitLoss | null;
  error: string | null;
}

/**
 * The ten reports: a menu of cards, then the chosen report with filters,
 * table or cards, totals, CSV and print. The reports with a row per order,
 * payment or task show their first page with the totals of all their rows
 * and fetch further pages as the list scrolls.
 *
 * Each answer is kept with the request it answers and shown only under that
 * request: from the very render that chooses another report, other filters
 * or "Generate", the screen shows the report loading, never the rows or the
 * sums of the report before it drawn with the new report's columns.
 */
export function ReportsScreen() {
  const t = useLanguageStore((s) => s.t);
  const role = useAuthStore((s) => s.user?.role);
  const money = useFormatMoney();
  const narrow = useIsMobile();

  const [selected, setSelected] = useState<ReportId | null>(null);
  const [salesView, setSalesView] = useState<SalesView>('summary');
  const [filters, setFilters] = useState<Filters>(() => {
    const { start, end } = monthRange(new Date());
    return { start, end, status: 'ALL', customer: null };
  });
  const [generation, setGeneration] = useState(0);
  const [customerSearch, setCustomerSearch] = useState('');
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  // The whole report while it is printed (only drawn rows reach the paper).
  const [printRows, setPrintRows] = useState<{ request: Request; rows: object[] } | null>(null);
  const [printing, setPrinting] = useState(false);
  const beginRequest = useLatestRequest();
  // The loaded report's further pages: who asked for it, and whether a page is on its way.
  const paging = useRef<{ request: Request; isLatest: () => boolean; pending: boolean } | null>(null);

  // A new request object for every choice of report, change of filters and "Generate".
  const request = useMemo<Request | null>(() => (selected ? { id: selected, filters, generation } : null), [selected, filters, generation]);
  const current = loaded && loaded.request === request ? loaded : null;
  const rows = current?.rows ?? null;
  const page = current?.page ?? null;
  const profitLoss = current?.profitLoss ?? null;
  const error = current?.error ?? null;
  const loading = request !== null && current === null;

  const load = useCallback(
    async (req: Request) => {
      const isLatest = beginRequest();
      paging.current = null;
      const answer = (found: Partial<Omit<Loaded, 'request'>>) =>
        setLoaded({ request: req, rows: null, page: null, profitLoss: null, error: null, ...found });
      const { id, filters: f } = req;
      if (id === 'customer_statement' && f.customer === null) {
        answer({ error: NO_CUSTOMER_TEXT });
        return;
      }
      try {
        if (isPagedReport(id)) {
          const first = await fetchReportPage(id, rangeArgs(f), f.status, PAGE_ROWS, 0);
          if (!isLatest()) return;
          paging.current = { request: req, isLatest, pending: false };
          answer({ page: first, rows: first.rows });
        } else {
          const found = await fetchReport(id, f);
          // A slower answer to an older choice never replaces a newer one.
          if (!isLatest()) return;
          answer(id === 'profit_loss' ? { profitLoss: found as ProfitLoss } : { rows: found as object[] });
        }
      } catch (e) {
        if (isLatest()) answer({ error: errorText(e) });
      }
    },
    [beginRequest],
  );

  // The next page as the list nears its end, one at a time, until it holds
  // every row the count gives; a failed page only ends that attempt.
  const shownCount = rows?.length ?? 0;
  const loadMore = useCallback(() => {
    const p = paging.current;
    if (!p || p.pending || !p.isLatest() || p.request !== request || !page || shownCount >= page.total || !isPagedReport(p.request.id)) return;
    p.pending = true;
    const f = p.request.filters;
    fetchReportPage(p.request.id, rangeArgs(f), f.status, PAGE_ROWS, shownCount).then(
      (next) => {
        p.pending = false;
        if (p.isLatest()) setLoaded((l) => (l && l.request === p.request && l.rows ? { ...l, rows: l.rows.concat(next.rows) } : l));
      },
      () => {
        p.pending = false;
      },
    );
  }, [request, page, shownCount]);

  useEffect(() => {
    if (request) void load(request);
  }, [load, request]);

  // The statement's choices: the first customers of the book, or those that
  // match the search; a choice no longer listed gives way to the first one.
  const found = useCustomerBookSearch(customerSearch, CUSTOMER_CHOICES, { emptyToo: selected === 'customer_statement' });
  const customers = found?.rows ?? NO_CUSTOMERS;
  useEffect(() => {
    if (selected !== 'customer_statement' || customers.length === 0) return;
    setFilters((f) => (customers.some((c) => c.id === f.customer) ? f : { ...f, customer: customers[0].id }));
  }, [selected, customers]);

  // Printing draws every row (only drawn rows reach the paper), then hands
  // the page to the platform's print set-up.
  useEffect(() => {
    if (!printing) return;
    const done = () => {
      setPrinting(false);
      setPrintRows(null);
    };
    window.addEventListener('afterprint', done, { once: true });
    void printPage('report', selected ? `Report-${selected}` : 'Report');
    return () => window.removeEventListener('afterprint', done);
  }, [printing, selected]);

  const setFilter = (change: Partial<Filters>) => setFilters((f) => ({ ...f, ...change }));

  // A report read a page at a time is exported and printed whole, read when asked for.
  const wholeReport = async (req: Request): Promise<object[] | null> => {
    try {
      return (await fetchReport(req.id, req.filters)) as object[];
    } catch (e) {
      alert(errorText(e));
      return null;
    }
  };

  // A report that lists rows is, in the window, written by the program from
  // its rows under the filters straight to the chosen file (see
  // programWritesExports): a customer's statement, the expenses of years or
  // the orders of a range grow with the shop. Elsewhere, and for the three
  // lines of profit and loss, the page builds it from the rows it reads.
  const exportReport = async () => {
    if (!request) return;
    const { id, filters: f } = request;
    const anyRow = isPagedReport(id) ? (page?.total ?? 0) > 0 : (rows?.length ?? 0) > 0;
    if (id !== 'profit_loss' && anyRow && programWritesExports()) {
      await exportListCsv(`${id}_report.csv`, (path) =>
        callCommand('export_report_csv', {
          report: id,
          ...rangeArgs(f),
          ...(id === 'orders' ? { status: f.status } : {}),
          ...(id === 'customer_statement' ? { customerId: f.customer } : {}),
          path,
        }),
      );
      return;
    }
    let all = rows;
    if (isPagedReport(id) && page && page.total > 0) {
      all = await wholeReport(request);
      if (!all) return;
    }
    const csv = reportCsv(id, all, profitLoss);
    if (!csv) {
      alert('No report data available to export.');
      return;
    }
    exportCsv(csv.fileName, csv.headers, csv.rows);
  };

  const printReport = async () => {
    if (request && isPagedReport(request.id) && page && rows && page.total > rows.length) {
      const all = await wholeReport(request);
      if (!all) return;
      setPrintRows({ request, rows: all });
    }
    setPrinting(true);
  };

  if (!selected) {
    return (
      <div className="space-y-4 p-4 md:p-6" data-testid="reports-screen">
        <div>
          <h1 className="text-xl font-bold text-ink">Business Reports &amp; Analytics</h1>
          <p className="text-sm text-ink-soft">Consolidated statements, item charts, collection registries, and operations summaries</p>
        </div>
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3">
          {visibleCards(role).map((card) => {
            const Icon = card.icon;
            return (
              <button
                key={card.id}
                type="button"
                data-report={card.id}
                onClick={() => setSelected(card.id)}
                className="flex items-start gap-3 rounded-xl border border-line bg-white p-4 text-start hover:border-brand"
              >
                <Icon className="mt-0.5 h-5 w-5 shrink-0 text-brand" />
                <span>
                  <span className="block text-sm font-bold text-ink">
                    <bdi>{t(`reports.${card.id}_title`)}</bdi>
                  </span>
                  <span className="block text-xs text-ink-soft">
                    <bdi>{t(`reports.${card.id}_desc`)}</bdi>
                  </span>
                </span>
              </button>
            );
          })}
        </div>
      </div>
    );
  }

  const card = REPORT_CARDS.find((c) => c.id === selected)!;
  const generatedAt = new Date();
  const view = selected === 'profit_loss' ? null : reportView(selected, salesView, { t, money });
  const hasRows = rows !== null && rows.length > 0;
  const shownRows = (printing && printRows?.request === request && printRows.rows) || rows;
  const figures = page ?? rows;
  const showTable = !narrow || printing;

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="reports-screen">
      <div className="no-print flex flex-wrap items-center justify-between gap-2">
        <button type="button" onClick={() => setSelected(null)} className="flex items-center gap-1 text-sm font-semibold text-brand">
          <ArrowLeft className="h-4 w-4 rtl:rotate-180" /> <bdi>Back to Reports Menu</bdi>
        </button>
        <div className="flex gap-2">
          <button
            type="button"
            data-testid="export-csv"
            onClick={exportReport}
            className="flex items-center gap-1 rounded-md border border-line bg-white px-3 py-1.5 text-sm"
          >
            <Download className="h-4 w-4" /> Export CSV
          </button>
          <button
            type="button"
            data-testid="print-report"
            onClick={printReport}
            className="flex items-center gap-1 rounded-md border border-line bg-white px-3 py-1.5 text-sm"
          >
            <Printer className="h-4 w-4" /> Print Report
          </button>
        </div>
      </div>

      <div id="print-area" className="space-y-4">
        <div>
          <h1 className="text-lg font-bold text-ink">
            <bdi>{card.title}</bdi>
          </h1>
          <p className="text-sm text-ink-soft">
            <bdi>{card.description}</bdi>
          </p>
          <p className="text-xs text-ink-faint">
            <bdi>
              Generated on: {generatedAt.toLocaleDateString()} {generatedAt.toLocaleTimeString()}
            </bdi>
          </p>
        </div>

        {selected === 'sales' && (
          <div className="no-print flex w-fit rounded-lg border border-line bg-white p-0.5">
            {(['summary', 'detailed'] as const).map((v) => (
              <button
                key={v}
                type="button"
                data-sales-view={v}
                onClick={() => setSalesView(v)}
                className={`rounded-md px-3 py-1 text-xs font-semibold ${salesView === v ? 'bg-brand text-white' : 'text-ink-soft'}`}
              >
                {v === 'summary' ? 'Order Summary View' : 'Detailed Itemized Breakdown'}
              </button>
            ))}
          </div>
        )}

        <div className="no-print flex flex-wrap items-end gap-3 rounded-xl border border-line bg-white p-3" data-testid="report-filters">
          {card.ranged && (
            <>
              <label className="text-xs font-semibold text-ink-soft">
                <bdi>From:</bdi>
                <input type="date" name="startDate" value={filters.start} onChange={(e) => setFilter({ start: e.target.value })} className={inputClass} />
              </label>
              <label className="text-xs font-semibold text-ink-soft">
                <bdi>To:</bdi>
                <input type="date" name="endDate" value={filters.end} onChange={(e) => setFilter({ end: e.target.value })} className={inputClass} />
              </label>
            </>
          )}
          {selected === 'orders' && (
            <label className="text-xs font-semibold text-ink-soft">
              <bdi>Status:</bdi>
              <select name="status" value={filters.status} onChange={(e) => setFilter({ status: e.target.value })} className={inputClass}>
                <option value="ALL">ALL STATUSES</option>
                {ORDER_STATUSES.map((s) => (
                  <option key={s} value={s}>
                    {s}
                  </option>
                ))}
              </select>
            </label>
          )}
          {selected === 'customer_statement' && (
            <label className="text-xs font-semibold text-ink-soft">
              <bdi>Find Customer:</bdi>
              <input
                type="search"
                name="customerSearch"
                placeholder="Name, mobile or code…"
                value={customerSearch}
                onChange={(e) => setCustomerSearch(e.target.value)}
                className={inputClass}
              />
            </label>
          )}
          {selected === 'customer_statement' && (
            <label className="text-xs font-semibold text-ink-soft">
              <bdi>Select Customer:</bdi>
              <select
                name="customer"
                value={filters.customer ?? ''}
                onChange={(e) => setFilter({ customer: e.target.value === '' ? null : Number(e.target.value) })}
                className={inputClass}
              >
                {/* A choice is text only: isolate marks keep the mobile's digits in
                    order, and the whole in the direction of the name, on an Arabic page. */}
                {customers.map((c) => (
                  <option key={c.id} value={c.id}>
                    {`\u2068${c.name} (\u2066${c.mobile}\u2069)\u2069`}
                  </option>
                ))}
              </select>
            </label>
          )}
          <button
            type="button"
            data-testid="generate-report"
            disabled={loading}
            onClick={() => setGeneration((g) => g + 1)}
            className="ms-auto flex items-center gap-1 rounded-md bg-brand px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
          >
            {loading ? <Loader2 className="h-4 w-4 animate-spin" /> : <RefreshCw className="h-4 w-4" />} Generate
          </button>
        </div>

        <ErrorBanner text={error} />

        {selected === 'profit_loss' ? (
          loading ? (
            <Generating />
          ) : (
            profitLoss && <ProfitLossView pl={profitLoss} money={money} />
          )
        ) : (
          view && (
            <>
              {showTable && (
                <div className="rounded-xl border border-line bg-white">
                  {loading || !hasRows ? (
                    <table className="w-full text-sm" data-testid="report-table">
                      <thead>
                        <tr>
                          {view.columns.map((c) => (
                            <th key={c.key} className="border-b border-line px-3 py-2 text-start text-[11px] font-bold text-ink-soft uppercase">
                              {c.header}
                            </th>
                          ))}
                        </tr>
                      </thead>
                      <tbody>
                        <tr>
                          <td colSpan={view.columns.length} className="px-3 py-8 text-center text-ink-soft">
                            {loading ? <Generating /> : 'No records compiled for selected filters.'}
                          </td>
                        </tr>
                      </tbody>
                    </table>
                  ) : (
                    <VirtualTable
                      rows={shownRows!}
                      columns={view.columns}
                      rowKey={view.rowKey}
                      rowClassName={view.rowClassName}
                      footer={view.totals?.(figures!)}
                      full={printing}
                      onNearEnd={loadMore}
                      testId="report-table"
                    />
                  )}
                </div>
              )}
              {narrow && !printing && (
                <div className="space-y-3" data-testid="report-cards">
                  {loading ? (
                    <Generating />
                  ) : !hasRows ? (
                    <p className="py-6 text-center text-sm text-ink-soft">No records compiled for selected filters.</p>
                  ) : (
                    <>
                      <VirtualList rows={rows!} rowKey={view.rowKey} render={view.card} onNearEnd={loadMore} />
                      {view.summary?.(figures!)}
                    </>
                  )}
                </div>
              )}
            </>
          )
        )}
      </div>
    </div>
  );
}

function Generating() {
  return (
    <span className="flex items-center justify-center gap-2 py-6 text-sm text-ink-soft">
      <Loader2 className="h-4 w-4 animate-spin" /> Generating statement data...
    </span>
  );
}
