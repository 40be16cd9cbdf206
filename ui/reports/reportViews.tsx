import type { ReactNode } from 'react';
import type {
  CollectionsReportPage,
  CollectionsReportRow,
  CustomerActivityRow,
  ExpenseReportRow,
  ItemPopularityRow,
  LogisticsReportRow,
  OrdersReportPage,
  OrdersReportRow,
  OutstandingReportRow,
  SalesReportPage,
  SalesReportRow,
  StatementRow,
} from '../shared/api/records';
import type { TableColumn } from '../shared/ui/VirtualTable';
import type { ReportId } from './reportCards';

export type SalesView = 'summary' | 'detailed';

/**
 * How one report shows its rows: table columns, the totals row, and the
 * narrow layout's cards and summary box. The totals and the summary are drawn
 * from `F`: the rows themselves, or for a report read a page at a time the
 * counts and sums its first page brings for all of them.
 */
export interface ReportView<R, F = readonly R[]> {
  rowKey: (row: R, index: number) => string | number;
  columns: TableColumn<R>[];
  totals?: (figures: F) => ReactNode;
  card: (row: R) => ReactNode;
  summary?: (figures: F) => ReactNode;
  rowClassName?: (row: R) => string;
}

interface Helpers {
  t: (key: string) => string;
  money: (cents: number) => string;
}

type Tone = 'green' | 'red' | 'amber' | 'blue';
const TONES: Record<Tone, string> = {
  green: 'bg-emerald-100 text-emerald-700',
  red: 'bg-red-100 text-red-700',
  amber: 'bg-amber-100 text-amber-700',
  blue: 'bg-blue-100 text-blue-700',
};

export function Badge({ tone, children }: { tone: Tone; children: ReactNode }) {
  return <span className={`inline-block rounded px-1.5 py-0.5 text-[10px] font-bold ${TONES[tone]}`}>{children}</span>;
}

const statusTone = (status: string): Tone => (status === 'COMPLETED' ? 'green' : status === 'CANCELLED' ? 'red' : 'amber');
const DASH = '—';
const sum = <R,>(rows: readonly R[], of: (row: R) => unknown) =>
  rows.reduce((total, row) => {
    const v = of(row);
    return typeof v === 'number' && Number.isFinite(v) ? total + v : total;
  }, 0);

/** A totals row: the label in the first cell, each total under its column. */
function TotalsRow<R>({ columns, label, values }: { columns: TableColumn<R>[]; label: string; values: Record<string, ReactNode> }) {
  return (
    <tr className="border-t-2 border-line bg-page font-bold" data-testid="report-totals">
      {columns.map((c, i) => (
        <td key={c.key} className={`px-3 py-2 whitespace-nowrap text-ink ${c.align === 'right' ? 'text-end' : ''}`}>
          <bdi>{c.key in values ? values[c.key] : i === 0 ? label : null}</bdi>
        </td>
      ))}
    </tr>
  );
}

function Card({ children, faded }: { children: ReactNode; faded?: boolean }) {
  return <div className={`bidi-lines rounded-lg border border-line bg-white p-3 text-xs text-ink ${faded ? 'opacity-50' : ''}`}>{children}</div>;
}

function CardHead({ left, right }: { left: ReactNode; right: ReactNode }) {
  return (
    <div className="flex items-start justify-between gap-2">
      <div className="font-bold">{left}</div>
      <div className="text-end font-bold">{right}</div>
    </div>
  );
}

function Summary({ lines }: { lines: [string, ReactNode][] }) {
  return (
    <div className="bidi-lines no-print rounded-lg border border-brand bg-brand-lighter p-3 text-sm" data-testid="report-summary">
      <div className="mb-1 text-[11px] font-bold text-ink-soft uppercase">Statement Summary</div>
      {lines.map(([label, value]) => (
        <div key={label} className="flex justify-between">
          <span>{label}</span>
          <span className="font-bold">{value}</span>
        </div>
      ))}
    </div>
  );
}

