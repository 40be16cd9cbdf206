#include "db/order_search_index.h"

#include <array>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace qs::db {
namespace {

// The orders table keeps the text (content=), the index keeps no positions
// (detail=none: a search rechecks its matches anyway) and no sizes.
constexpr std::array<std::string_view, 4> kCreate = {{
    "CREATE VIRTUAL TABLE IF NOT EXISTS orders_search USING fts5(order_number, "
    "content='orders', content_rowid='id', tokenize='trigram', detail='none', columnsize=0)",
    "CREATE TRIGGER IF NOT EXISTS orders_search_insert AFTER INSERT ON orders BEGIN INSERT INTO "
    "orders_search(rowid, order_number) VALUES (new.id, new.order_number); END",
    "CREATE TRIGGER IF NOT EXISTS orders_search_delete AFTER DELETE ON orders BEGIN INSERT INTO "
    "orders_search(orders_search, rowid, order_number) VALUES ('delete', old.id, "
    "old.order_number); END",
    "CREATE TRIGGER IF NOT EXISTS orders_search_update AFTER UPDATE OF id, order_number ON orders "
    "BEGIN INSERT INTO orders_search(orders_search, rowid, order_number) VALUES ('delete', "
    "old.id, old.order_number); INSERT INTO orders_search(rowid, order_number) VALUES (new.id, "
    "new.order_number); END",
}};

// A query names at most this many runs: each one only narrows further, and
// a few already leave almost no order to recheck.
constexpr size_t kMaxRuns = 16;

// The byte length of the well-formed UTF-8 character at the start of
// `text`, or 0 when it does not start with one (a stray or overlong byte, a
// surrogate, a character cut short).
size_t utf8_length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Appends `text` as an FTS5 string: every character stands for itself, a
// quote doubled.
void append_fts5_string(std::string& query, std::string_view text) {
  query += '"';
  for (char c : text) {
    query += c;
    if (c == '"') query += '"';
  }
  query += '"';
}

// A text of one or two characters is narrowed by reading at most this many
// entries of the index's vocabulary and of the order numbers' index (each
// a few microseconds), into a query of at most this many runs; past either
// the walk over every order costs about as much.
constexpr int kMostPrefixReads = 1000;
constexpr size_t kMostRunsHolding = 128;

// The byte length of the character that starts `text` as SQLite reads it
// for LIKE and for the index's tokenizer: a byte below 0xC0 alone, else the
// byte with every continuation byte (10xxxxxx) after it.
size_t sqlite_char_length(std::string_view text) {
  size_t length = 1;
  if (static_cast<unsigned char>(text[0]) < 0xC0) return length;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

size_t sqlite_char_count(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += sqlite_char_length(text.substr(at))) ++count;
  return count;
}

// Finds what the index cannot name for a text of one or two ASCII
// characters: the runs that hold it and the orders whose number has no run.
// Both are read in sorted order, skipping from one distinct prefix to the
// next, so the cost follows how many prefixes there are rather than how
// many orders. Stops (`given_up`) past kMostPrefixReads reads or kMostRunsHolding runs.
class ShortTextNarrowing {
 public:
  ShortTextNarrowing(Statement terms, Statement numbers, std::string text)
      : terms_(std::move(terms)), numbers_(std::move(numbers)), text_(std::move(text)) {}

  bool given_up() const { return given_up_; }
  const std::set<std::string>& runs() const { return runs_; }
  const std::vector<int64_t>& short_numbered() const { return short_numbered_; }

