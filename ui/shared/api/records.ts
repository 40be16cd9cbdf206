/**
 * The records that commands take and answer, as the page sees them: snake_case
 * keys in the C++ writer's field order. A C++ `std::optional` is `T | null`
 * in a result; in an input record it is `?: T | null` (missing or null give
 * absent). Money is in cents (or basis points where the name says so).
 *
 * Each record is written here once, beside the command map (commands.ts);
 * views import them from here and never declare their own.
 */

/** The settings store's key → text map (`get_settings`, `update_settings`). */
export type SettingsMap = Record<string, string>;

// ---- Accounts, settings and the audit log (src/users, src/db) ----

/** `list_users`: one account, never its password hash. */
export interface User {
  id: number;
  name: string;
  username: string;
  mobile: string | null;
  email: string | null;
  role: string;
  is_active: boolean;
  is_system: boolean;
}

/** `login`: the signed-in account. */
export interface LoginResult {
  id: number;
  username: string;
  role: string;
  name: string;
  phone: string | null;
}

/** `list_audit_logs`: one audit row, newest first. */
export interface AuditLogRow {
  id: number;
  action: string;
  entity_type: string | null;
  entity_id: number | null;
  user_id: number | null;
  username: string | null;
  details: string | null;
  created_at: string;
}

// ---- Money calculation (src/orders/financials.h) ----

/** `calculate_financials` input; the three surcharge fields default to "PERCENT", 0, 0. */
export interface OrderCalculationInput {
  subtotal_cents: number;
  surcharge_type?: string;
  surcharge_basis_points?: number;
  surcharge_value?: number;
  discount_type: string;
  discount_value: number;
  delivery_charge_cents: number;
  tax_rate_basis_points: number;
  tax_enabled: boolean;
}

export interface OrderFinancials {
  subtotal_cents: number;
  surcharge_cents: number;
  pre_discount_cents: number;
  discount_cents: number;
  taxable_base_cents: number;
  delivery_charge_cents: number;
  tax_cents: number;
  grand_total_cents: number;
}

// ---- Input records (src/commands/input_records.h) ----

export interface OrderItemInput {
  item_id?: number | null;
  item_name: string;
  service_id?: number | null;
  service_name: string;
  quantity: number;
  unit_price_cents: number;
}

export interface PaymentInput {
  amount_cents: number;
  payment_method: string;
  reference_number?: string | null;
  notes?: string | null;
}

export interface CreateOrderInput {
  customer_id: number;
  order_date: string;
  expected_delivery_date?: string | null;
  /** "NORMAL", "EXPRESS" or "URGENT". */
  priority: string;
  pickup_required: boolean;
  delivery_required: boolean;
  order_notes?: string | null;
  garment_instructions?: string | null;
  /** "PERCENT" or "FIXED". */
  discount_type?: string | null;
  /** Basis points under "PERCENT", else cents. */
  discount_value: number;
  delivery_charge_cents: number;
  items: OrderItemInput[];
  payment?: PaymentInput | null;
  created_by: number;
}

export interface RecordPaymentInput {
  order_id: number;
  amount_cents: number;
  payment_method: string;
  reference_number?: string | null;
  notes?: string | null;
  recorded_by: number;
}

export interface CreatePickupDeliveryInput {
  order_id: number;
  customer_id: number;
  /** "PICKUP" or "DELIVERY". */
  type: string;
  /** Local date, "YYYY-MM-DD". */
  scheduled_date: string;
  time_slot_id?: number | null;
  address?: string | null;
  notes?: string | null;
  assigned_to?: number | null;
}

export interface SaveCustomerInput {
  /** Absent: a new customer. */
  id?: number | null;
  name: string;
  mobile: string;
  alternate_mobile?: string | null;
  email?: string | null;
  address?: string | null;
  area?: string | null;
  customer_type?: string | null;
  notes?: string | null;
  opening_balance_cents?: number | null;
  ignore_duplicate_mobile?: boolean | null;
  created_by?: number | null;
}

export interface ServicePriceInfo {
  service_id: number;
  service_name: string;
  price_cents: number;
}

// ---- Catalogue and customers (src/catalogue, src/customers) ----

/** `get_categories`, `get_services`: one category or one service. */
export interface CatalogListEntry {
  id: number;
  name: string;
  description: string | null;
  display_order: number;
  is_active: boolean;
}

export interface CatalogItem {
  id: number;
  item_code: string;
  name: string;
  category_id: number | null;
  /** Null when the category is gone. */
  category_name: string | null;
  image_path: string | null;
  description: string | null;
  display_order: number;
  is_active: boolean;
  /** Active prices, in no defined order: find one by `service_id`. */
  prices: ServicePriceInfo[];
}

