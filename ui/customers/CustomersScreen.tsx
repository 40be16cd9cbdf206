import { useCallback, useState } from 'react';
import { BookOpen, Pencil, Trash2 } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { Customer } from '../shared/api/records';
import { CustomerForm } from '../shared/customers/CustomerForm';
import { exportCsv } from '../shared/helpers/exportCsv';
import { formatMoney } from '../shared/helpers/formatMoney';
import { useIsMobile } from '../shared/helpers/useIsMobile';
import { useLatestLoad } from '../shared/helpers/useLatestLoad';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { inputClass, secondaryButtonClass } from '../shared/ui/form';
import { ListScreenHeader } from '../shared/ui/ListScreenHeader';
import { VirtualTable, type TableColumn } from '../shared/ui/VirtualTable';
import { ConfirmDeleteDialog } from '../shared/ui/dialogParts';
import { CustomerImport } from './CustomerImport';
import { CustomerLedgerView } from './CustomerLedgerView';

const PAGE_SIZE = 15;
const NO_CUSTOMERS: Customer[] = [];

// A failed load keeps the page there was; the console says why.
function logLoadFailure(error: unknown): string {
  console.error('Failed to load customers:', error);
  return errorText(error);
}
const FILTERS = ['all', 'active', 'outstanding'] as const;
type Filter = (typeof FILTERS)[number];

const TYPE_BADGE: Record<string, string> = {
  VIP: 'bg-amber-100 text-amber-800',
  Corporate: 'bg-blue-100 text-blue-800',
  'Walk-in': 'bg-gray-100 text-gray-600',
};
const REGULAR_BADGE = 'bg-yellow-50 text-yellow-800';

function TypeBadge({ type }: { type: string }) {
  return <span className={`rounded px-1.5 py-0.5 text-[11px] font-semibold ${TYPE_BADGE[type] ?? REGULAR_BADGE}`}>{type}</span>;
}

function StatusBadge({ active }: { active: boolean }) {
  return (
    <span className={`rounded px-1.5 py-0.5 text-[11px] ${active ? 'bg-green-100 text-green-800' : 'bg-gray-100 text-gray-600'}`}>
      {active ? 'Active' : 'Inactive'}
    </span>
  );
}

/** Only what is owed shows in red; a credit shows as 0.00. */
function Outstanding({ cents }: { cents: number }) {
  return cents > 0 ? <span className="font-semibold text-red-600">{formatMoney(cents)}</span> : <span className="text-gray-500">{formatMoney(0)}</span>;
}

type Dialog =
  | { kind: 'form'; customer: Customer | null }
  | { kind: 'import' }
  | { kind: 'ledger'; customerId: number }
  | { kind: 'delete'; customer: Customer; busy: boolean; error: string }
  | null;

