/*
 * Turns the constant table and index definitions below into CREATE statements and runs them on the
 * caller's connection. A new file goes through create_schema, which uses plain CREATE and so fails
 * on anything already there. An older file goes through the create_missing functions, which keep
 * what exists, and the add functions, which append later columns. On that second path the tables
 * have to come first: an index fails without its table, and an added column whose table is missing
 * is lost without an error. Nothing here opens or ends a transaction, so after a failure the
 * objects already made stay until the caller rolls back.
 */
#include "db/schema.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace qs::db {
namespace {

// The views point at string literals, so they stay valid for the whole run. The body is pasted
// into the statement unchecked, and a mistake in it shows only when SQLite parses the CREATE.
struct TableDef {
  std::string_view name;
  std::string_view body;  // columns and table constraints, between the parentheses
};

// `table` must match a TableDef name letter for letter. create_schema finds a table's indexes by
// that comparison, so an index with a misspelled table would be skipped there without an error,
// while create_missing_indexes would fail on it.
struct IndexDef {
  std::string_view name;
  std::string_view table;
  std::string_view columns;
  std::string_view where = {};  // a partial index's condition; empty: every row
};

// Ends in a comma on purpose: another column has to follow, either from kPickupDeliveryCapture or
// from the start of kPickupDeliveryTail.
constexpr std::string_view kPickupDeliveryColumns = R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL,
  customer_id INTEGER NOT NULL,
  type TEXT NOT NULL,
  scheduled_date TEXT NOT NULL,
  time_slot_id INTEGER,
  address TEXT,
  assigned_to INTEGER,
  status TEXT DEFAULT 'SCHEDULED',
  notes TEXT,
  completed_at TEXT,)";

// In a new file these two columns stand before created_at, but ALTER TABLE can only append, so in
// an upgraded file they stand after updated_at. Statements on pickup_delivery should therefore
// name their columns and not count on their positions.
constexpr std::string_view kPickupDeliveryCapture = R"(
  signature_path TEXT,
  coordinates TEXT,)";

// Has to come last, because SQLite accepts table constraints only after all the column
// definitions. The last constraint has no comma, since the closing parenthesis follows it.
constexpr std::string_view kPickupDeliveryTail = R"(
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT,
  FOREIGN KEY (time_slot_id) REFERENCES time_slots(id) ON DELETE SET NULL,
  FOREIGN KEY (assigned_to) REFERENCES users(id) ON DELETE SET NULL
)";

// Item categories and services are both named lists shown in display order.
constexpr std::string_view kOrderedNameListColumns = R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT UNIQUE NOT NULL,
  description TEXT,
  display_order INTEGER DEFAULT 0,
  is_active INTEGER DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
)";

