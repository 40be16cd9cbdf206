// The checker of bench/lan_race.cpp: after the race, with the server
// stopped, it reads the database and holds it against what every terminal
// was told.
//
//   - Each write a terminal was told was done is in the database exactly
//     once, as it was asked for: the order with its number and first
//     payment, the payment, the void, the status move or cancellation, the
//     item edit (counted by its audit row), the backup's file.
//   - A write that was refused left nothing. One that got no answer may or
//     may not be there; the checker counts which.
//   - Nothing is there that no call of that terminal's account asked for.
//   - Every order of the run: what it has been paid is the sum of its valid
//     payments, its payment status follows from that and its total, its
//     subtotal is the sum of its lines, and its payments name its customer.
//   - Order numbers are unique; the figures the database maintains equal a
//     full recount; each customer's balance is its opening balance and
//     what its orders that are not cancelled still owe; SQLite finds the file
//     sound.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/maintained_figures.h"
#include "orders/balances.h"
#include "orders/payment_ledger.h"
#include "race_record.h"

namespace qs::bench {

// One account's calls: a racing terminal's, or the set-up's.
struct AccountCalls {
  std::string name;  // for the report
  // Matched against created_by, recorded_by, voided_by, changed_by and the audit log's user_id.
  // Each entry needs its own id: two entries sharing one would report each other's rows as unasked
  // for.
  int64_t user_id = 0;
  // Their order does not matter, since they are matched to rows by marker or by count.
  std::vector<CallRecord> records;
};

// What was there before the race.
struct BeforeRace {
  // Rows with a greater id count as the run's own, so both ids must be read before the first
  // racing call.
  int64_t last_order_id = 0;
  int64_t last_payment_id = 0;
  // Bare file names without the folder, because they are compared with the names found in it.
  std::set<std::string> backup_files;
};

// An empty faults list means that every check held. Entries in unanswered are not faults by
// themselves.
struct RaceFindings {
  std::vector<std::string> faults;
  // Writes without an answer, by the client's error text: how many were
  // done and how many were not (item edits and backups are not told apart).
  std::map<std::string, std::pair<int64_t, int64_t>> unanswered;
  // Both counts cover the rows added after BeforeRace was taken, whichever account wrote them.
  int64_t orders_checked = 0;
  int64_t payments_checked = 0;
};

namespace race_check_detail {

using Row = std::vector<std::string>;

// Every row of `sql` as texts (NULL as ""); a failure is a fault and no rows.
template <typename... Args>
std::vector<Row> rows(const db::Connection& conn, RaceFindings& f, const std::string& sql,
                      const Args&... args) {
  std::vector<Row> out;
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt.ok()) {
    f.faults.push_back("cannot read: " + stmt.error().text + " (" + sql + ")");
    return out;
  }
  if (Status s = stmt->bind_all(args...); !s.ok()) {
    f.faults.push_back("cannot read: " + s.error().text);
    return out;
  }
  // Steps until there are no more rows. A step that fails midway adds a fault and returns the rows
  // gathered so far.
  for (;;) {
    auto more = stmt->step();
    if (!more.ok()) {
      f.faults.push_back("cannot read: " + more.error().text + " (" + sql + ")");
      return out;
    }
    if (!*more) return out;
    Row row;
    for (int i = 0; i < stmt->column_count(); ++i) {
      // SQLite converts numbers to text here, so a count of 3 arrives as "3". The pointer lasts
      // only until the next step, so the text is copied into the row at once.
      const unsigned char* text = sqlite3_column_text(stmt->handle(), i);
      row.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
    }
    out.push_back(std::move(row));
  }
}

// The empty text that stands for NULL counts as 0. Other text must start with a number, or stoll
// throws.
inline int64_t num(const std::string& s) { return s.empty() ? 0 : std::stoll(s); }

// Holds how many rows a call left against what its answer allows; returns
// that count.
inline std::size_t expect_rows(RaceFindings& f, const AccountCalls& a, const CallRecord& r,
                               std::size_t found, const std::string& what) {
  // An acknowledged write must be there exactly once: 0 means it was lost, 2 that it was done
  // twice.
  if (r.ok() && found != 1) {
    f.faults.push_back(a.name + ": " + r.cmd + " " + r.marker + " was acknowledged but " + what +
                       " is there " + std::to_string(found) + " times");
  } else if (r.answered() && !r.ok() && found != 0) {
    f.faults.push_back(a.name + ": " + r.cmd + " " + r.marker + " was refused (" + r.text +
                       ") but " + what + " is there " + std::to_string(found) + " times");
  } else if (!r.answered()) {
    // Without an answer both 0 and 1 rows are right, and only a repeat is a fault. The outcome is
    // tallied under the client's error text, first for done and second for not done.
    if (found > 1) {
      f.faults.push_back(a.name + ": " + r.cmd + " " + r.marker + " got no answer and " + what +
                         " is there " + std::to_string(found) + " times");
    }
    auto& counts = f.unanswered[r.text];
    (found == 0 ? counts.second : counts.first) += 1;
  }
  return found;
}

// Rows by their marker column.
inline std::map<std::string, std::vector<Row>> by_marker(const std::vector<Row>& rows,
                                                         std::size_t column) {
  // Rows that share a marker stay together in one list, so a write done twice shows up as a list
  // of two.
  std::map<std::string, std::vector<Row>> out;
  for (const Row& row : rows) out[row[column]].push_back(row);
  return out;
}

// Works in two directions. Each call is first looked up among the account's rows by its marker,
// then each marker found in the rows is looked up among the calls. The first finds lost, repeated
// or altered writes, the second finds rows that nobody asked for. Item edits carry no marker here
// and are compared by number per order.
inline void check_orders(const db::Connection& conn, const AccountCalls& a, RaceFindings& f) {
  // The marker of an order is its notes, column 2 of the row; columns 0 and 1 are the id and
  // number that the answer must match.
  const auto orders =
      by_marker(rows(conn, f,
                     "SELECT id, order_number, COALESCE(order_notes, ''), status, "
                     "COALESCE(cancelled_reason, ''), COALESCE(cancelled_by, 0) FROM orders "
                     "WHERE created_by = ?",
                     a.user_id),
                2);
  // A payment carries its marker as its reference number. The first payment of an order uses the
  // marker of that order.
  const auto payments = by_marker(rows(conn, f,
                                       "SELECT id, order_id, amount, "
                                       "COALESCE(reference_number, '') FROM payments "
                                       "WHERE recorded_by = ?",
                                       a.user_id),
                                  3);
  // Selected by who voided the payment, not by who recorded it, so voiding another terminal's
  // payment is held against the account that did the voiding.
  const auto voids = by_marker(
      rows(conn, f,
           "SELECT id, COALESCE(void_reason, ''), is_void FROM payments WHERE voided_by = ?",
           a.user_id),
      1);
  // Only real moves have a previous status. The row written when an order is created has none and
  // would otherwise look like a move that no call asked for.
  const auto moves =
      by_marker(rows(conn, f,
                     "SELECT order_id, new_status, COALESCE(notes, '') FROM order_status_history "
                     "WHERE changed_by = ? AND previous_status IS NOT NULL",
                     a.user_id),
                2);
  // These are the creation rows left out above. They are only counted, and compared with the
  // number of orders at the end.
  const int64_t first_moves =
      static_cast<int64_t>(rows(conn, f,
                                "SELECT id FROM order_status_history WHERE changed_by = ? AND "
                                "previous_status IS NULL",
                                a.user_id)
                               .size());
  // Item edits found, by order id, counted from the audit log.
  std::map<int64_t, int64_t> edits_found;
  for (const Row& row : rows(conn, f,
                             "SELECT entity_id, COUNT(*) FROM audit_logs WHERE action = "
                             "'ORDER_UPDATED' AND user_id = ? GROUP BY entity_id",
                             a.user_id)) {
    edits_found[num(row[0])] = num(row[1]);
  }

  // Looks up without adding the key, so a call that left no row does not put an empty entry into
  // the maps that are walked later.
  auto found = [](const std::map<std::string, std::vector<Row>>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? std::vector<Row>{} : it->second;
  };
  std::set<std::string> order_markers, payment_markers, void_markers, move_markers;
  std::map<int64_t, std::pair<int64_t, int64_t>> edits_told;  // order: acknowledged, unanswered
  int64_t orders_made = 0;
  for (const CallRecord& r : a.records) {
    if (r.cmd == "create_order") {
      order_markers.insert(r.marker);
      const auto rows_of = found(orders, r.marker);
      const std::size_t n = expect_rows(f, a, r, rows_of.size(), "the order");
      // Counts the rows found, not the answers, so an order that was saved although its answer was
      // lost is included and its first status row is expected too.
      orders_made += static_cast<int64_t>(n);
      // The answer gave both the id and the order number (in detail), and the saved row must agree
      // with both.
      if (r.ok() && n == 1 && (num(rows_of[0][0]) != r.order_id || rows_of[0][1] != r.detail)) {
        f.faults.push_back(a.name + ": order " + r.marker + " was answered as " +
                           std::to_string(r.order_id) + " " + r.detail + " but is " +
                           rows_of[0][0] + " " + rows_of[0][1]);
      }
      // The order and its first payment must be there equally often: an order found once with no
      // payment was only half written. When no amount was paid the marker is not noted as a
      // payment's, so a payment carrying it is reported below as unasked for.
      if (r.amount > 0) {
        payment_markers.insert(r.marker);
        const auto paid = found(payments, r.marker);
        if (paid.size() != n) {
          f.faults.push_back(a.name + ": order " + r.marker + " is there " + std::to_string(n) +
                             " times and its first payment " + std::to_string(paid.size()) +
                             " times");
        } else if (n == 1 && (paid[0][1] != rows_of[0][0] || num(paid[0][2]) != r.amount)) {
          f.faults.push_back(a.name + ": the first payment of " + r.marker +
                             " is on another order or of another amount");
        }
      }
    } else if (r.cmd == "record_payment") {
      payment_markers.insert(r.marker);
      const auto paid = found(payments, r.marker);
      // The count is also 1 for a call without an answer whose write was done, so its order and
      // amount are checked as well.
      if (expect_rows(f, a, r, paid.size(), "the payment") == 1 &&
          (num(paid[0][1]) != r.order_id || num(paid[0][2]) != r.amount)) {
        f.faults.push_back(a.name + ": payment " + r.marker + " is on order " + paid[0][1] +
                           " of " + paid[0][2] + ", not on " + std::to_string(r.order_id) + " of " +
                           std::to_string(r.amount));
      }
    } else if (r.cmd == "void_payment") {
      void_markers.insert(r.marker);
      const auto voided = found(voids, r.marker);
      // Column 0 is the payment's id and column 2 its is_void flag, which must still be set after
      // the race.
      if (expect_rows(f, a, r, voided.size(), "the void") == 1 &&
          (num(voided[0][0]) != r.payment_id || voided[0][2] != "1")) {
        f.faults.push_back(a.name + ": void " + r.marker + " is on payment " + voided[0][0] +
                           ", not on " + std::to_string(r.payment_id));
      }
    } else if (r.cmd == "update_order_status" || r.cmd == "cancel_order") {
      const bool cancel = r.cmd == "cancel_order";
      // The status history puts a prefix before a cancellation's reason: marker "m7" is looked up
      // as "Cancelled: m7". The order itself keeps the bare marker, as compared further down.
      const std::string note = cancel ? "Cancelled: " + r.marker : r.marker;
      move_markers.insert(note);
      const auto moved = found(moves, note);
      const std::string to = cancel ? "CANCELLED" : r.detail;
      if (expect_rows(f, a, r, moved.size(), "the status change") == 1 &&
          (num(moved[0][0]) != r.order_id || moved[0][1] != to)) {
        f.faults.push_back(a.name + ": status change " + r.marker + " is on order " + moved[0][0] +
                           " to " + moved[0][1]);
      }
      // Reads the order as it stands after the race, so an acknowledged cancellation that was
      // later overwritten is a fault, even when its history row is there.
      if (cancel && r.ok()) {
        const auto now = rows(conn, f,
                              "SELECT status, COALESCE(cancelled_reason, ''), "
                              "COALESCE(cancelled_by, 0) FROM orders WHERE id = ?",
                              r.order_id);
        if (now.size() != 1 || now[0][0] != "CANCELLED" || now[0][1] != r.marker ||
            num(now[0][2]) != a.user_id) {
          f.faults.push_back(a.name + ": cancellation " + r.marker + " of order " +
                             std::to_string(r.order_id) + " is not the order's");
        }
      }
    } else if (r.cmd == "update_order_items") {
      // Refused edits add to neither number. An order with refused edits only stays at 0 and 0, so
      // an audit row for it is a fault below.
      auto& told = edits_told[r.order_id];
      if (r.ok()) told.first += 1;
      if (!r.answered()) told.second += 1;
    }
  }
  // Rows that no call of this account asked for.
  auto unasked = [&](const std::map<std::string, std::vector<Row>>& m,
                     const std::set<std::string>& asked, const char* what) {
    // The asked sets hold the markers of refused and unanswered calls too, so this reports only
    // markers that no call carried. Rows without a marker are grouped under the empty text.
    for (const auto& [marker, list] : m) {
      if (!asked.contains(marker)) {
        f.faults.push_back(a.name + ": " + std::to_string(list.size()) + " " + what +
                           " that no call asked for (\"" + marker + "\")");
      }
    }
  };
  unasked(orders, order_markers, "order(s)");
  unasked(payments, payment_markers, "payment(s)");
  unasked(voids, void_markers, "void(s)");
  unasked(moves, move_markers, "status change(s)");
  // Each order found must have one creation row by the same account: 3 orders with 2 such rows is
  // a fault.
  if (first_moves != orders_made) {
    f.faults.push_back(a.name + ": " + std::to_string(orders_made) + " orders but " +
                       std::to_string(first_moves) + " first status rows");
  }
  for (const auto& [order, count] : edits_found) {
    // An order that no call edited gets 0 and 0 here, so the edits found for it exceed what is
    // allowed.
    const auto told = edits_told[order];
    // With 3 edits acknowledged and 1 unanswered, 3 or 4 audit rows are right; 2 means a lost
    // edit, 5 one too many.
    if (count < told.first || count > told.first + told.second) {
      f.faults.push_back(a.name + ": order " + std::to_string(order) + " has " +
                         std::to_string(count) + " item edits of this account, " +
                         std::to_string(told.first) + " acknowledged");
    }
  }
  // The grouped query returns no row for an order without audit rows, so the loop above cannot
  // notice that all its edits are gone.
  for (const auto& [order, told] : edits_told) {
    if (told.first > 0 && !edits_found.contains(order)) {
      f.faults.push_back(a.name + ": " + std::to_string(told.first) +
                         " acknowledged item edits of order " + std::to_string(order) +
                         " left no trace");
    }
  }
}

// Checks the files of all accounts together, because a file name is not tied here to the account
// that asked for it. Acknowledged backups are looked up by name; unanswered ones only widen the
// number allowed.
inline void check_backups(const std::string& backups_folder, const BeforeRace& before,
                          const std::vector<AccountCalls>& accounts, RaceFindings& f) {
  std::set<std::string> now;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty walk instead of an
  // exception. Any acknowledged backup is then reported as not there.
  for (const auto& entry : std::filesystem::directory_iterator(backups_folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("backup_") && name.ends_with(".zip") &&
        !before.backup_files.contains(name)) {
      now.insert(name);
    }
  }
  std::size_t told = 0;
  std::size_t unanswered = 0;
  for (const AccountCalls& a : accounts) {
    for (const CallRecord& r : a.records) {
      if (r.cmd != "backup_now") continue;
      if (!r.answered()) ++unanswered;
      if (!r.ok()) continue;
      ++told;
      // For an acknowledged backup the answer's text is the file name. On failure file_size sets
      // ec and returns the largest value, not 0, so both ec and the size have to be tested.
      const auto size =
          std::filesystem::file_size(std::filesystem::path(backups_folder) / r.text, ec);
      if (!now.contains(r.text) || ec || size == 0) {
        f.faults.push_back(a.name + ": backup " + r.text + " was acknowledged but is not there");
      }
    }
  }
  // With 2 acknowledged and 1 unanswered, 2 or 3 new files are right. This also catches two
  // acknowledgements that name the same file, since the set holds that name once.
  if (now.size() < told || now.size() > told + unanswered) {
    f.faults.push_back(std::to_string(now.size()) + " new backups for " + std::to_string(told) +
                       " acknowledged");
  }
}

// Goes by id and not by account, so it covers all orders and payments added since BeforeRace was
// taken, and checks each row against the rows that belong to it.
inline void check_orders_of_run(const db::Connection& conn, const BeforeRace& before,
                                RaceFindings& f) {
  // Columns 1 to 4 are what the order itself stores, and 5 to 7 are worked out afresh from its
  // payments and lines. A payment or order without a customer is not counted in column 7, because
  // comparing with NULL is never true in SQL.
  const auto orders = rows(conn, f,
                           "SELECT o.id, o.grand_total, COALESCE(o.amount_paid, 0), "
                           "o.payment_status, o.subtotal, "
                           "(SELECT COALESCE(SUM(amount), 0) FROM payments p "
                           " WHERE p.order_id = o.id AND p.is_void = 0), "
                           "(SELECT COALESCE(SUM(line_total), 0) FROM order_items i "
                           " WHERE i.order_id = o.id), "
                           "(SELECT COUNT(*) FROM payments p WHERE p.order_id = o.id AND "
                           " p.customer_id != o.customer_id) "
                           "FROM orders o WHERE o.id > ?",
                           before.last_order_id);
  f.orders_checked = static_cast<int64_t>(orders.size());
  for (const Row& o : orders) {
    const int64_t total = num(o[1]);
    const int64_t paid = num(o[2]);
    const std::string id = "order " + o[0];
    if (paid != num(o[5])) {
      f.faults.push_back(id + ": amount_paid " + o[2] + " but its valid payments sum to " + o[5]);
    }
    // The row does not tell whether a payment or an item edit set the status last, so the result
    // of either rule is accepted.
    if (o[3] != orders::payment_status_of(paid, total) &&
        o[3] != orders::payment_status_after_item_edit(paid, total)) {
      f.faults.push_back(id + ": payment status " + o[3] + " with " + o[2] + " paid of " + o[1]);
    }
    if (o[4] != o[6]) {
      f.faults.push_back(id + ": subtotal " + o[4] + " but its lines sum to " + o[6]);
    }
    if (o[7] != "0") f.faults.push_back(id + ": " + o[7] + " payments name another customer");
  }
  // Every void of the run has its one audit row, and no other payment has one.
  const auto payments = rows(conn, f,
                             "SELECT p.id, p.is_void, "
                             "(SELECT COUNT(*) FROM audit_logs a WHERE a.entity_type = "
                             " 'payment' AND a.entity_id = p.id AND a.action = "
                             " 'PAYMENT_VOIDED') "
                             "FROM payments p WHERE p.id > ?",
                             before.last_payment_id);
  f.payments_checked = static_cast<int64_t>(payments.size());
  for (const Row& p : payments) {
    // The flag is compared directly with the number of audit rows: 1 needs exactly one and 0 needs
    // none, so a void logged twice shows as 1 against 2.
    if (p[1] != p[2]) {
      f.faults.push_back("payment " + p[0] + ": is_void " + p[1] + " with " + p[2] +
                         " void audit rows");
    }
  }
}

// Looks at the whole database, including what was there before the race, since a racing write can
// also upset older figures.
inline void check_books(db::Connection& conn, RaceFindings& f) {
  for (const Row& r : rows(conn, f,
                           "SELECT order_number, COUNT(*) FROM orders GROUP BY order_number "
                           "HAVING COUNT(*) > 1")) {
    f.faults.push_back("order number " + r[0] + " is on " + r[1] + " orders");
  }
  auto differing = db::figures_differing_from_recount(conn);
  if (!differing.ok()) {
    f.faults.push_back("cannot recount the maintained figures: " + differing.error().text);
  } else {
    for (const std::string& table : *differing) {
      f.faults.push_back("maintained figures of " + table + " differ from a full recount");
    }
  }
  // Each customer's balance as the outstanding list shows it, beside one
  // summed from the orders themselves.
  std::map<int64_t, std::pair<int64_t, int64_t>> summed;
  // Each side is summed per customer before the join. Joined directly, 2 transactions and 3 orders
  // would give 6 rows and count each amount several times. Customers with neither still come out,
  // with 0 and 0.
  for (const Row& r :
       rows(conn, f,
            "SELECT c.id, COALESCE(t.amount, 0), COALESCE(o.owed, 0) FROM customers c "
            "LEFT JOIN (SELECT customer_id, SUM(amount) AS amount FROM "
            "customer_account_transactions GROUP BY customer_id) t ON t.customer_id = c.id "
            "LEFT JOIN (SELECT customer_id, SUM(grand_total - COALESCE(amount_paid, 0)) AS owed "
            "FROM orders WHERE status != 'CANCELLED' GROUP BY customer_id) o "
            "ON o.customer_id = c.id")) {
    // Keeps a customer when either part is above 0: an opening balance of -500 with 300 owed
    // stays, 0 and 0 does not. The listing must choose its customers in the same way, or the
    // comparison below reports them.
    if (num(r[1]) > 0 || num(r[2]) > 0) summed[num(r[0])] = {num(r[1]), num(r[2])};
  }
  std::map<int64_t, std::pair<int64_t, int64_t>> shown;
  const Status listed =
      orders::for_each_outstanding(conn, [&](const orders::OutstandingCustomer& c) {
        shown[c.customer_id] = {c.opening_balance_cents, c.order_outstanding_cents};
        return Status::Ok();
      });
  if (!listed.ok()) {
    f.faults.push_back("cannot list the balances: " + listed.error().text);
  } else {
    for (const auto& [id, owed] : summed) {
      // A customer missing from the listing is added here as 0 and 0, which always differs from a
      // summed entry because one of its parts is above 0.
      if (shown[id] != owed) {
        f.faults.push_back("customer " + std::to_string(id) + ": balance shown " +
                           std::to_string(shown[id].first) + " + " +
                           std::to_string(shown[id].second) + ", summed " +
                           std::to_string(owed.first) + " + " + std::to_string(owed.second));
      }
    }
    // After the loop above, shown holds each summed customer, so the sizes differ only when the
    // listing has customers that the sums do not.
    if (shown.size() != summed.size()) {
      f.faults.push_back(std::to_string(shown.size()) + " customers listed as owing, " +
                         std::to_string(summed.size()) + " by the orders");
    }
  }
  // SQLite answers a sound file with the single row "ok", and otherwise with its findings, of
  // which the first is reported.
  const auto sound = rows(conn, f, "PRAGMA integrity_check");
  if (sound.size() != 1 || sound[0][0] != "ok") {
    f.faults.push_back("integrity check: " + (sound.empty() ? "no answer" : sound[0][0]));
  }
  // Gives one row for each broken reference, with the name of the referring table in its first
  // column.
  const auto dangling = rows(conn, f, "PRAGMA foreign_key_check");
  if (!dangling.empty()) {
    f.faults.push_back(std::to_string(dangling.size()) + " rows point at missing rows (first in " +
                       dangling[0][0] + ")");
  }
}

}  // namespace race_check_detail