/** The customer directory: paged search with filters, export, import, add, edit, delete and ledger. */
export function CustomersScreen() {
  const t = useLanguageStore((s) => s.t);
  const isMobile = useIsMobile();
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<Filter>('all');
  const [page, setPage] = useState(0);
  const [dialog, setDialog] = useState<Dialog>(null);

  const fetchPage = useCallback(
    () =>
      callCommand('get_customers', {
        search: search || null,
        activeOnly: filter === 'active' ? true : null,
        hasOutstanding: filter === 'outstanding' ? true : null,
        limit: PAGE_SIZE,
        offset: page * PAGE_SIZE,
      }),
    [search, filter, page],
  );
  // Typing in the search asks again at every key: only the newest answer stands.
  const { data: customers, loading, load } = useLatestLoad(fetchPage, NO_CUSTOMERS, logLoadFailure);

  const exportPage = () => {
    if (customers.length === 0) {
      alert('No customers available to export.');
      return;
    }
    void exportCsv(
      'customers_export.csv',
      ['Customer Code', 'Name', 'Mobile', 'Alternate Mobile', 'Email', 'Area', 'Type', 'Notes', 'Status', 'Outstanding Balance'],
      customers.map((c) => [
        c.customer_code,
        c.name,
        c.mobile,
        c.alternate_mobile ?? '',
        c.email ?? '',
        c.area ?? '',
        c.customer_type,
        c.notes ?? '',
        c.is_active ? 'Active' : 'Inactive',
        (c.outstanding_balance_cents / 100).toFixed(2),
      ]),
    );
  };

  const confirmDelete = async () => {
    if (dialog?.kind !== 'delete') return;
    setDialog({ ...dialog, busy: true, error: '' });
    try {
      await callCommand('delete_customer', { customerId: dialog.customer.id });
      setDialog(null);
      load();
    } catch (e) {
      setDialog({ ...dialog, busy: false, error: errorText(e) });
    }
  };

  const actions = (c: Customer) => (
    <div className="flex gap-2">
      <button type="button" title="View Ledger" aria-label={`View Ledger ${c.name}`} onClick={() => setDialog({ kind: 'ledger', customerId: c.id })}>
        <BookOpen size={15} />
      </button>
      <button type="button" title="Edit" aria-label={`Edit ${c.name}`} onClick={() => setDialog({ kind: 'form', customer: c })}>
        <Pencil size={15} />
      </button>
      {!c.is_system && (
        <button
          type="button"
          title="Delete"
          aria-label={`Delete ${c.name}`}
          className="text-red-600"
          onClick={() => setDialog({ kind: 'delete', customer: c, busy: false, error: '' })}
        >
          <Trash2 size={15} />
        </button>
      )}
    </div>
  );

  const columns: TableColumn<Customer>[] = [
    { key: 'code', header: 'Customer Code', cell: (c) => c.customer_code },
    { key: 'name', header: 'Full Name', cell: (c) => <span className="font-semibold">{c.name}</span> },
    { key: 'mobile', header: 'Mobile', cell: (c) => c.mobile },
    { key: 'area', header: 'Area', cell: (c) => c.area || '—' },
    { key: 'type', header: 'Type', cell: (c) => <TypeBadge type={c.customer_type} /> },
    { key: 'outstanding', header: 'Outstanding', cell: (c) => <Outstanding cents={c.outstanding_balance_cents} /> },
    { key: 'status', header: 'Status', cell: (c) => <StatusBadge active={c.is_active} /> },
    { key: 'actions', header: 'Actions', cell: actions },
  ];

  return (
    <div className="space-y-4 p-4">
      <ListScreenHeader
        title={t('cust.title')}
        subtitle={isMobile ? undefined : t('cust.subtitle')}
        compact={isMobile}
        onExport={exportPage}
        onImport={() => setDialog({ kind: 'import' })}
        addLabel={isMobile ? t('common.add') : t('cust.add')}
        onAdd={() => setDialog({ kind: 'form', customer: null })}
      />
      <div className="flex flex-wrap items-center gap-2">
        <input
          type="search"
          placeholder="Search name, mobile, code…"
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setPage(0);
          }}
          className={`${inputClass} max-w-md`}
        />
        {FILTERS.map((f) => (
          <button
            key={f}
            type="button"
            aria-pressed={filter === f}
            onClick={() => {
              setFilter(f);
              setPage(0);
            }}
            className={`rounded-md px-3 py-1.5 text-sm capitalize ${filter === f ? 'bg-brand text-white' : 'border border-line text-ink'}`}
          >
            {f}
          </button>
        ))}
      </div>
      {loading ? (
        <p className="text-sm text-ink-soft">Loading customers…</p>
      ) : customers.length === 0 ? (
        <div className="py-10 text-center">
          <p className="font-semibold text-ink">No customers found</p>
          <p className="text-sm text-ink-soft">Try a different search or add a new customer</p>
        </div>
      ) : isMobile ? (
        <div className="space-y-2">
          {customers.map((c) => (
            <div key={c.id} className="space-y-1 rounded-lg border border-line bg-white p-3 text-sm">
              <div className="flex items-center justify-between">
                <bdi className="text-xs text-ink-soft">{c.customer_code}</bdi>
                <TypeBadge type={c.customer_type} />
              </div>
              <p className="font-semibold text-ink">{c.name}</p>
              <p>
                <bdi>{c.mobile}</bdi>
              </p>
              {c.area && <p className="text-xs text-ink-soft">{`Area: ${c.area}`}</p>}
              <div className="flex items-center justify-between">
                <span className="text-xs text-ink-soft">
                  Outstanding{' '}
                  <bdi>
                    <Outstanding cents={c.outstanding_balance_cents} />
                  </bdi>
                </span>
                <StatusBadge active={c.is_active} />
              </div>
              {actions(c)}
            </div>
          ))}
        </div>
      ) : (
        <VirtualTable rows={customers} columns={columns} rowKey={(c) => c.id} testId="customers-table" />
      )}
      {/* Past the last page the list comes back empty: the pager stays, to go back. */}
      {!loading && (customers.length > 0 || page > 0) && (
        <div className="flex items-center gap-2 text-sm">
          <span>{`Showing page ${page + 1}`}</span>
          <button type="button" disabled={page === 0} className={secondaryButtonClass} onClick={() => setPage(page - 1)}>
            Previous
          </button>
          <button type="button" disabled={customers.length < PAGE_SIZE} className={secondaryButtonClass} onClick={() => setPage(page + 1)}>
            Next
          </button>
        </div>
      )}
      {dialog?.kind === 'form' && (
        <CustomerForm
          customer={dialog.customer}
          onClose={() => setDialog(null)}
          onSaved={() => {
            setDialog(null);
            load();
          }}
          onDeleteRequested={(customer) => setDialog({ kind: 'delete', customer, busy: false, error: '' })}
        />
      )}
      {dialog?.kind === 'import' && <CustomerImport onClose={() => setDialog(null)} onImported={() => load()} />}
      {dialog?.kind === 'ledger' && <CustomerLedgerView customerId={dialog.customerId} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'delete' && (
        <ConfirmDeleteDialog
          title="Delete Customer Account"
          subtitle="Confirm deletion of customer profile"
          busyLabel="Deleting…"
          error={dialog.error}
          busy={dialog.busy}
          onCancel={() => setDialog(null)}
          onConfirm={() => void confirmDelete()}
        >
          Are you sure you want to delete customer{' '}
          <b>
            <bdi>{dialog.customer.name}</bdi>
          </b>{' '}
          (<bdi>{dialog.customer.mobile}</bdi>)? If the customer has existing order history, they will be safely deactivated.
        </ConfirmDeleteDialog>
      )}
    </div>
  );
}
