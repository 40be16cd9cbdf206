/**
 * The command map: every native command the page may call, one row each, with
 * its argument type (the page's keys) and its result type. `callCommand`
 * takes its names, checks its arguments and infers its results from here.
 *
 * Arguments are written under the page's keys: the local command table reads
 * each top-level argument under its camelCase key (`orderId`); fields inside
 * records keep their snake_case names. A server reached in network mode reads
 * the snake_case key (`order_id`) instead, so `callCommand` sends every
 * top-level argument under both keys: the second key is derived by rule
 * (camelCase → snake_case) and added when it differs. A row declares only the
 * exceptions in `networkKeys`:
 *   - another network name (`userId: 'changed_by'`);
 *   - `null`: send no second key. Use it where the network reads the page key
 *     as an alias of its own (`newPasswordCleartext`, `base64Data`): sending
 *     both keys there is refused as a duplicate field.
 * Rows marked `pageOnly` are not served over the network; no second key is
 * added. Rows marked `local` run on this terminal even in client mode.
 *
 * Adding a command: one row below, in its area's block and in the order of
 * the C++ rows (src/commands/rows_*.cpp), with its record types in records.ts
 * (tests/unit/commandShapes.test.ts holds argument and result types to the
 * C++ records).
 * Results: `null` for a command without a value (a C++ `Status`).
 */
import type {
  AuditLogRow,
  BackupInfo,
  BackupNotice,
  CatalogItem,
  CatalogListEntry,
  CollectionsReportPage,
  CollectionsReportRow,
  CreateOrderInput,
  CreatePickupDeliveryInput,
  Customer,
  CustomerActivityRow,
  CustomerDetails,
  DashboardKpis,
  Driver,
  Expense,
  ExpenseCategory,
  ExpenseReportRow,
  ImportSummary,
  ItemPopularityRow,
  LoginResult,
  LogisticsReportPage,
  LogisticsReportRow,
  OrderCalculationInput,
  OrderCreated,
  OrderDetail,
  OrderFinancials,
  OrderItemInput,
  OrderListRow,
  OrdersReportPage,
  OrdersReportRow,
  OutstandingCustomer,
  OutstandingPage,
  OutstandingReportRow,
  PaymentListPage,
  PaymentListRow,
  PaymentRow,
  PickupDeliveryPage,
  PickupDeliveryRow,
  PosInitData,
  ProfitLoss,
  RecordPaymentInput,
  SalesReportPage,
  SalesReportRow,
  SaveCustomerInput,
  SaveCustomerResult,
  ServicePriceInfo,
  SettingsMap,
  StatementRow,
  TimeSlot,
  User,
} from './records';

/** The arguments of a command that takes none. */
export type NoArgs = Record<string, never>;

/** An optional argument: missing or null give absent. */
type Opt<T> = T | null | undefined;

/** A report's date range: both bounds inclusive, an empty or absent one not applied. */
export interface ReportRange {
  startDate?: Opt<string>;
  endDate?: Opt<string>;
}

/** The payment register's filters, for the whole list and its pages. */
type PaymentFilter = { search?: Opt<string>; method?: Opt<string>; startDate?: Opt<string>; endDate?: Opt<string> };

/** The task list's filters, for the whole list and its pages. */
type TaskFilter = { startDate?: Opt<string>; endDate?: Opt<string>; typeFilter?: Opt<string>; statusFilter?: Opt<string>; orderId?: Opt<number> };

/** The expense list's filters; its export takes the screen's search too. */
type ExpenseFilter = { startDate?: Opt<string>; endDate?: Opt<string>; categoryId?: Opt<number>; search?: Opt<string> };

/** The window of one page of a long list. */
type PageWindow = { limit: number; offset: number };

export interface CommandRow<A, R> {
  /** Page key → network key where the rule (camelCase → snake_case) does not give it; null: no second key. */
  readonly networkKeys?: { readonly [K in keyof A]?: string | null };
  /** Not served over the network: the page's keys alone are sent. */
  readonly pageOnly?: boolean;
  /** Runs on this terminal even in client mode. */
  readonly local?: boolean;
  /** Carries the types only; never set. */
  readonly types?: (args: A) => R;
}

/** One row of the map: `row<Args, Result>(options)`. */
function row<A extends object = NoArgs, R = null>(options: Omit<CommandRow<A, R>, 'types'> = {}): CommandRow<A, R> {
  return options;
}