// Checks the database at `db_path`, which no one writes meanwhile.
inline RaceFindings check_race(const std::string& db_path, const std::string& backups_folder,
                               const BeforeRace& before,
                               const std::vector<AccountCalls>& accounts) {
  namespace d = race_check_detail;
  RaceFindings f;
  // Read-only: the checker must not change what it judges.
  std::string uri = "file:";
  // In a file URI, '?' starts the parameters, '#' the fragment and '%' an escape, so these are
  // written as hex in the path: "a#b" becomes "a%23b". Left as they are, they would cut the path
  // short or change it.
  for (char c : db_path) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      uri += c;
    }
  }
  auto conn = db::Connection::open(uri + "?mode=ro");
  // Nothing can be judged without the database, so this is the only fault returned and both counts
  // stay 0.
  if (!conn.ok()) {
    f.faults.push_back("cannot open the database: " + conn.error().text);
    return f;
  }
  // Each account is checked on its own first, then the run, the books and the backup files as a
  // whole. The checks only add to the findings, so a fault in one does not stop the next.
  for (const AccountCalls& a : accounts) d::check_orders(*conn, a, f);
  d::check_orders_of_run(*conn, before, f);
  d::check_books(*conn, f);
  d::check_backups(backups_folder, before, accounts, f);
  return f;
}

}  // namespace qs::bench