export interface Customer {
  id: number;
  customer_code: string;
  name: string;
  mobile: string;
  alternate_mobile: string | null;
  email: string | null;
  address: string | null;
  area: string | null;
  customer_type: string;
  notes: string | null;
  is_system: boolean;
  is_active: boolean;
  opening_balance_cents: number;
  outstanding_balance_cents: number;
  created_at: string;
}

/** `save_customer`: id -1 and an empty code when refused as a duplicate. */
export interface SaveCustomerResult {
  id: number;
  customer_code: string;
  duplicate_mobile_warning: boolean;
}

/** One line of a customer's statement. */
export interface CustomerLedgerEntry {
  id: number;
  /** "OPENING_BALANCE", "ORDER" or "PAYMENT". */
  transaction_type: string;
  description: string;
  debit_cents: number;
  credit_cents: number;
  running_balance_cents: number;
  transaction_date: string;
}

/** `get_customer_details`. */
export interface CustomerDetails {
  customer: Customer;
  /** Oldest first: opening balances, then orders and payments by date. */
  ledger: CustomerLedgerEntry[];
  total_orders: number;
  total_paid_cents: number;
}

/** `import_pricing_csv`, `import_customers_csv`. */
export interface ImportSummary {
  total_rows: number;
  success_count: number;
  skip_count: number;
  error_count: number;
  /** Every row message, in record order. */
  error_details: string[];
}

// ---- Orders and payments (src/orders) ----

export interface PosSettings {
  tax_enabled: boolean;
  tax_rate_basis_points: number;
  surcharge_type: string;
  express_surcharge_basis_points: number;
  urgent_surcharge_basis_points: number;
  default_delivery_charge_cents: number;
  currency_symbol: string;
}

/** `get_pos_init_data`. */
export interface PosInitData {
  items: CatalogItem[];
  customers: Customer[];
  time_slots: TimeSlot[];
  settings: PosSettings;
  walkin_customer_id: number;
}

/** `create_order`. */
export interface OrderCreated {
  order_id: number;
  order_number: string;
  grand_total_cents: number;
  payment_status: string;
  preview_matched: boolean;
  client_preview_cents: number | null;
}

/** `list_orders`: one row of the order register. */
export interface OrderListRow {
  id: number;
  order_number: string;
  customer_id: number;
  customer_name: string;
  order_date: string;
  expected_delivery_date: string | null;
  priority: string;
  status: string;
  payment_status: string;
  grand_total_cents: number;
  amount_paid_cents: number;
}

export interface OrderItemRow {
  id: number;
  item_id: number | null;
  item_name: string;
  service_id: number | null;
  service_name: string;
  quantity: number;
  unit_price_cents: number;
  line_total_cents: number;
}

export interface OrderPaymentEntry {
  id: number;
  payment_date: string;
  payment_timestamp: string;
  amount_cents: number;
  payment_method: string;
  reference_number: string | null;
  notes: string | null;
  recorded_by_name: string | null;
  is_void: boolean;
  void_reason: string | null;
}

export interface StatusHistoryEntry {
  id: number;
  previous_status: string | null;
  new_status: string;
  changed_by_name: string | null;
  notes: string | null;
  changed_at: string;
}

/** `get_order_details`. */
export interface OrderDetail {
  id: number;
  order_number: string;
  customer_id: number;
  customer_name: string;
  customer_code: string;
  customer_mobile: string;
  order_date: string;
  expected_delivery_date: string | null;
  priority: string;
  pickup_required: boolean;
  delivery_required: boolean;
  order_notes: string | null;
  garment_instructions: string | null;
  subtotal_cents: number;
  priority_surcharge_pct: number;
  priority_surcharge_amount_cents: number;
  /** "FIXED" when not stored. */
  discount_type: string;
  discount_value: number;
  discount_amount_cents: number;
  tax_enabled: boolean;
  tax_rate_basis_points: number;
  tax_amount_cents: number;
  delivery_charge_cents: number;
  grand_total_cents: number;
  amount_paid_cents: number;
  payment_status: string;
  status: string;
  /** RECEIVED with no valid payment: a hint for screens only. */
  is_editable: boolean;
  items: OrderItemRow[];
  /** Void ones included. */
  payments: OrderPaymentEntry[];
  status_history: StatusHistoryEntry[];
  /** How `priority_surcharge_pct` reads: "PERCENT" (basis points) or "FIXED" (cents). */
  surcharge_type: string;
}

