/*
 * Computes a digest of a query's rows inside SQLite: each row is encoded to bytes and hashed with
 * SipHash, and the hashes are summed beside a row count. on() makes the key and registers two
 * aggregates that share it, of() and of_rows() wrap the caller's query in a SELECT over one of
 * them, and the destructor unregisters both. The key sits on the heap because SQLite keeps a raw
 * pointer to it, which must stay valid when the RowSetDigest is moved.
 */
#include "db/row_set_digest.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/random_source.h"
#include "db/query_value.h"

namespace qs::db {

struct RowSetDigest::Key {
  EVP_MAC* mac = nullptr;
  EVP_MAC_CTX* ctx = nullptr;
  ~Key() {
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
  }
};

namespace {

// Rows of one b are told apart by their hashes; a b with more rows than
// this (no trigram table has one) stops being deduplicated.
constexpr int kRunRows = 64;

// The aggregate's state: zeroed by SQLite before the first row.
struct Sum {
  uint64_t rows;
  // Wraps modulo 2^64. Addition makes the order of the rows irrelevant, and a repeated row does
  // not cancel itself out as it would under XOR.
  uint64_t total;
  int64_t run_b;
  int run_size;  // 0: no run (the last b was not an integer)
  std::array<uint64_t, kRunRows> run;
};

// A value's type, then its bytes (a text or blob's after their length), so
// that no two rows are encoded alike.
void append_value(std::string& out, sqlite3_value* value) {
  // The type byte keeps integer 1 apart from real 1.0, and is all that a NULL adds. The text 'ab'
  // takes seven bytes: the type, a four-byte length of 2, then the two letters.
  const int type = sqlite3_value_type(value);
  out.push_back(static_cast<char>(type));
  if (type == SQLITE_INTEGER) {
    const int64_t v = sqlite3_value_int64(value);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  } else if (type == SQLITE_FLOAT) {
    const double v = sqlite3_value_double(value);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  } else if (type != SQLITE_NULL) {
    const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                            : sqlite3_value_blob(value);
    // Asked for after the text or blob pointer, because fetching the text may convert it and
    // change its size.
    const uint32_t size = static_cast<uint32_t>(sqlite3_value_bytes(value));
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    if (size > 0) out.append(static_cast<const char*>(bytes), size);
  }
}

bool keyed_hash(RowSetDigest::Key& key, const std::string& row, uint64_t& out) {
  std::array<unsigned char, 8> mac{};
  size_t size = 0;
  // A null key restarts the context with the key set in on(), so the rows share one context and
  // must be hashed one at a time.
  if (EVP_MAC_init(key.ctx, nullptr, 0, nullptr) != 1 ||
      EVP_MAC_update(key.ctx, reinterpret_cast<const unsigned char*>(row.data()), row.size()) !=
          1 ||
      EVP_MAC_final(key.ctx, mac.data(), &size, mac.size()) != 1 || size != mac.size()) {
    return false;
  }
  std::memcpy(&out, mac.data(), sizeof out);
  return true;
}

void step(sqlite3_context* context, int, sqlite3_value** values) {
  auto* sum = static_cast<Sum*>(sqlite3_aggregate_context(context, sizeof(Sum)));
  if (sum == nullptr) return sqlite3_result_error_nomem(context);
  thread_local std::string row;
  row.clear();
  append_value(row, values[0]);
  append_value(row, values[1]);
  uint64_t hash = 0;
  if (!keyed_hash(*static_cast<RowSetDigest::Key*>(sqlite3_user_data(context)), row, hash)) {
    return sqlite3_result_error(context, "Failed to compute the row digest", -1);
  }
  // With b = 5 throughout, a = 1, 2, 1 counts two rows; the pairs (1,5), (1,6), (1,5) count three,
  // since the change of b forgets the earlier hashes.
  if (sqlite3_value_type(values[1]) == SQLITE_INTEGER) {
    const int64_t b = sqlite3_value_int64(values[1]);
    if (sum->run_size == 0 || sum->run_b != b) {
      sum->run_b = b;
      sum->run_size = 0;
    }
    for (int i = 0; i < sum->run_size; ++i) {
      if (sum->run[i] == hash) return;
    }
    // Once the run is full, later rows are still compared with the 64 hashes kept, but are not
    // remembered themselves.
    if (sum->run_size < kRunRows) sum->run[sum->run_size++] = hash;
  } else {
    sum->run_size = 0;
  }
  ++sum->rows;
  sum->total += hash;
}

// row_digest(...): every row counted, each by the hash of all its values.
void step_rows(sqlite3_context* context, int count, sqlite3_value** values) {
  auto* sum = static_cast<Sum*>(sqlite3_aggregate_context(context, sizeof(Sum)));
  if (sum == nullptr) return sqlite3_result_error_nomem(context);
  thread_local std::string row;
  row.clear();
  for (int i = 0; i < count; ++i) append_value(row, values[i]);
  uint64_t hash = 0;
  if (!keyed_hash(*static_cast<RowSetDigest::Key*>(sqlite3_user_data(context)), row, hash)) {
    return sqlite3_result_error(context, "Failed to compute the row digest", -1);
  }
  ++sum->rows;
  sum->total += hash;
}

void final(sqlite3_context* context) {
  // A size of 0 allocates nothing, so the pointer is null when no row was stepped and an empty set
  // answers "0:0".
  const auto* sum = static_cast<Sum*>(sqlite3_aggregate_context(context, 0));
  const std::string text =
      sum == nullptr ? "0:0" : std::to_string(sum->rows) + ":" + std::to_string(sum->total);
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

constexpr const char* kName = "row_set_digest";
constexpr const char* kRowsName = "row_digest";

}  // namespace

RowSetDigest::RowSetDigest(const Connection& conn, std::unique_ptr<Key> key)
    : conn_(&conn), key_(std::move(key)) {}

Result<RowSetDigest> RowSetDigest::on(const Connection& conn) {
  auto key = std::make_unique<Key>();
  std::array<unsigned char, 16> secret{};
  // Eight bytes, to fill the uint64_t that keyed_hash copies out; it rejects any other size.
  size_t size = 8;
  OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                         OSSL_PARAM_construct_end()};
  key->mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  if (key->mac != nullptr) key->ctx = EVP_MAC_CTX_new(key->mac);
  // A failed fetch also leaves ctx null, so this one test covers both steps.
  if (key->ctx == nullptr || !fill_random(secret) ||
      EVP_MAC_init(key->ctx, secret.data(), secret.size(), params) != 1) {
    return Error{"Failed to set up the row digest"};
  }
  if (sqlite3_create_function_v2(conn.handle(), kName, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                 key.get(), nullptr, step, final, nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(conn.handle(), kRowsName, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                 key.get(), nullptr, step_rows, final, nullptr) != SQLITE_OK) {
    return conn.last_error();
  }
  return RowSetDigest(conn, std::move(key));
}

RowSetDigest::RowSetDigest(RowSetDigest&& other) noexcept
    : conn_(other.conn_), key_(std::move(other.key_)) {
  // Marks the moved-from object so that its destructor does not unregister the functions the new
  // owner still uses.
  other.conn_ = nullptr;
}

RowSetDigest::~RowSetDigest() {
  if (conn_ != nullptr) {
    // Null callbacks remove a function; the name, argument count and encoding must match its
    // registration. This runs before key_ is destroyed, so SQLite never holds a freed key.
    sqlite3_create_function_v2(conn_->handle(), kName, 2, SQLITE_UTF8, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(conn_->handle(), kRowsName, -1, SQLITE_UTF8, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
  }
}

// Compare only digests from the same object, as another has another key. `rows` is pasted in as
// SQL and gets no bound values, and its repeats merge only when rows of equal b arrive together.
Result<std::string> RowSetDigest::of(const std::string& rows) const {
  return query_text(*conn_, "WITH r(a, b) AS NOT MATERIALIZED (" + rows + ") SELECT " +
                                std::string(kName) + "(a, b) FROM r");
}

Result<std::string> RowSetDigest::of_rows(const std::string& rows, int columns) const {
  std::string names;
  // Three columns give "c0, c1, c2", used both to name the query's columns and as the aggregate's
  // arguments; SQLite rejects a count that differs from the query's.
  for (int i = 0; i < columns; ++i) names += (i == 0 ? "c" : ", c") + std::to_string(i);
  return query_text(*conn_, "WITH r(" + names + ") AS NOT MATERIALIZED (" + rows + ") SELECT " +
                                std::string(kRowsName) + "(" + names + ") FROM r");
}

}  // namespace qs::db