const right = 'right' as const;

function salesSummary({ t, money }: Helpers): ReportView<SalesReportRow, SalesReportPage> {
  const columns: TableColumn<SalesReportRow>[] = [
    { key: 'date', header: t('common.date'), cell: (r) => r.order_date, nowrap: true },
    { key: 'number', header: t('dash.order_number'), cell: (r) => <b>{r.order_number}</b>, nowrap: true },
    { key: 'customer', header: t('dash.customer'), cell: (r) => r.customer_name },
    { key: 'subtotal', header: t('common.subtotal'), cell: (r) => money(r.subtotal), align: right },
    { key: 'surcharge', header: 'Surcharges', cell: (r) => money(r.surcharge_amount), align: right },
    { key: 'discount', header: t('common.discount'), cell: (r) => `-${money(r.discount_amount)}`, align: right },
    { key: 'tax', header: t('common.tax'), cell: (r) => money(r.tax_amount), align: right },
    { key: 'delivery', header: t('common.delivery'), cell: (r) => money(r.delivery_charge), align: right },
    { key: 'total', header: t('common.total'), cell: (r) => <b>{money(r.grand_total)}</b>, align: right },
    { key: 'status', header: t('common.status'), cell: (r) => <Badge tone={statusTone(r.status)}>{r.status}</Badge> },
  ];
  return {
    rowKey: (r) => r.id,
    columns,
    totals: (page) => (
      <TotalsRow
        columns={columns}
        label="Totals:"
        values={{
          subtotal: money(page.subtotal),
          surcharge: money(page.surcharge_amount),
          discount: `-${money(page.discount_amount)}`,
          tax: money(page.tax_amount),
          delivery: money(page.delivery_charge),
          total: money(page.grand_total),
        }}
      />
    ),
    card: (r) => (
      <Card>
        <CardHead left={r.order_number} right={money(r.grand_total)} />
        <div className="text-ink-soft">{r.order_date}</div>
        <div className="mt-1 flex items-center justify-between">
          <span>Customer: {r.customer_name}</span>
          <Badge tone={statusTone(r.status)}>{r.status}</Badge>
        </div>
        <div className="mt-2 flex flex-wrap gap-3 border-t border-line pt-2 text-ink-soft">
          <span>Subtotal: {money(r.subtotal)}</span>
          <span>Discount: -{money(r.discount_amount)}</span>
          <span>VAT Tax: {money(r.tax_amount)}</span>
        </div>
      </Card>
    ),
    summary: (page) => <Summary lines={[['Grand Total Sales:', money(page.grand_total)]]} />,
  };
}

/** One line per order: the sales records carry no item lines. */
function salesDetailed({ t, money }: Helpers): ReportView<SalesReportRow, SalesReportPage> {
  const columns: TableColumn<SalesReportRow>[] = [
    { key: 'date', header: 'Date', cell: (r) => r.order_date, nowrap: true },
    { key: 'number', header: 'Order #', cell: (r) => <b>{r.order_number}</b>, nowrap: true },
    { key: 'customer', header: 'Customer', cell: (r) => r.customer_name },
    { key: 'item', header: 'Garment / Item', cell: () => 'General Laundry Items' },
    { key: 'service', header: 'Service', cell: () => <Badge tone="blue">Laundry Service</Badge> },
    { key: 'qty', header: t('common.quantity'), cell: () => '1', align: right },
    { key: 'price', header: t('common.unit_price'), cell: (r) => money(r.grand_total), align: right },
    { key: 'total', header: 'Total', cell: (r) => <b>{money(r.grand_total)}</b>, align: right },
  ];
  return {
    rowKey: (r) => r.id,
    columns,
    totals: (page) => (
      <TotalsRow columns={columns} label="Detailed Item Totals:" values={{ qty: `${page.total} pcs`, total: money(page.grand_total) }} />
    ),
    card: (r) => (
      <Card>
        <CardHead left={r.order_number} right={money(r.grand_total)} />
        <div className="text-ink-soft">{r.order_date}</div>
        <div className="mt-1 flex items-center gap-2">
          <span>General Laundry Items</span>
          <Badge tone="blue">Laundry Service</Badge>
        </div>
        <div className="text-ink-soft">1 pcs x {money(r.grand_total)}</div>
        <div>Customer: {r.customer_name}</div>
      </Card>
    ),
    summary: (page) => (
      <Summary
        lines={[
          ['Items Handled:', `${page.total} pcs`],
          ['Total Revenue:', money(page.grand_total)],
        ]}
      />
    ),
  };
}