/** `get_order_payments`. */
export interface PaymentRow {
  id: number;
  order_id: number;
  customer_id: number;
  payment_date: string;
  payment_timestamp: string;
  amount_cents: number;
  payment_method: string;
  reference_number: string | null;
  notes: string | null;
  /** "Unknown" when the user is gone. */
  recorded_by_name: string;
  is_void: boolean;
  /** "" when not void or the user is gone. */
  voided_by_name: string;
  voided_at: string | null;
  void_reason: string | null;
}

/** `list_payments`: one row of the payment register. */
export interface PaymentListRow {
  id: number;
  order_id: number;
  order_number: string;
  customer_name: string;
  payment_date: string;
  payment_timestamp: string;
  amount_cents: number;
  payment_method: string;
  reference_number: string | null;
  notes: string | null;
  recorded_by_name: string;
  is_void: boolean;
  voided_by_name: string;
  voided_at: string | null;
  void_reason: string | null;
}

/** `list_payments_page`: one page of the register, the filter's payment count and the sum of its valid payments. */
export interface PaymentListPage {
  rows: PaymentListRow[];
  total: number;
  total_cents: number;
}

/** `get_outstanding`. */
export interface OutstandingCustomer {
  customer_id: number;
  customer_code: string;
  name: string;
  mobile: string;
  opening_balance_cents: number;
  /** Over the non-cancelled orders. */
  order_outstanding_cents: number;
  total_outstanding_cents: number;
}

/** `get_outstanding_page`: one page of the outstanding list, the filter's customer count and the sums of their balances. */
export interface OutstandingPage {
  rows: OutstandingCustomer[];
  total: number;
  total_cents: number;
  order_cents: number;
  opening_cents: number;
}

// ---- Pickups, deliveries, slots and drivers (src/orders) ----

export interface PickupDeliveryRow {
  id: number;
  order_id: number;
  order_number: string;
  customer_id: number;
  customer_name: string;
  customer_mobile: string;
  type: string;
  scheduled_date: string;
  time_slot_id: number | null;
  time_slot_name: string | null;
  time_slot_start: string | null;
  time_slot_end: string | null;
  address: string | null;
  assigned_to: number | null;
  assigned_driver_name: string | null;
  status: string;
  notes: string | null;
  completed_at: string | null;
  signature_path: string | null;
  coordinates: string | null;
  created_at: string;
  updated_at: string;
}

/** `list_all_pickup_delivery_page`: one page of the task list and the filter's task count. */
export interface PickupDeliveryPage {
  rows: PickupDeliveryRow[];
  total: number;
}

export interface TimeSlot {
  id: number;
  slot_name: string;
  start_time: string;
  end_time: string;
  display_order: number;
  is_active: boolean;
}

export interface Driver {
  id: number;
  name: string;
  /** As stored. */
  role: string;
}

// ---- Dashboard (src/reports/dashboard.h); money in cents ----

export interface DailySales {
  date: string;
  total_cents: number;
}

export interface RecentOrder {
  order_id: number;
  order_number: string;
  customer_name: string;
  amount: number;
  status: string;
  payment_status: string;
  date: string;
}

export interface RecentOrderExtended extends RecentOrder {
  expected_delivery_date: string | null;
}

/** A work-queue entry: an order (its order date) or a pickup/delivery task (its scheduled date). */
export interface OperationsItem {
  id: number;
  order_number: string;
  customer_name: string;
  detail: string;
  status: string;
  date: string;
}

/** Today's queues: each count, and at most the first three entries. */
export interface DashboardOperations {
  waiting_processing_count: number;
  waiting_processing_items: OperationsItem[];
  ready_pickup_count: number;
  ready_pickup_items: OperationsItem[];
  overdue_count: number;
  overdue_items: OperationsItem[];
  today_pickups_count: number;
  today_pickups_items: OperationsItem[];
  today_deliveries_count: number;
  today_deliveries_items: OperationsItem[];
}

export interface StatusSlice {
  status: string;
  label: string;
  count: number;
  /** Of every order of the range, one decimal. */
  percentage: number;
  color: string;
}

export interface TrendPoint {
  /** "Mon 07" */
  label: string;
  date: string;
  sales_cents: number;
  collections_cents: number;
  orders_count: number;
}

/** `get_dashboard_kpis`: the keys beginning `today_` hold the chosen period's current range. */
export interface DashboardKpis {
  period: string;
  today_sales: number;
  today_collections: number;
  today_orders: number;
  active_orders: number;
  ready_orders: number;
  pending_deliveries: number;
  total_outstanding: number;
  sales_7_days: DailySales[];
  recent_orders: RecentOrder[];
  period_sales_trend_pct: number;
  period_collections_trend_pct: number;
  total_outstanding_customers: number;
  operations: DashboardOperations;
  status_distribution: StatusSlice[];
  trend_points: TrendPoint[];
  recent_orders_extended: RecentOrderExtended[];
}