// In creation order. pickup_delivery is built from the pieces above because
// older files have it without the two capture columns.
constexpr std::array<TableDef, kTableCount> kTables = {{
    {"settings", R"(
  key TEXT PRIMARY KEY,
  value TEXT,
  updated_at TEXT NOT NULL
)"},
    {"number_sequences", R"(
  sequence_key TEXT PRIMARY KEY,
  current_value INTEGER NOT NULL,
  prefix TEXT NOT NULL,
  pad_length INTEGER DEFAULT 6,
  updated_at TEXT NOT NULL
)"},
    {"users", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  mobile TEXT,
  email TEXT,
  username TEXT UNIQUE NOT NULL,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL,
  is_active INTEGER DEFAULT 1,
  is_system INTEGER DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
)"},
    {"customers", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_code TEXT UNIQUE NOT NULL,
  name TEXT NOT NULL,
  mobile TEXT NOT NULL,
  alternate_mobile TEXT,
  email TEXT,
  address TEXT,
  area TEXT,
  building TEXT,
  flat_villa TEXT,
  customer_type TEXT DEFAULT 'Regular',
  notes TEXT,
  is_system INTEGER DEFAULT 0,
  is_active INTEGER DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
)"},
    {"customer_account_transactions", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_id INTEGER NOT NULL,
  transaction_type TEXT NOT NULL,
  amount INTEGER NOT NULL,
  reference TEXT,
  notes TEXT,
  transaction_date TEXT NOT NULL,
  created_by INTEGER,
  created_at TEXT NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT,
  FOREIGN KEY (created_by) REFERENCES users(id) ON DELETE SET NULL
)"},
    {"item_categories", kOrderedNameListColumns},
    {"items", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  item_code TEXT UNIQUE NOT NULL,
  name TEXT NOT NULL,
  category_id INTEGER,
  image_path TEXT,
  description TEXT,
  display_order INTEGER DEFAULT 0,
  is_active INTEGER DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (category_id) REFERENCES item_categories(id) ON DELETE SET NULL
)"},
    {"services", kOrderedNameListColumns},
    {"item_service_prices", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  item_id INTEGER NOT NULL,
  service_id INTEGER NOT NULL,
  price INTEGER NOT NULL CHECK(price >= 0),
  is_active INTEGER DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (item_id) REFERENCES items(id) ON DELETE CASCADE,
  FOREIGN KEY (service_id) REFERENCES services(id) ON DELETE RESTRICT,
  UNIQUE(item_id, service_id)
)"},
    {"time_slots", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  slot_name TEXT NOT NULL,
  start_time TEXT NOT NULL,
  end_time TEXT NOT NULL,
  display_order INTEGER DEFAULT 0,
  is_active INTEGER DEFAULT 1
)"},
    {"orders", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_number TEXT UNIQUE NOT NULL,
  customer_id INTEGER NOT NULL,
  order_date TEXT NOT NULL,
  order_timestamp TEXT NOT NULL,
  expected_delivery_date TEXT,
  priority TEXT DEFAULT 'NORMAL',
  pickup_required INTEGER DEFAULT 0,
  delivery_required INTEGER DEFAULT 0,
  order_notes TEXT,
  garment_instructions TEXT,
  subtotal INTEGER NOT NULL,
  priority_surcharge_pct INTEGER DEFAULT 0,
  priority_surcharge_amount INTEGER DEFAULT 0,
  discount_type TEXT,
  discount_value INTEGER DEFAULT 0,
  discount_amount INTEGER DEFAULT 0,
  tax_enabled INTEGER DEFAULT 0,
  tax_rate INTEGER DEFAULT 0,
  tax_amount INTEGER DEFAULT 0,
  delivery_charge INTEGER DEFAULT 0,
  grand_total INTEGER NOT NULL,
  amount_paid INTEGER DEFAULT 0,
  payment_status TEXT DEFAULT 'UNPAID',
  status TEXT DEFAULT 'RECEIVED',
  cancelled_reason TEXT,
  cancelled_by INTEGER,
  cancelled_at TEXT,
  created_by INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  surcharge_type TEXT,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT,
  FOREIGN KEY (cancelled_by) REFERENCES users(id) ON DELETE SET NULL,
  FOREIGN KEY (created_by) REFERENCES users(id) ON DELETE RESTRICT
)"},
    {"order_items", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL,
  item_id INTEGER,
  item_name TEXT NOT NULL,
  service_id INTEGER,
  service_name TEXT NOT NULL,
  quantity INTEGER NOT NULL DEFAULT 1 CHECK(quantity > 0),
  unit_price INTEGER NOT NULL,
  line_total INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE,
  FOREIGN KEY (item_id) REFERENCES items(id) ON DELETE SET NULL,
  FOREIGN KEY (service_id) REFERENCES services(id) ON DELETE SET NULL
)"},
    {"order_status_history", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL,
  previous_status TEXT,
  new_status TEXT NOT NULL,
  changed_by INTEGER,
  notes TEXT,
  changed_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE,
  FOREIGN KEY (changed_by) REFERENCES users(id) ON DELETE SET NULL
)"},
    {"payments", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL,
  customer_id INTEGER NOT NULL,
  payment_date TEXT NOT NULL,
  payment_timestamp TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK(amount > 0),
  payment_method TEXT NOT NULL,
  reference_number TEXT,
  notes TEXT,
  recorded_by INTEGER,
  is_void INTEGER DEFAULT 0,
  voided_by INTEGER,
  voided_at TEXT,
  void_reason TEXT,
  created_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE RESTRICT,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT,
  FOREIGN KEY (recorded_by) REFERENCES users(id) ON DELETE SET NULL,
  FOREIGN KEY (voided_by) REFERENCES users(id) ON DELETE SET NULL
)"},
    {"pickup_delivery", ""},
    {"expense_categories", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT UNIQUE NOT NULL,
  is_active INTEGER DEFAULT 1
)"},
    {"expenses", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  expense_date TEXT NOT NULL,
  category_id INTEGER,
  description TEXT,
  amount INTEGER NOT NULL CHECK(amount > 0),
  payment_method TEXT,
  reference TEXT,
  notes TEXT,
  is_void INTEGER DEFAULT 0,
  voided_by INTEGER,
  voided_at TEXT,
  void_reason TEXT,
  created_by INTEGER,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (category_id) REFERENCES expense_categories(id) ON DELETE SET NULL,
  FOREIGN KEY (voided_by) REFERENCES users(id) ON DELETE SET NULL,
  FOREIGN KEY (created_by) REFERENCES users(id) ON DELETE SET NULL
)"},
    {"import_logs", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  import_type TEXT NOT NULL,
  filename TEXT,
  total_rows INTEGER,
  success_count INTEGER,
  skip_count INTEGER,
  error_count INTEGER,
  error_details TEXT,
  imported_by INTEGER,
  imported_at TEXT NOT NULL,
  FOREIGN KEY (imported_by) REFERENCES users(id) ON DELETE SET NULL
)"},
    {"audit_logs", R"(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  action TEXT NOT NULL,
  entity_type TEXT,
  entity_id INTEGER,
  user_id INTEGER,
  details TEXT,
  created_at TEXT NOT NULL,
  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE SET NULL
)"},
}};