export const COMMANDS = {
  // ---- rows_general.cpp ----
  greet: row<{ name: string }, string>(),

  // ---- rows_shell.cpp: the shell's own commands; those of this machine's
  // files and window run on this terminal in client mode too ----
  get_app_version: row<NoArgs, string>({ local: true }),
  get_tracking_base_url: row<NoArgs, string>({ pageOnly: true, local: true }),
  read_app_text_file: row<{ path: string }, string>({ pageOnly: true, local: true }),
  write_app_text_file: row<{ path: string; content: string }>({ pageOnly: true, local: true }),
  write_text_file: row<{ path: string; content: string }>({ pageOnly: true, local: true }),
  write_binary_file: row<{ path: string; base64Data: string }>({ pageOnly: true, local: true }),
  close_app_window: row({ pageOnly: true, local: true }),
  minimize_app_window: row({ pageOnly: true, local: true }),
  toggle_maximize_app_window: row({ pageOnly: true, local: true }),
  begin_file_write: row<{ path: string }, string>({ pageOnly: true, local: true }),
  append_file_piece: row<{ session: string; text: string }>({ pageOnly: true, local: true }),
  finish_file_write: row<{ session: string }>({ pageOnly: true, local: true }),
  abort_file_write: row<{ session: string }>({ pageOnly: true, local: true }),

  // ---- rows_accounts.cpp: set-up, accounts, settings, audit log ----
  is_first_run: row<NoArgs, boolean>({ local: true }),
  complete_setup: row<{ settings: SettingsMap; adminName: string; adminPassword: string }>(),
  login: row<{ username: string; password: string }, LoginResult>(),
  list_users: row<NoArgs, User[]>(),
  create_user: row<{
    name: string;
    username: string;
    passwordCleartext: string;
    mobile?: Opt<string>;
    email?: Opt<string>;
    role: string;
  }>(),
  update_user: row<{ id: number; name: string; mobile?: Opt<string>; email?: Opt<string>; role: string; isActive: boolean }>(),
  change_user_password: row<{ id: number; newPasswordCleartext: string }>({ networkKeys: { newPasswordCleartext: null } }),
  get_settings: row<NoArgs, SettingsMap>(),
  update_setting: row<{ key: string; value: string }>(),
  update_settings: row<{ settings: SettingsMap }>(),
  save_company_logo: row<{ base64Data: string }>({ networkKeys: { base64Data: null } }),
  list_audit_logs: row<{ limit: number; offset: number }, AuditLogRow[]>(),

  // ---- rows_orders.cpp: orders and payments ----
  calculate_financials: row<{ input: OrderCalculationInput }, OrderFinancials>(),
  get_pos_init_data: row<NoArgs, PosInitData>(),
  create_order: row<{ input: CreateOrderInput; clientPreviewCents?: Opt<number> }, OrderCreated>(),
  list_orders: row<
    {
      search?: Opt<string>;
      status?: Opt<string>;
      paymentStatus?: Opt<string>;
      expectedDeliveryDate?: Opt<string>;
      fromDate?: Opt<string>;
      toDate?: Opt<string>;
      limit: number;
      offset: number;
    },
    OrderListRow[]
  >(),
  get_order_details: row<{ orderId: number }, OrderDetail>(),
  update_order_status: row<{ orderId: number; newStatus: string; userId: number; notes?: Opt<string> }>({
    networkKeys: { userId: 'changed_by' },
  }),
  cancel_order: row<{ orderId: number; userId: number; reason: string }>({ networkKeys: { userId: 'cancelled_by' } }),
  update_order_items: row<{ orderId: number; userId: number; items: OrderItemInput[] }>(),
  record_payment: row<{ input: RecordPaymentInput }>(),
  get_order_payments: row<{ orderId: number }, PaymentRow[]>(),
  void_payment: row<{ paymentId: number; voidedBy: number; voidReason: string }>({ networkKeys: { voidReason: 'reason' } }),
  list_payments: row<PaymentFilter, PaymentListRow[]>({ networkKeys: { method: 'payment_method' } }),
  list_payments_page: row<PaymentFilter & PageWindow, PaymentListPage>({ networkKeys: { method: 'payment_method' } }),
  export_payments_csv: row<PaymentFilter & { path: string }>({ pageOnly: true }),
  export_payments_csv_text: row<PaymentFilter, string>({ networkKeys: { method: 'payment_method' } }),
  get_outstanding: row<NoArgs, OutstandingCustomer[]>(),
  export_outstanding_csv: row<{ search?: string | null; path: string }>({ pageOnly: true }),
  export_outstanding_csv_text: row<{ search?: string | null }, string>(),
  get_outstanding_page: row<{ search?: string | null; sort?: string | null } & PageWindow, OutstandingPage>(),

  // ---- rows_schedule.cpp: pickups, deliveries, slots, drivers ----
  create_pickup_delivery: row<{ input: CreatePickupDeliveryInput }>(),
  update_pickup_delivery_status: row<{ id: number; status: string; userId: number }>(),
  assign_pickup_delivery_driver: row<{ id: number; driverId?: Opt<number>; userId: number }>(),
  list_today_pickup_delivery: row<NoArgs, PickupDeliveryRow[]>(),
  list_all_pickup_delivery: row<TaskFilter, PickupDeliveryRow[]>(),
  list_all_pickup_delivery_page: row<TaskFilter & PageWindow, PickupDeliveryPage>(),
  reschedule_pickup_delivery: row<{
    id: number;
    scheduledDate: string;
    timeSlotId?: Opt<number>;
    address?: Opt<string>;
    notes?: Opt<string>;
    userId: number;
  }>({ networkKeys: { scheduledDate: 'new_date', timeSlotId: 'new_slot_id' } }),
  save_driver_signature: row<{ id: number; signatureBase64: string; coordinates?: Opt<string> }>({ pageOnly: true }),
  get_drivers: row<NoArgs, Driver[]>(),
  get_time_slots: row<NoArgs, TimeSlot[]>(),
  create_time_slot: row<{ slotName: string; startTime: string; endTime: string; displayOrder: number }, number>({
    pageOnly: true,
  }),
  update_time_slot: row<{
    id: number;
    slotName: string;
    startTime: string;
    endTime: string;
    displayOrder: number;
    isActive: boolean;
  }>({ pageOnly: true }),
  delete_time_slot: row<{ id: number }>({ pageOnly: true }),

  // ---- rows_catalogue.cpp: categories, services, items and prices ----
  get_categories: row<NoArgs, CatalogListEntry[]>(),
  get_services: row<NoArgs, CatalogListEntry[]>(),
  create_category: row<{ name: string; description?: Opt<string> }, number>(),
  create_service: row<{ name: string; description?: Opt<string> }, number>(),
  get_items: row<NoArgs, CatalogItem[]>(),
  save_item_with_pricing: row<
    {
      id?: Opt<number>;
      itemCode: string;
      name: string;
      categoryId?: Opt<number>;
      imagePath?: Opt<string>;
      description?: Opt<string>;
      prices: ServicePriceInfo[];
    },
    number
  >(),
  delete_item: row<{ itemId: number }>(),
  delete_service: row<{ id: number }>({ pageOnly: true }),
  export_pricing_csv: row<{ path: string }>({ pageOnly: true }),
  export_pricing_csv_text: row<NoArgs, string>(),
  import_pricing_csv: row<{ csvContent: string; operatorId: number }, ImportSummary>(),

  // ---- rows_customers.cpp: the customer book ----
  get_customers: row<
    { search?: Opt<string>; activeOnly?: Opt<boolean>; hasOutstanding?: Opt<boolean>; limit?: Opt<number>; offset?: Opt<number> },
    Customer[]
  >(),
  save_customer: row<{ input: SaveCustomerInput }, SaveCustomerResult>(),
  get_customer_details: row<{ customerId: number }, CustomerDetails>(),
  delete_customer: row<{ customerId: number }>(),
  import_customers_csv: row<{ csvContent: string; operatorId: number }, ImportSummary>(),

  // ---- rows_reports.cpp: the dashboard and the ten reports ----
  get_dashboard_kpis: row<{ period?: Opt<string> }, DashboardKpis>(),
  get_report_sales: row<ReportRange, SalesReportRow[]>(),
  get_report_sales_page: row<ReportRange & PageWindow, SalesReportPage>(),
  get_report_collections: row<ReportRange, CollectionsReportRow[]>(),
  get_report_collections_page: row<ReportRange & PageWindow, CollectionsReportPage>(),
  get_report_orders: row<ReportRange & { status?: Opt<string> }, OrdersReportRow[]>(),
  get_report_orders_page: row<ReportRange & { status?: Opt<string> } & PageWindow, OrdersReportPage>(),
  export_report_csv: row<ReportRange & { report: string; status?: Opt<string>; customerId?: Opt<number>; path: string }>({ pageOnly: true }),
  export_report_csv_text: row<ReportRange & { report: string; status?: Opt<string>; customerId?: Opt<number> }, string>(),
  get_report_outstanding: row<NoArgs, OutstandingReportRow[]>(),
  get_report_customer_activity: row<NoArgs, CustomerActivityRow[]>(),
  get_report_customer_statement: row<{ customerId: number }, StatementRow[]>(),
  get_report_item_popularity: row<ReportRange, ItemPopularityRow[]>(),
  get_report_logistics: row<ReportRange, LogisticsReportRow[]>(),
  get_report_logistics_page: row<ReportRange & PageWindow, LogisticsReportPage>(),
  get_report_expense: row<ReportRange, ExpenseReportRow[]>(),
  get_report_profit_loss: row<ReportRange, ProfitLoss>(),

  // ---- rows_expenses.cpp: expenses and their categories ----
  get_expense_categories: row<NoArgs, ExpenseCategory[]>(),
  create_expense_category: row<{ name: string }, number>(),
  create_expense: row<{
    expenseDate: string;
    categoryId: number;
    description?: Opt<string>;
    amount: number;
    paymentMethod?: Opt<string>;
    reference?: Opt<string>;
    notes?: Opt<string>;
    createdBy: number;
  }>(),
  list_expenses: row<ExpenseFilter, Expense[]>(),
  export_expenses_csv: row<ExpenseFilter & { path: string }>({ pageOnly: true }),
  export_expenses_csv_text: row<ExpenseFilter, string>(),
  void_expense: row<{ id: number; voidedBy: number; voidReason: string }>(),

  // ---- Called by the page already; their C++ rows come with the backup and LAN issues ----

  // ---- Backups (src/commands/rows_backup.cpp) ----
  list_backups: row<NoArgs, BackupInfo[]>(),
  backup_now: row<{ externalPath?: Opt<string> }, string>(),
  get_backup_notices: row<NoArgs, BackupNotice[]>(),
  delete_backup: row<{ filename: string }>(),
  restore_backup: row<{ filename: string }>(),
  export_backup_file: row<{ filename: string; destinationPath: string }>({ pageOnly: true }),
  restore_from_file_path: row<{ filePath: string }>({ pageOnly: true }),

  // ---- rows_gdrive.cpp: the cloud-drive copy, this terminal's own link ----
  get_gdrive_auth_url: row<NoArgs, string>({ pageOnly: true }),
  link_gdrive_account: row<{ code: string; redirectUri?: Opt<string> }, string>({ pageOnly: true }),
  unlink_gdrive_account: row({ pageOnly: true }),
  upload_backup_to_gdrive: row<{ filename: string }, string>({ pageOnly: true }),

  // ---- rows_network.cpp: this terminal's LAN server ----
  start_network_server: row<{ port?: Opt<number> }>({ pageOnly: true, local: true }),
  stop_network_server: row({ pageOnly: true, local: true }),
  get_network_server_status: row<NoArgs, boolean>({ pageOnly: true, local: true }),
  get_network_server_failure: row<NoArgs, string | null>({ pageOnly: true, local: true }),
};

