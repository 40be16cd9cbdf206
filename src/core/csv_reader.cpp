#include "core/csv_reader.h"

#include <csv.h>

#include <algorithm>

#include "core/utf8.h"

namespace qs {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

  static void on_field(void* data, std::size_t size, void* self) {
    auto* c = static_cast<Collector*>(self);
    c->current.fields.push_back(trimmed(static_cast<const char*>(data), size));
  }
  static void on_record(int, void* self) {
    auto* c = static_cast<Collector*>(self);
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
};

// Owns the parser's buffer.
class Parser {
 public:
  Parser() { csv_init(&p_, 0); }
  ~Parser() { csv_free(&p_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  csv_parser* get() { return &p_; }

 private:
  csv_parser p_{};
};

}  // namespace

Result<CsvTable> read_csv_table(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Collector collector;
  Parser parser;
  if (csv_parse(parser.get(), text.data(), text.size(), &Collector::on_field, &Collector::on_record,
                &collector) != text.size()) {
    return Error{std::string("CSV read error: ") + csv_strerror(csv_error(parser.get()))};
  }
  // Strict at the end only (a stray quote inside a field stays text, as in
  // a size written 5"): a quote still open when the text ends is an error
  // instead of a field that runs to the end of the file.
  csv_set_opts(parser.get(), CSV_STRICT | CSV_STRICT_FINI);
  if (csv_fini(parser.get(), &Collector::on_field, &Collector::on_record, &collector) != 0) {
    if (csv_error(parser.get()) != CSV_EPARSE) {
      return Error{std::string("CSV read error: ") + csv_strerror(csv_error(parser.get()))};
    }
    // A quote that is never closed swallows the rest of the text: the record
    // it opened in cannot be read, and nothing after it can be either.
    collector.records.push_back({{}, std::string(kUnterminatedQuoteText)});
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