/** The stored payment date as a date and time: the first "T" a blank, at most 16 characters. */
export function paymentDateText(stored: string): string {
  return stored ? stored.replace('T', ' ').slice(0, 16) : DASH;
}

function collections({ money }: Helpers): ReportView<CollectionsReportRow, CollectionsReportPage> {
  const columns: TableColumn<CollectionsReportRow>[] = [
    { key: 'date', header: 'Payment Date', cell: (r) => paymentDateText(r.payment_date), nowrap: true },
    { key: 'method', header: 'Method', cell: (r) => <Badge tone="blue">{r.payment_method}</Badge> },
    { key: 'number', header: 'Order Number', cell: (r) => r.order_number, nowrap: true },
    { key: 'customer', header: 'Customer', cell: (r) => r.customer_name },
    { key: 'reference', header: 'Reference', cell: (r) => r.reference_number || DASH },
    { key: 'amount', header: 'Amount', cell: (r) => <b>{money(r.amount_cents)}</b>, align: right },
  ];
  return {
    rowKey: (r) => r.id,
    columns,
    totals: (page) => <TotalsRow columns={columns} label="Total Collections:" values={{ amount: money(page.total_cents) }} />,
    card: (r) => (
      <Card>
        <CardHead left={r.order_number} right={money(r.amount_cents)} />
        <div className="text-ink-soft">{paymentDateText(r.payment_date)}</div>
        <div className="mt-1 flex items-center justify-between">
          <span>Customer: {r.customer_name}</span>
          <Badge tone="blue">{r.payment_method}</Badge>
        </div>
        {r.reference_number && <div className="text-ink-soft">Ref: {r.reference_number}</div>}
      </Card>
    ),
    summary: (page) => <Summary lines={[['Total Collections:', money(page.total_cents)]]} />,
  };
}

function orders(): ReportView<OrdersReportRow, OrdersReportPage> {
  const columns: TableColumn<OrdersReportRow>[] = [
    { key: 'date', header: 'Order Date', cell: (r) => r.order_date, nowrap: true },
    { key: 'number', header: 'Order Number', cell: (r) => <b>{r.order_number}</b>, nowrap: true },
    { key: 'customer', header: 'Customer', cell: (r) => r.customer_name },
    { key: 'status', header: 'Workflow Status', cell: (r) => <Badge tone="amber">{r.status}</Badge> },
    { key: 'items', header: 'Total Items', cell: (r) => `${r.total_items} items`, align: right },
    { key: 'expected', header: 'Expected Delivery', cell: (r) => r.expected_delivery_date || DASH, nowrap: true },
  ];
  return {
    rowKey: (r) => r.id,
    columns,
    totals: (page) => <TotalsRow columns={columns} label="Total Clothes Handled:" values={{ items: `${page.total_items} clothes` }} />,
    card: (r) => (
      <Card>
        <CardHead left={r.order_number} right={<Badge tone="amber">{r.status}</Badge>} />
        <div className="text-ink-soft">Ordered: {r.order_date}</div>
        <div>Customer: {r.customer_name}</div>
        <div className="mt-1 flex justify-between text-ink-soft">
          <span>{r.total_items} items</span>
          <span>Expected Delivery: {r.expected_delivery_date || DASH}</span>
        </div>
      </Card>
    ),
    summary: (page) => <Summary lines={[['Total Clothes Handled:', `${page.total_items} clothes`]]} />,
  };
}