// Tables up to and including time_slots belong to the first upgrade step.
constexpr size_t kCatalogueTableCount = 10;

// In creation order; each table's indexes stand together, in table order.
constexpr std::array<IndexDef, kIndexCount> kIndexes = {{
    {"idx_customers_mobile", "customers", "mobile"},
    {"idx_customers_name", "customers", "name"},
    {"idx_customers_code", "customers", "customer_code"},
    {"idx_customers_active", "customers", "is_active"},
    {"idx_cust_tx_customer", "customer_account_transactions", "customer_id"},
    {"idx_cust_tx_date", "customer_account_transactions", "transaction_date"},
    {"idx_items_category", "items", "category_id"},
    {"idx_items_name", "items", "name"},
    {"idx_items_active", "items", "is_active"},
    {"idx_prices_item", "item_service_prices", "item_id"},
    {"idx_prices_service", "item_service_prices", "service_id"},
    {"idx_orders_number", "orders", "order_number"},
    {"idx_orders_customer", "orders", "customer_id"},
    {"idx_orders_date", "orders", "order_date"},
    {"idx_orders_status", "orders", "status"},
    {"idx_orders_pay_status", "orders", "payment_status"},
    {"idx_orders_expected_delivery", "orders", "expected_delivery_date"},
    // Holds every column that the balance owed per customer and the customer
    // activity report read, for the orders that count (not cancelled), so
    // neither question reads the table.
    {"idx_orders_outstanding", "orders",
     "customer_id, grand_total, amount_paid, status, order_date", "status != 'CANCELLED'"},
    {"idx_order_items_order", "order_items", "order_id"},
    {"idx_status_history_order", "order_status_history", "order_id"},
    {"idx_payments_order", "payments", "order_id"},
    {"idx_payments_customer", "payments", "customer_id"},
    {"idx_payments_date", "payments", "payment_date"},
    {"idx_payments_void", "payments", "is_void"},
    {"idx_pickup_del_order", "pickup_delivery", "order_id"},
    {"idx_pickup_del_date", "pickup_delivery", "scheduled_date"},
    {"idx_pickup_del_assigned", "pickup_delivery", "assigned_to"},
    {"idx_expenses_date", "expenses", "expense_date"},
    {"idx_expenses_category", "expenses", "category_id"},
    {"idx_expenses_void", "expenses", "is_void"},
    {"idx_audit_entity", "audit_logs", "entity_type, entity_id"},
}};

// Chooses between plain CREATE, where an object of the same name is an error, and IF NOT EXISTS,
// where it is left alone. SQLite compares only the name in the second case, so a table or index of
// an older shape counts as present and is not changed.
enum class Existing { kFail, kKeep };

// Wraps a body in its CREATE statement: for settings with kKeep the text starts "CREATE TABLE IF
// NOT EXISTS settings (" and ends with ")". `with_capture_columns` matters for pickup_delivery
// alone; the other tables have one shape and ignore it.
std::string table_sql(const TableDef& table, Existing existing, bool with_capture_columns) {
  std::string sql = existing == Existing::kKeep ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ";
  sql.append(table.name).append(" (");
  // The entry in kTables has an empty body and serves only to give the table its name and its
  // place in the order. Without this branch the statement would have empty parentheses, which
  // SQLite rejects.
  if (table.name == "pickup_delivery") {
    sql.append(kPickupDeliveryColumns);
    // The capture columns go in before the tail because the tail ends in foreign keys, and no
    // column may follow those.
    if (with_capture_columns) sql.append(kPickupDeliveryCapture);
    sql.append(kPickupDeliveryTail);
  } else {
    sql.append(table.body);
  }
  sql.append(")");
  return sql;
}