  // Gathers every run of the vocabulary that holds the text, below the
  // first `prefix` characters of a run.
  Status find_runs(const std::string& prefix, size_t characters) {
    if (given_up_) return Status::Ok();
    if (characters == 3) {
      if (prefix.find(text_) == std::string::npos) return Status::Ok();
      runs_.insert(prefix);
      if (runs_.size() > kMostRunsHolding) given_up_ = true;
      return Status::Ok();
    }
    // Where in the run the text may still start, given the prefix: every
    // next character is worth reading when the text is in the prefix
    // already or may start after it; else only the characters it forces.
    bool any_next = prefix.find(text_) != std::string::npos;
    std::set<char> forced;
    for (size_t start = 0; start + text_.size() <= 3; ++start) {
      bool fits = true;
      for (size_t j = 0; j < text_.size() && start + j < characters; ++j) {
        fits = fits && character_at(prefix, start + j) == std::string_view(&text_[j], 1);
      }
      if (!fits) continue;
      if (start > characters) any_next = true;
      if (start <= characters && characters - start < text_.size()) {
        forced.insert(text_[characters - start]);
      }
    }
    if (!any_next) {
      for (char c : forced) {
        const std::string child = prefix + c;
        QS_ASSIGN_OR_RETURN(const std::optional<std::string> run, first_run_from(child));
        if (run && run->starts_with(child)) QS_TRY(find_runs(child, characters + 1));
      }
      return Status::Ok();
    }
    std::string from = prefix;
    for (;;) {
      QS_ASSIGN_OR_RETURN(const std::optional<std::string> run, first_run_from(from));
      if (given_up_ || !run || !run->starts_with(prefix)) return Status::Ok();
      if (run->size() == prefix.size()) {
        // Not a run of three characters: the index is not what it is taken
        // to be.
        given_up_ = true;
        return Status::Ok();
      }
      const std::string child = run->substr(
          0, prefix.size() + sqlite_char_length(std::string_view(*run).substr(prefix.size())));
      QS_TRY(find_runs(child, characters + 1));
      // No run holds the byte 0xFF: the tokenizer writes its characters in
      // UTF-8, so this is past every run that starts with `child`.
      from = child + '\xFF';
    }
  }

  // Gathers every order whose number starting with `prefix` is shorter than
  // three characters. A number's characters end at its first NUL for LIKE
  // and the tokenizer alike, so a NUL among them gives up.
  Status find_short_numbers(const std::string& prefix) {
    const size_t characters = sqlite_char_count(prefix);
    QS_ASSIGN_OR_RETURN(const std::optional<Number> first, first_number_from(prefix));
    if (given_up_ || !first || !first->text.starts_with(prefix)) return Status::Ok();
    if (first->text == prefix) short_numbered_.push_back(first->order_id);
    // Two characters take another byte only as part of their last one.
    if (characters == 2 && static_cast<unsigned char>(last_character(prefix)[0]) < 0xC0) {
      return Status::Ok();
    }
    for (unsigned byte = characters == 2 ? 0x80 : 0x00; byte <= 0xFF;) {
      QS_ASSIGN_OR_RETURN(const std::optional<Number> next,
                          first_number_from(prefix + static_cast<char>(byte)));
      if (given_up_ || !next || !next->text.starts_with(prefix)) return Status::Ok();
      byte = static_cast<unsigned char>(next->text[prefix.size()]);
      if (characters == 2 && byte >= 0xC0) return Status::Ok();
      if (byte == 0x00) {
        given_up_ = true;
        return Status::Ok();
      }
      QS_TRY(find_short_numbers(prefix + static_cast<char>(byte)));
      ++byte;
    }
    return Status::Ok();
  }

 private:
  struct Number {
    int64_t order_id = 0;
    std::string text;
  };

  // The `index`th character of `text`, which holds more.
  static std::string_view character_at(std::string_view text, size_t index) {
    size_t at = 0;
    for (size_t i = 0; i < index; ++i) at += sqlite_char_length(text.substr(at));
    return text.substr(at, sqlite_char_length(text.substr(at)));
  }

  // The last character of `text`, which holds one.
  static std::string_view last_character(std::string_view text) {
    size_t at = 0, last = 0;
    while (at < text.size()) {
      last = at;
      at += sqlite_char_length(text.substr(at));
    }
    return text.substr(last);
  }

  bool counted_seek() {
    if (++seeks_ > kMostPrefixReads) given_up_ = true;
    return !given_up_;
  }

  // The first run of the vocabulary at or after `from`.
  Result<std::optional<std::string>> first_run_from(const std::string& from) {
    if (!counted_seek()) return std::optional<std::string>();
    terms_.reset();
    QS_TRY(terms_.bind(1, from));
    QS_ASSIGN_OR_RETURN(const bool found, terms_.step());
    if (!found) return std::optional<std::string>();
    return terms_.get_optional_text(0);
  }

  // The first order number at or after `from`; giving up at one that is
  // not text (a blob sorts after every text), which the index reads
  // otherwise than LIKE does.
  Result<std::optional<Number>> first_number_from(const std::string& from) {
    if (!counted_seek()) return std::optional<Number>();
    numbers_.reset();
    QS_TRY(numbers_.bind(1, from));
    QS_ASSIGN_OR_RETURN(const bool found, numbers_.step());
    if (!found) return std::optional<Number>();
    QS_ASSIGN_OR_RETURN(const bool text, numbers_.get_bool(2));
    if (!text) {
      given_up_ = true;
      return std::optional<Number>();
    }
    Number number;
    QS_ASSIGN_OR_RETURN(number.order_id, numbers_.get_int(0));
    QS_ASSIGN_OR_RETURN(number.text, numbers_.get_text(1));
    return std::optional<Number>(std::move(number));
  }