function outstanding({ money }: Helpers): ReportView<OutstandingReportRow> {
  const columns: TableColumn<OutstandingReportRow>[] = [
    { key: 'id', header: 'Customer ID', cell: (r) => r.customer_id, nowrap: true },
    { key: 'name', header: 'Name', cell: (r) => <b>{r.name}</b> },
    { key: 'mobile', header: 'Mobile', cell: (r) => r.mobile },
    { key: 'unpaid', header: 'Unpaid Tickets', cell: (r) => r.unpaid_orders_count, align: right },
    { key: 'invoiced', header: 'Total Invoiced', cell: (r) => money(r.total_amount), align: right },
    { key: 'paid', header: 'Total Paid', cell: (r) => <span className="text-emerald-700">{money(r.total_paid)}</span>, align: right },
    {
      key: 'balance',
      header: 'Outstanding Credit',
      cell: (r) => <b className="text-red-700">{money(r.outstanding_balance)}</b>,
      align: right,
    },
  ];
  return {
    rowKey: (r) => r.customer_id,
    columns,
    totals: (rows) => (
      <TotalsRow
        columns={columns}
        label="Totals:"
        values={{
          unpaid: sum(rows, (r) => r.unpaid_orders_count),
          invoiced: money(sum(rows, (r) => r.total_amount)),
          paid: money(sum(rows, (r) => r.total_paid)),
          balance: money(sum(rows, (r) => r.outstanding_balance)),
        }}
      />
    ),
    card: (r) => (
      <Card>
        <CardHead left={r.name} right={<span className="text-red-700">Outstanding {money(r.outstanding_balance)}</span>} />
        <div className="text-ink-soft">
          ID: {r.customer_id} · {r.mobile}
        </div>
        <div className="mt-2 flex flex-wrap gap-3 border-t border-line pt-2 text-ink-soft">
          <span>Unpaid: {r.unpaid_orders_count}</span>
          <span>Invoiced: {money(r.total_amount)}</span>
          <span>Paid: {money(r.total_paid)}</span>
        </div>
      </Card>
    ),
    summary: (rows) => <Summary lines={[['Total Outstanding Credit:', money(sum(rows, (r) => r.outstanding_balance))]]} />,
  };
}

function customerActivity({ money }: Helpers): ReportView<CustomerActivityRow> {
  const columns: TableColumn<CustomerActivityRow>[] = [
    { key: 'id', header: 'ID', cell: (r) => r.customer_id, nowrap: true },
    { key: 'name', header: 'Name', cell: (r) => <b>{r.name}</b> },
    { key: 'mobile', header: 'Mobile', cell: (r) => r.mobile },
    { key: 'orders', header: 'Orders Ticket Count', cell: (r) => r.total_orders, align: right },
    { key: 'spend', header: 'Total Spend', cell: (r) => money(r.total_spend), align: right },
    { key: 'average', header: 'Avg Ticket Value', cell: (r) => money(r.average_order_value), align: right },
    { key: 'last', header: 'Last Order Date', cell: (r) => r.last_order_date || DASH, nowrap: true },
  ];
  return {
    rowKey: (r) => r.customer_id,
    columns,
    totals: (rows) => (
      <TotalsRow
        columns={columns}
        label="Registry Summaries:"
        values={{ orders: `${sum(rows, (r) => r.total_orders)} tickets`, spend: money(sum(rows, (r) => r.total_spend)) }}
      />
    ),
    card: (r) => (
      <Card>
        <CardHead left={r.name} right={<span>Total Spend {money(r.total_spend)}</span>} />
        <div className="text-ink-soft">
          ID: {r.customer_id} · {r.mobile}
        </div>
        <div className="mt-1 flex justify-between text-ink-soft">
          <span>Avg Ticket: {money(r.average_order_value)}</span>
          <span>Last Order: {r.last_order_date || DASH}</span>
        </div>
      </Card>
    ),
    summary: (rows) => <Summary lines={[['Total Customer Spend:', money(sum(rows, (r) => r.total_spend))]]} />,
  };
}