export type CommandName = keyof typeof COMMANDS;

type Signature<C extends CommandName> = NonNullable<(typeof COMMANDS)[C]['types']>;

/** The arguments of command C, under the page's keys. */
export type CommandArgs<C extends CommandName> = Parameters<Signature<C>>[0];

/** The decoded result of command C. */
export type CommandResult<C extends CommandName> = ReturnType<Signature<C>>;

/** Whether `name` is a row of the map. */
export function isCommandName(name: string): name is CommandName {
  return Object.hasOwn(COMMANDS, name);
}

/** The snake_case form of a camelCase key (`orderId` → `order_id`). */
export function snakeKey(key: string): string {
  return key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

/**
 * The arguments as sent: each top-level page key, and beside it its network
 * key where the two differ (see the head of this file). A key already present
 * is left as given.
 */
export function withNetworkKeys(cmd: string, args: Record<string, unknown>): Record<string, unknown> {
  const entry: CommandRow<Record<string, unknown>, unknown> | undefined = isCommandName(cmd)
    ? (COMMANDS[cmd] as CommandRow<Record<string, unknown>, unknown>)
    : undefined;
  if (entry?.pageOnly) return args;
  const out: Record<string, unknown> = { ...args };
  for (const [key, value] of Object.entries(args)) {
    if (value === undefined) continue;
    const declared = entry?.networkKeys?.[key];
    const networkKey = declared === undefined ? snakeKey(key) : declared;
    if (networkKey === null || networkKey === key || Object.hasOwn(out, networkKey)) continue;
    out[networkKey] = value;
  }
  return out;
}

/** Whether a command runs on this terminal even in client mode. */
export function isLocalCommand(cmd: string): boolean {
  return isCommandName(cmd) && COMMANDS[cmd].local === true;
}