  Statement terms_;
  Statement numbers_;
  const std::string text_;
  int seeks_ = 0;
  bool given_up_ = false;
  std::set<std::string> runs_;
  std::vector<int64_t> short_numbered_;
};

// The text a search of one or two ASCII characters without wildcards looks
// for in the index's runs (folded to lower case, as the index folds), or
// nothing for any other search.
std::optional<std::string> short_ascii_text(std::string_view search) {
  if (search.empty() || search.size() > 2) return std::nullopt;
  std::string text;
  for (char c : search) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || byte >= 0x80 || c == '%' || c == '_') return std::nullopt;
    text += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
  }
  return text;
}

}  // namespace

Status create_order_search_index(Connection& conn) {
  for (std::string_view sql : kCreate) QS_TRY(execute_sql(conn, sql));
  return Status::Ok();
}

Status rebuild_order_search_index(Connection& conn) {
  QS_TRY(execute_sql(conn, "INSERT INTO orders_search(orders_search) VALUES ('rebuild')"));
  return Status::Ok();
}

std::optional<std::string> order_search_query(std::string_view search) {
  std::string query;
  size_t runs = 0;
  // Where each character of the current stretch between wildcards starts.
  std::vector<size_t> starts;
  auto add_runs = [&](size_t end) {
    for (size_t i = 0; i + 3 <= starts.size() && runs < kMaxRuns; ++i, ++runs) {
      const size_t run_end = i + 3 < starts.size() ? starts[i + 3] : end;
      if (!query.empty()) query += ' ';
      append_fts5_string(query, search.substr(starts[i], run_end - starts[i]));
    }
    starts.clear();
  };
  size_t at = 0;
  while (at < search.size()) {
    const unsigned char lead = static_cast<unsigned char>(search[at]);
    if (lead == '\0') return std::nullopt;
    if (lead == '%' || lead == '_') {
      add_runs(at);
      ++at;
      continue;
    }
    const size_t length = utf8_length(search.substr(at));
    if (length == 0) return std::nullopt;
    starts.push_back(at);
    at += length;
  }
  add_runs(at);
  if (query.empty()) return std::nullopt;
  return query;
}

std::string json_id_array(const std::vector<int64_t>& ids) {
  std::string array = "[";
  for (int64_t id : ids) array.append(array.size() > 1 ? "," : "").append(std::to_string(id));
  return array + "]";
}

Result<std::optional<OrderNumberCandidates>> order_number_candidates(const Connection& conn,
                                                                     std::string_view search) {
  using Answer = std::optional<OrderNumberCandidates>;
  if (std::optional<std::string> query = order_search_query(search)) {
    return Answer(OrderNumberCandidates{std::move(query), {}});
  }
  const std::optional<std::string> text = short_ascii_text(search);
  if (!text) return Answer();
  // The vocabulary's 'instance' form lists each run's orders one by one, so
  // finding the first run at or after a text reads one entry; its 'row'
  // form counts every run's orders first.
  {
    QS_ASSIGN_OR_RETURN(auto create, Statement::prepare(conn,
                                                        "CREATE VIRTUAL TABLE IF NOT EXISTS "
                                                        "temp.orders_search_runs USING "
                                                        "fts5vocab(main, orders_search, "
                                                        "'instance')"));
    QS_TRY(create.execute());
  }
  QS_ASSIGN_OR_RETURN(
      auto terms,
      Statement::prepare(conn, "SELECT term FROM temp.orders_search_runs WHERE term >= ? LIMIT 1"));
  QS_ASSIGN_OR_RETURN(auto numbers, Statement::prepare(conn,
                                                       "SELECT id, order_number, "
                                                       "typeof(order_number) = 'text' FROM orders "
                                                       "WHERE order_number >= ? ORDER BY "
                                                       "order_number LIMIT 1"));
  ShortTextNarrowing narrowing(std::move(terms), std::move(numbers), *text);
  QS_TRY(narrowing.find_runs("", 0));
  QS_TRY(narrowing.find_short_numbers(""));
  if (narrowing.given_up()) return Answer();
  OrderNumberCandidates candidates;
  candidates.short_numbered = narrowing.short_numbered();
  std::string query;
  for (const std::string& run : narrowing.runs()) {
    if (!query.empty()) query += " OR ";
    append_fts5_string(query, run);
  }
  if (!query.empty()) candidates.query = std::move(query);
  return Answer(std::move(candidates));
}

}  // namespace qs::db