function statement({ money }: Helpers): ReportView<StatementRow> {
  const positive = (n: number) => (n > 0 ? money(n) : DASH);
  const typeBadge = (r: StatementRow) => <Badge tone={r.tx_type === 'ORDER' ? 'red' : 'green'}>{r.tx_type}</Badge>;
  return {
    rowKey: (_, i) => i,
    columns: [
      { key: 'date', header: 'Date', cell: (r) => r.date, nowrap: true },
      { key: 'type', header: 'Transaction Type', cell: typeBadge },
      { key: 'reference', header: 'Reference Details', cell: (r) => r.reference },
      { key: 'debit', header: 'Debit (Owed)', cell: (r) => positive(r.debit), align: right },
      { key: 'credit', header: 'Credit (Paid)', cell: (r) => positive(r.credit), align: right },
      { key: 'balance', header: 'Running Balance', cell: (r) => <b>{money(r.running_balance)}</b>, align: right },
    ],
    card: (r) => (
      <Card>
        <CardHead left={r.reference} right={typeBadge(r)} />
        <div className="text-ink-soft">{r.date}</div>
        <div className="mt-2 flex flex-wrap gap-3 border-t border-line pt-2 text-ink-soft">
          <span>Debit: {positive(r.debit)}</span>
          <span>Credit: {positive(r.credit)}</span>
          <span>Balance: {money(r.running_balance)}</span>
        </div>
      </Card>
    ),
  };
}

function itemPopularity({ money }: Helpers): ReportView<ItemPopularityRow> {
  const columns: TableColumn<ItemPopularityRow>[] = [
    { key: 'item', header: 'Item Name', cell: (r) => <b>{r.item_name}</b> },
    { key: 'service', header: 'Service Name', cell: (r) => r.service_name },
    { key: 'quantity', header: 'Total Quantity', cell: (r) => r.total_quantity, align: right },
    { key: 'revenue', header: 'Line Revenue', cell: (r) => money(r.total_revenue), align: right },
  ];
  return {
    rowKey: (r) => `${r.item_name}\u0000${r.service_name}`,
    columns,
    totals: (rows) => (
      <TotalsRow
        columns={columns}
        label="Totals:"
        values={{ quantity: `${sum(rows, (r) => r.total_quantity)} garments`, revenue: money(sum(rows, (r) => r.total_revenue)) }}
      />
    ),
    card: (r) => (
      <Card>
        <CardHead left={r.item_name} right={money(r.total_revenue)} />
        <div className="text-ink-soft">Service: {r.service_name}</div>
        <div>Demand Qty: {r.total_quantity} garments</div>
      </Card>
    ),
    summary: (rows) => (
      <Summary
        lines={[
          ['Total Items Demand:', `${sum(rows, (r) => r.total_quantity)} garments`],
          ['Total Revenue:', money(sum(rows, (r) => r.total_revenue))],
        ]}
      />
    ),
  };
}

