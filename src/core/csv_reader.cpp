#include "core/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <memory>

#include "core/import_summary.h"
#include "core/utf8.h"

namespace qs {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned char kStrict = CSV_STRICT | CSV_STRICT_FINI;

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_line_break(char c) { return c == '\n' || c == '\r'; }

std::string trimmed(const char* data, std::size_t size) {
  std::string_view s(data, size);
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Collects libcsv's callbacks: one per field, one per record end.
struct Collector {
  std::vector<CsvRecord> records;
  CsvRecord current;
  // Set while the rest of a record that cannot be read is passed over: its
  // fields are dropped and its end makes a refused record of this text.
  std::optional<std::string_view> refusing;

  static void on_field(void* data, std::size_t size, void* self) {
    auto* c = static_cast<Collector*>(self);
    if (c->refusing) return;
    c->current.fields.push_back(trimmed(static_cast<const char*>(data), size));
  }
  static void on_record(int, void* self) {
    auto* c = static_cast<Collector*>(self);
    if (c->refusing) {
      c->refuse_current(*c->refusing);
      return;
    }
    for (std::size_t i = 0; i < c->current.fields.size(); ++i) {
      if (!is_valid_utf8(c->current.fields[i])) {
        c->current.fields.clear();
        c->current.error = "invalid UTF-8 in field " + std::to_string(i);
        break;
      }
    }
    c->records.push_back(std::move(c->current));
    c->current = CsvRecord{};
  }
  // The record being read cannot be read: what it gathered so far goes.
  void refuse_current(std::string_view why) {
    refusing.reset();
    current = CsvRecord{};
    records.push_back({{}, std::string(why)});
  }
};

// Owns the parser's buffer.
class Parser {
 public:
  Parser() { csv_init(&p_, kStrict); }
  ~Parser() { csv_free(&p_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  csv_parser* get() { return &p_; }

 private:
  csv_parser p_{};
};

// The offset just past the line that holds `at` (a CR LF counts as one
// break), or the text's end.
std::size_t next_line(std::string_view text, std::size_t at) {
  const auto brk = std::find_if(text.begin() + at, text.end(), is_line_break);
  if (brk == text.end()) return text.size();
  const auto after = static_cast<std::size_t>(brk - text.begin()) + 1;
  return *brk == '\r' && after < text.size() && text[after] == '\n' ? after + 1 : after;
}

}  // namespace

Result<CsvTable> read_csv_table(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Collector collector;
  auto parser = std::make_unique<Parser>();
  std::size_t pos = 0;
  // libcsv is fed a line at a time, so that a byte it refuses is found where
  // it stands.
  while (pos < text.size()) {
    const std::size_t line_end = next_line(text, pos);
    pos += csv_parse(parser->get(), text.data() + pos, line_end - pos, &Collector::on_field,
                     &Collector::on_record, &collector);
    if (pos == line_end) continue;
    if (csv_error(parser->get()) != CSV_EPARSE) {
      return Error{std::string("CSV read error: ") + csv_strerror(csv_error(parser->get()))};
    }
    if (parser->get()->quoted == 0) {
      // A quote inside a cell that did not open with one stays text, as in
      // a size written 5": libcsv takes that byte without its strict rule.
      csv_set_opts(parser->get(), 0);
      pos += csv_parse(parser->get(), text.data() + pos, 1, &Collector::on_field,
                       &Collector::on_record, &collector);
      csv_set_opts(parser->get(), kStrict);
      continue;
    }
    // Text after a closing quote: the record cannot be read. The rest of
    // its cell is read as unquoted text (a fresh parser primed with one
    // byte of an unquoted cell) and the record is passed over up to its end,
    // so no line inside one of its quoted cells, before the quote or after
    // it (an address over two lines), becomes a record of its own.
    if (!collector.refusing) collector.refusing = kTextAfterQuoteText;
    parser = std::make_unique<Parser>();
    (void)csv_parse(parser->get(), "x", 1, &Collector::on_field, &Collector::on_record, &collector);
  }
  if (csv_fini(parser->get(), &Collector::on_field, &Collector::on_record, &collector) != 0) {
    if (csv_error(parser->get()) != CSV_EPARSE) {
      return Error{std::string("CSV read error: ") + csv_strerror(csv_error(parser->get()))};
    }
    // A quote that is never closed swallows the rest of the text: the record
    // it opened in cannot be read, and nothing after it can be either; this
    // is also where reading stops when it opens in a record passed over.
    collector.refuse_current(kUnterminatedQuoteText);
  }
  CsvTable table;
  if (collector.records.empty()) return table;
  CsvRecord& header = collector.records.front();
  if (header.error) return Error{"CSV header error: " + *header.error};
  table.header = std::move(header.fields);
  table.records.assign(std::make_move_iterator(collector.records.begin() + 1),
                       std::make_move_iterator(collector.records.end()));
  return table;
}

std::optional<std::string> cell_over_lines(const CsvRecord& record,
                                           const std::vector<std::string>& header,
                                           std::span<const std::optional<std::size_t>> columns) {
  auto spans_lines = [](const std::string& cell) {
    return std::ranges::any_of(cell, is_line_break);
  };
  auto message = [](const std::string& where) {
    return "the " + where +
           " holds a line break: a double quote probably opens it by mistake and took the "
           "lines after it into the cell; write the cell on one line or close its quote";
  };
  for (const std::optional<std::size_t>& column : columns) {
    const std::string* cell = column ? record.field(*column) : nullptr;
    if (cell != nullptr && spans_lines(*cell)) {
      return message(quoted_cell(header[*column]) + " cell");
    }
  }
  for (std::size_t i = header.size(); i < record.fields.size(); ++i) {
    if (spans_lines(record.fields[i])) {
      return message("cell " + std::to_string(i + 1) + ", past the header's columns,");
    }
  }
  return std::nullopt;
}

namespace {

bool header_is(const std::string& header, std::string_view name) {
  return std::ranges::equal(header, name, {}, lower_ascii);
}

}  // namespace

std::optional<std::size_t> find_column(const std::vector<std::string>& header,
                                       std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header_is(header[i], name)) return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> find_first_column(const std::vector<std::string>& header,
                                             std::initializer_list<std::string_view> names) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    for (std::string_view name : names) {
      if (header_is(header[i], name)) return i;
    }
  }
  return std::nullopt;
}

}  // namespace qs