// ---- Reports (src/reports); money in cents under plain names ----

export interface SalesReportRow {
  id: number;
  order_number: string;
  customer_name: string;
  order_date: string;
  subtotal: number;
  surcharge_amount: number;
  discount_amount: number;
  tax_amount: number;
  delivery_charge: number;
  grand_total: number;
  status: string;
  payment_status: string;
}

export interface CollectionsReportRow {
  id: number;
  /** As stored. */
  payment_date: string;
  payment_method: string;
  order_number: string;
  customer_name: string;
  reference_number: string | null;
  amount_cents: number;
}

export interface OrdersReportRow {
  id: number;
  order_number: string;
  customer_name: string;
  order_date: string;
  expected_delivery_date: string | null;
  status: string;
  total_items: number;
}

/** `get_report_sales_page`: some rows of the sales report, the range's order count and its money sums. */
export type SalesReportPage = { rows: SalesReportRow[]; total: number } & Pick<
  SalesReportRow,
  'subtotal' | 'surcharge_amount' | 'discount_amount' | 'tax_amount' | 'delivery_charge' | 'grand_total'
>;

/** `get_report_collections_page`: some rows, the range's payment count and their sum. */
export interface CollectionsReportPage {
  rows: CollectionsReportRow[];
  total: number;
  total_cents: number;
}

/** `get_report_orders_page`: some rows, the filters' order count and the quantity of their lines. */
export interface OrdersReportPage {
  rows: OrdersReportRow[];
  total: number;
  total_items: number;
}

export interface OutstandingReportRow {
  customer_id: number;
  name: string;
  mobile: string;
  unpaid_orders_count: number;
  total_amount: number;
  total_paid: number;
  outstanding_balance: number;
}

export interface CustomerActivityRow {
  customer_id: number;
  name: string;
  mobile: string;
  total_orders: number;
  total_spend: number;
  average_order_value: number;
  last_order_date: string | null;
}

export interface StatementRow {
  date: string;
  /** "ORDER" or "PAYMENT" */
  tx_type: string;
  reference: string;
  debit: number;
  credit: number;
  running_balance: number;
}

export interface ItemPopularityRow {
  item_name: string;
  service_name: string;
  total_quantity: number;
  total_revenue: number;
}

export interface LogisticsReportRow {
  id: number;
  /** "PICKUP" or "DELIVERY" */
  task_type: string;
  order_number: string;
  customer_name: string;
  scheduled_date: string;
  status: string;
  driver_name: string | null;
}

/** `get_report_logistics_page`: some rows and the range's task count. */
export interface LogisticsReportPage {
  rows: LogisticsReportRow[];
  total: number;
}

/** `is_void` is the stored 0 or 1. */
export interface ExpenseReportRow {
  id: number;
  expense_date: string;
  category_name: string;
  description: string | null;
  amount: number;
  payment_method: string | null;
  reference: string | null;
  is_void: number;
}

export interface ProfitLoss {
  gross_sales: number;
  total_expenses: number;
  net_profit: number;
}

// ---- Expenses (src/expenses) ----

/** `get_expense_categories`: `is_active` is the stored 0 or 1. */
export interface ExpenseCategory {
  id: number;
  name: string;
  is_active: number;
}

/** `list_expenses`: one expense, void ones too; `is_void` is the stored 0 or 1. */
export interface Expense {
  id: number;
  expense_date: string;
  category_id: number | null;
  category_name: string | null;
  description: string | null;
  amount: number;
  payment_method: string | null;
  reference: string | null;
  notes: string | null;
  is_void: number;
  voided_by: number | null;
  voided_by_name: string | null;
  voided_at: string | null;
  void_reason: string | null;
  created_by: number | null;
  created_by_name: string | null;
  created_at: string;
  updated_at: string;
}

// ---- Backup (rows added by the backup issue) ----

/** `list_backups`: one archive in the backups folder. */
export interface BackupInfo {
  filename: string;
  size_bytes: number;
  /** Local time, RFC 3339 with offset; empty when unavailable. */
  created_at: string;
}

/** `get_backup_notices`: what became of a backup nobody watched (scheduled, from the tray) or of its external copy. */
export interface BackupNotice {
  kind: 'refused' | 'failed' | 'copy_not_made';
  /** What happened and why, in the shop's words. */
  text: string;
  /** UTC, RFC 3339. */
  at: string;
}
