import { useCallback, useEffect, useMemo, useState } from 'react';
import { Download, Loader2 } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { Expense, ExpenseCategory } from '../shared/api/records';
import { exportCsv, exportListCsv, programWritesExports } from '../shared/helpers/exportCsv';
import { useFormatMoney } from '../shared/helpers/formatMoney';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useLatestRequest } from '../shared/helpers/useLatestRequest';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { ErrorBanner, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { VirtualList, VirtualTable, type TableColumn } from '../shared/ui/VirtualTable';
import { expenseTotals, EXPORT_HEADERS, exportRows, localDate, searchExpenses } from './expenseLogic';
import { RecordExpensePanel } from './RecordExpensePanel';
import { VoidExpenseDialog } from './VoidExpenseDialog';

function voidTime(voidedAt: string | null): string {
  if (!voidedAt) return 'Unknown';
  const date = new Date(voidedAt);
  return Number.isNaN(date.getTime()) ? 'Unknown' : date.toLocaleString();
}

/** The badge of a voided expense with who cancelled it, when and why. */
function CancelledBadge({ expense }: { expense: Expense }) {
  return (
    <div className="text-[11px] text-ink-soft" data-testid="cancelled-badge">
      <span className="rounded bg-red-100 px-1.5 py-0.5 text-[10px] font-bold text-red-700">Cancelled</span>
      <div className="mt-1 no-underline">
        <div>Cancelled By: {expense.voided_by_name || 'Admin'}</div>
        <div>Date: {voidTime(expense.voided_at)}</div>
        <div>Reason: "{expense.void_reason ?? ''}"</div>
      </div>
    </div>
  );
}

/** Expenses: record, filter and search, see totals, export, and cancel with a reason. */
export function ExpensesScreen() {
  const t = useLanguageStore((s) => s.t);
  const user = useAuthStore((s) => s.user);
  const symbol = useCompanyStore((s) => s.currencySymbol) || 'AED';
  const money = useFormatMoney();
  const narrow = useIsMobile();

  const [expenses, setExpenses] = useState<Expense[]>([]);
  const [categories, setCategories] = useState<ExpenseCategory[]>([]);
  const [search, setSearch] = useState('');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [category, setCategory] = useState('ALL');
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [recording, setRecording] = useState(false);
  const [voiding, setVoiding] = useState<Expense | null>(null);

  const begin = useLatestRequest();
  // The list's filters, as its load and its export in the window send them.
  const filters = useMemo(
    () => ({ startDate: from || null, endDate: to || null, categoryId: category === 'ALL' ? null : Number(category) }),
    [from, to, category],
  );
  // Dates and category change quickly: only the newest list is shown.
  const load = useCallback(async () => {
    const isLatest = begin();
    setLoading(true);
    setError(null);
    try {
      const [categoryRows, expenseRows] = await Promise.all([
        callCommand('get_expense_categories'),
        callCommand('list_expenses', filters),
      ]);
      if (isLatest()) {
        setCategories(categoryRows);
        setExpenses(expenseRows);
      }
    } catch (e) {
      if (isLatest()) setError(errorText(e));
    }
    if (isLatest()) setLoading(false);
  }, [filters, begin]);

  useEffect(() => {
    load();
  }, [load]);

  const shown = useMemo(() => searchExpenses(expenses, search), [expenses, search]);
  const totals = useMemo(() => expenseTotals(expenses, localDate(new Date())), [expenses]);

  const exportList = () => {
    if (error) {
      alert(error);
      return;
    }
    if (shown.length === 0) {
      alert('No expenses available to export.');
      return;
    }
    // In the window the program writes the list under the same filters and
    // search from its rows (years of expenses); elsewhere the page builds it.
    if (programWritesExports()) {
      void exportListCsv('expenses_export.csv', (path) =>
        callCommand('export_expenses_csv', { ...filters, search, path }),
      );
      return;
    }
    exportCsv('expenses_export.csv', EXPORT_HEADERS, exportRows(shown));
  };

  const actions = (e: Expense) =>
    e.is_void === 0 ? (
      <button
        type="button"
        data-testid="cancel-expense"
        onClick={() => setVoiding(e)}
        className="rounded-md border border-red-200 px-2 py-1 text-xs font-semibold text-red-700 hover:bg-red-50"
      >
        Cancel Expense
      </button>
    ) : (
      <CancelledBadge expense={e} />
    );

  const struck = (e: Expense) => (e.is_void !== 0 ? 'line-through' : '');
  const columns: TableColumn<Expense>[] = [
    { key: 'date', header: 'Date', cell: (e) => e.expense_date },
    { key: 'category', header: 'Category', cell: (e) => e.category_name ?? 'Uncategorized' },
    {
      key: 'description',
      header: 'Description',
      cell: (e) => (
        <>
          <div>{e.description || 'No description'}</div>
          {e.notes && <div className="text-[11px] text-ink-soft">Notes: {e.notes}</div>}
        </>
      ),
    },
    {
      key: 'method',
      header: 'Method / Ref',
      cell: (e) => (
        <>
          <div>{e.payment_method ?? ''}</div>
          {e.reference && <div className="text-[11px] text-ink-soft">Ref: {e.reference}</div>}
        </>
      ),
    },
    { key: 'by', header: 'Recorded By', cell: (e) => e.created_by_name || 'Unknown' },
    { key: 'amount', header: 'Amount', cell: (e) => <b className={struck(e)}>{money(e.amount)}</b>, align: 'right' },
    { key: 'actions', header: 'Actions', cell: actions },
  ];

  const card = (e: Expense) => (
    <div className={`bidi-lines rounded-lg border border-line bg-white p-3 text-xs ${e.is_void !== 0 ? 'opacity-60' : ''}`}>
      <div className="flex justify-between font-bold">
        <span>{e.category_name ?? 'Uncategorized'}</span>
        <bdi className={struck(e)}>{money(e.amount)}</bdi>
      </div>
      <div className="text-ink-soft">{e.expense_date}</div>
      <div>{e.description || 'No description'}</div>
      {e.notes && <div className="text-ink-soft">Notes: {e.notes}</div>}
      <div className="text-ink-soft">Method: {e.payment_method ?? ''}</div>
      {e.reference && <div className="text-ink-soft">Ref: {e.reference}</div>}
      <div className="text-ink-soft">By: {e.created_by_name || 'Unknown'}</div>
      {e.is_void !== 0 && <div className="font-bold text-red-700">Cancelled Record</div>}
      <div className="mt-2">{actions(e)}</div>
    </div>
  );

  return (
    <div className="space-y-4 p-4 md:p-6" data-testid="expenses-screen">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h1 className="text-xl font-bold text-ink">{t('exp.title')}</h1>
          <p className="text-sm text-ink-soft">{t('exp.subtitle')}</p>
        </div>
        <div className="flex gap-2">
          <button type="button" data-testid="export-expenses" onClick={exportList} className={`${secondaryButtonClass} flex items-center gap-1`}>
            <Download className="h-4 w-4" /> Export CSV
          </button>
          <button type="button" data-testid="record-expense-open" onClick={() => setRecording(true)} className={primaryButtonClass}>
            {t('exp.add_btn')}
          </button>
        </div>
      </div>

      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        <div className="rounded-xl border border-line bg-white p-4" data-testid="today-total">
          <div className="text-xs font-semibold text-ink-soft">{t('exp.today_total')}</div>
          <div className="mt-1 text-xl font-bold text-ink">
            <bdi>{money(totals.today.cents)}</bdi>
          </div>
          <div className="text-[11px] text-ink-soft">
            <bdi>{totals.today.count} transactions</bdi>
          </div>
        </div>
        <div className="rounded-xl border border-line bg-white p-4" data-testid="month-total">
          <div className="text-xs font-semibold text-ink-soft">{t('exp.month_total')}</div>
          <div className="mt-1 text-xl font-bold text-ink">
            <bdi>{money(totals.month.cents)}</bdi>
          </div>
          <div className="text-[11px] text-ink-soft">
            <bdi>{totals.month.count} transactions</bdi>
          </div>
        </div>
        <div className="rounded-xl border border-line bg-white p-4" data-testid="voided-total">
          <div className="text-xs font-semibold text-ink-soft">Voided Records</div>
          <div className="mt-1 text-xl font-bold text-ink">{totals.voided}</div>
          <div className="text-[11px] text-ink-soft">Excluded from ledger totals</div>
        </div>
      </div>

      <div className="flex flex-wrap items-end gap-3 rounded-xl border border-line bg-white p-3">
        <label className="min-w-48 flex-1 text-xs font-semibold text-ink-soft">
          Search
          <input
            name="search"
            placeholder="Search description, code, reference..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            className={inputClass}
          />
        </label>
        <label className="text-xs font-semibold text-ink-soft">
          Category
          <select name="categoryFilter" value={category} onChange={(e) => setCategory(e.target.value)} className={inputClass}>
            <option value="ALL">All Categories</option>
            {categories.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
        </label>
        <label className="text-xs font-semibold text-ink-soft">
          From Date
          <input type="date" name="fromDate" value={from} onChange={(e) => setFrom(e.target.value)} className={inputClass} />
        </label>
        <label className="text-xs font-semibold text-ink-soft">
          To Date
          <input type="date" name="toDate" value={to} onChange={(e) => setTo(e.target.value)} className={inputClass} />
        </label>
        <button
          type="button"
          onClick={() => {
            setSearch('');
            setFrom('');
            setTo('');
            setCategory('ALL');
          }}
          className={secondaryButtonClass}
        >
          Clear
        </button>
      </div>

      <ErrorBanner text={error} />

      <div className="rounded-xl border border-line bg-white" data-testid="expense-list">
        {loading ? (
          <p className="flex items-center justify-center gap-2 py-8 text-sm text-ink-soft">
            <Loader2 className="h-4 w-4 animate-spin" /> Loading expense records...
          </p>
        ) : error ? (
          // A list that could not be read (a busy server included) is never shown as an empty one.
          <div className="py-8 text-center">
            <p className="text-sm font-semibold text-ink">The expense records could not be loaded</p>
            <button type="button" onClick={() => load()} className={`mt-2 ${secondaryButtonClass}`}>
              Try again
            </button>
          </div>
        ) : shown.length === 0 ? (
          <div className="py-8 text-center">
            <p className="text-sm font-semibold text-ink">No expense records found</p>
            <p className="text-xs text-ink-soft">Try adjusting your search query or selecting a wider date range</p>
          </div>
        ) : narrow ? (
          <div className="p-3">
            <VirtualList rows={shown} rowKey={(e) => e.id} render={card} />
          </div>
        ) : (
          <VirtualTable rows={shown} columns={columns} rowKey={(e) => e.id} rowClassName={(e) => (e.is_void !== 0 ? 'opacity-60' : '')} />
        )}
      </div>

      {recording && (
        <RecordExpensePanel
          categories={categories}
          symbol={symbol}
          userId={user?.id ?? 1}
          onCategories={setCategories}
          onSaved={() => {
            setRecording(false);
            load();
          }}
          onClose={() => setRecording(false)}
        />
      )}
      {voiding && user && (
        <VoidExpenseDialog
          expense={voiding}
          userId={user.id}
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