// `columns` may list several names, and their order is the order of the index key. For
// idx_audit_entity the result is "CREATE INDEX idx_audit_entity ON audit_logs(entity_type,
// entity_id)", which serves a search by entity_type alone but not one by entity_id alone.
std::string index_sql(const IndexDef& index, Existing existing) {
  std::string sql = existing == Existing::kKeep ? "CREATE INDEX IF NOT EXISTS " : "CREATE INDEX ";
  sql.append(index.name)
      .append(" ON ")
      .append(index.table)
      .append("(")
      .append(index.columns)
      .append(")");
  // SQLite uses a partial index only for a query whose own condition implies this one, so a query
  // that should read idx_orders_outstanding has to repeat status != 'CANCELLED'. An order whose
  // status is NULL does not meet the condition and is not in the index.
  if (!index.where.empty()) sql.append(" WHERE ").append(index.where);
  return sql;
}

// Passes a failure of execute_sql on unchanged and reduces success to a plain Status, so the loops
// below can stop at the first failing statement.
Status run(Connection& conn, const std::string& sql) {
  QS_TRY(execute_sql(conn, sql));
  return Status::Ok();
}

// Works on the half-open range from `first` to `end` of kTables: 0 to 10 covers the catalogue
// tables, 10 to 19 the rest. The bounds are not checked, so `end` must not exceed the size of the
// array.
Status create_missing_tables(Connection& conn, size_t first, size_t end) {
  for (size_t i = first; i < end; ++i) {
    // The `false` leaves the capture columns out even for a table made just now, so that
    // add_pickup_delivery_columns can append them to it in the same way as to an older one.
    QS_TRY(run(conn, table_sql(kTables[i], Existing::kKeep, false)));
  }
  return Status::Ok();
}

}  // namespace

// Compares the whole name with regard to case, although SQLite itself does not: "orders" is found,
// "Orders" is not. Tables that SQLite keeps for itself, such as sqlite_sequence for the
// AUTOINCREMENT columns, give false.
bool is_shop_table(std::string_view name) {
  return std::any_of(kTables.begin(), kTables.end(),
                     [name](const TableDef& table) { return table.name == name; });
}

// Meant for an empty file. The result has pickup_delivery complete from the start, so neither of
// the add functions has anything left to do afterwards.
Status create_schema(Connection& conn) {
  for (const TableDef& table : kTables) {
    QS_TRY(run(conn, table_sql(table, Existing::kFail, true)));
    // Goes through the full index list once per table and picks the matching entries; for
    // customers that is four, for orders seven. An index can be made only once its table exists,
    // which is why this loop follows the CREATE TABLE.
    for (const IndexDef& index : kIndexes) {
      if (index.table == table.name) QS_TRY(run(conn, index_sql(index, Existing::kFail)));
    }
  }
  return Status::Ok();
}

// Takes the first kCatalogueTableCount entries, indexes 0 to 9, so the split depends on the order
// of kTables. A table inserted before orders moves the border, and the constant has to grow with
// it.
Status create_missing_catalogue_tables(Connection& conn) {
  return create_missing_tables(conn, 0, kCatalogueTableCount);
}

// Takes entries 10 to 18. An orders table created here already has surcharge_type, since its body
// is not split into pieces as that of pickup_delivery is; add_order_columns then finds the column
// present.
Status create_missing_order_tables(Connection& conn) {
  return create_missing_tables(conn, kCatalogueTableCount, kTables.size());
}

// Needs all the tables in place. Because an index is recognised by its name alone, a changed
// definition in kIndexes reaches an older file only if the old index is dropped before this runs.
Status create_missing_indexes(Connection& conn) {
  for (const IndexDef& index : kIndexes) QS_TRY(run(conn, index_sql(index, Existing::kKeep)));
  return Status::Ok();
}

// Call it after create_missing_order_tables. The two statements are independent, so a file that
// has only one of the columns still gets the other, and rows already stored read NULL in a new
// column.
void add_pickup_delivery_columns(Connection& conn) {
  // On every start after the first the columns exist and SQLite refuses.
  (void)execute_sql(conn, "ALTER TABLE pickup_delivery ADD COLUMN signature_path TEXT;");
  (void)execute_sql(conn, "ALTER TABLE pickup_delivery ADD COLUMN coordinates TEXT;");
}

// The orders body in kTables lists surcharge_type as its last column, so appending it here gives
// an upgraded file the same column order as a new one. A column added to both places should keep
// to that.
void add_order_columns(Connection& conn) {
  // On every start after the first the column exists and SQLite refuses.
  (void)execute_sql(conn, "ALTER TABLE orders ADD COLUMN surcharge_type TEXT;");
}

}  // namespace qs::db