function logistics(): ReportView<LogisticsReportRow> {
  return {
    rowKey: (r) => r.id,
    columns: [
      { key: 'id', header: 'Task ID', cell: (r) => r.id, nowrap: true },
      { key: 'type', header: 'Logistics Type', cell: (r) => <Badge tone="blue">{r.task_type}</Badge> },
      { key: 'number', header: 'Order Number', cell: (r) => r.order_number, nowrap: true },
      { key: 'customer', header: 'Customer', cell: (r) => r.customer_name },
      { key: 'date', header: 'Scheduled Date', cell: (r) => r.scheduled_date, nowrap: true },
      { key: 'driver', header: 'Assigned Driver', cell: (r) => r.driver_name || 'Unassigned' },
      { key: 'status', header: 'Status', cell: (r) => <Badge tone={statusTone(r.status)}>{r.status}</Badge> },
    ],
    card: (r) => (
      <Card>
        <CardHead
          left={
            <>
              #{r.id} · {r.order_number}
            </>
          }
          right={<Badge tone={statusTone(r.status)}>{r.status}</Badge>}
        />
        <div className="text-ink-soft">Date: {r.scheduled_date}</div>
        <div className="mt-1 flex items-center justify-between">
          <span>Customer: {r.customer_name}</span>
          <Badge tone="blue">{r.task_type}</Badge>
        </div>
        <div className="text-ink-soft">Driver: {r.driver_name || 'Unassigned'}</div>
      </Card>
    ),
  };
}

function expense({ money }: Helpers): ReportView<ExpenseReportRow> {
  const voided = (r: ExpenseReportRow) => r.is_void !== 0;
  const status = (r: ExpenseReportRow) => (voided(r) ? <Badge tone="red">Voided</Badge> : <Badge tone="green">Active</Badge>);
  const columns: TableColumn<ExpenseReportRow>[] = [
    { key: 'date', header: 'Date', cell: (r) => r.expense_date, nowrap: true },
    { key: 'category', header: 'Category', cell: (r) => r.category_name },
    { key: 'description', header: 'Description', cell: (r) => r.description || DASH },
    { key: 'amount', header: 'Amount', cell: (r) => <b>{money(r.amount)}</b>, align: right },
    { key: 'method', header: 'Method', cell: (r) => (r.payment_method ? r.payment_method.toUpperCase() : DASH) },
    { key: 'reference', header: 'Reference', cell: (r) => r.reference || DASH },
    { key: 'status', header: 'Status', cell: status },
  ];
  const active = (rows: readonly ExpenseReportRow[]) => sum(rows, (r) => (r.is_void !== 1 ? r.amount : 0));
  return {
    rowKey: (r) => r.id,
    columns,
    rowClassName: (r) => (voided(r) ? 'opacity-50 line-through' : ''),
    totals: (rows) => <TotalsRow columns={columns} label="Total Active Expenses:" values={{ amount: money(active(rows)) }} />,
    card: (r) => (
      <Card faded={voided(r)}>
        <CardHead left={r.category_name} right={<span className={voided(r) ? 'line-through' : ''}>{money(r.amount)}</span>} />
        <div className="text-ink-soft">{r.expense_date}</div>
        <div>{r.description || DASH}</div>
        <div className="mt-1 flex items-center justify-between text-ink-soft">
          <span>
            Method: {r.payment_method || DASH}
            {r.reference && ` (Ref: ${r.reference})`}
          </span>
          {status(r)}
        </div>
      </Card>
    ),
    summary: (rows) => <Summary lines={[['Total Active Costs:', money(active(rows))]]} />,
  };
}

/**
 * The view of a list report (every report but profit and loss). Its figures
 * are the report's first page for the reports read a page at a time
 * (reportPages.ts), else its rows.
 */
export function reportView(id: Exclude<ReportId, 'profit_loss'>, salesView: SalesView, helpers: Helpers): ReportView<object, object> {
  const views: Record<Exclude<ReportId, 'profit_loss'>, () => unknown> = {
    sales: () => (salesView === 'detailed' ? salesDetailed(helpers) : salesSummary(helpers)),
    collections: () => collections(helpers),
    orders: () => orders(),
    outstanding: () => outstanding(helpers),
    customer_activity: () => customerActivity(helpers),
    customer_statement: () => statement(helpers),
    item_popularity: () => itemPopularity(helpers),
    logistics: () => logistics(),
    expense: () => expense(helpers),
  };
  return views[id]() as ReportView<object, object>;
}
