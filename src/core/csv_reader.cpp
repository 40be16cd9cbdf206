#include "core/csv_reader.h"

#include <algorithm>

#include "core/import_summary.h"
#include "core/utf8.h"

namespace qs {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_line_break(char c) { return c == '\n' || c == '\r'; }

std::string trimmed(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The offset just past the line break at or after `at` (a CR LF counts as
// one break), or the text's end.
std::size_t next_line(std::string_view text, std::size_t at) {
  const auto brk = std::find_if(text.begin() + at, text.end(), is_line_break);
  if (brk == text.end()) return text.size();
  const auto after = static_cast<std::size_t>(brk - text.begin()) + 1;
  return *brk == '\r' && after < text.size() && text[after] == '\n' ? after + 1 : after;
}

// What is wrong with a record, from the least to the worst.
enum class Fault { kNone, kQuoteInside, kTextAfterQuote, kNeverClosed };

// One record as read from its first byte.
struct Parsed {
  std::vector<std::string> fields;  // untrimmed
  Fault fault = Fault::kNone;
  bool blank = false;   // a line with nothing on it, or only spaces
  std::size_t end = 0;  // where the next record starts
};

// How reading goes on after text that follows a closing quote. A strict
// reader gives up on the line and starts the next record on the next line;
// read on, the rest of the cell is unquoted text and the record ends where
// its cells end. Where the two disagree, neither can be trusted.
enum class AfterQuote { kNextLine, kReadOn };

Parsed parse_record(std::string_view text, std::size_t pos, AfterQuote after_quote) {
  enum class State { kCellStart, kUnquoted, kQuoted, kQuoteInQuoted };
  Parsed out;
  std::string cell;
  bool quoted_any = false;
  State state = State::kCellStart;
  auto fault = [&](Fault f) { out.fault = std::max(out.fault, f); };
  auto end_cell = [&] {
    out.fields.push_back(std::move(cell));
    cell.clear();
    state = State::kCellStart;
  };
  auto end_record = [&](std::size_t at) {
    end_cell();
    out.end = next_line(text, at);
    out.blank =
        !quoted_any && out.fields.size() == 1 && std::ranges::all_of(out.fields[0], is_ascii_space);
    return out;
  };
  for (std::size_t i = pos; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
      case State::kCellStart:
        if (c == '"') {
          state = State::kQuoted;
          quoted_any = true;
        } else if (c == ',') {
          end_cell();
        } else if (is_line_break(c)) {
          return end_record(i);
        } else {
          cell += c;
          state = State::kUnquoted;
        }
        break;
      case State::kUnquoted:
        if (c == ',') {
          end_cell();
        } else if (is_line_break(c)) {
          return end_record(i);
        } else {
          // A quote after the first byte of a cell is kept as text, so the
          // record ends where a strict reader ends it; the record is
          // refused.
          if (c == '"') fault(Fault::kQuoteInside);
          cell += c;
        }
        break;
      case State::kQuoted:
        if (c == '"') {
          state = State::kQuoteInQuoted;
        } else {
          cell += c;
        }
        break;
      case State::kQuoteInQuoted:
        if (c == '"') {
          cell += c;
          state = State::kQuoted;
        } else if (c == ',') {
          end_cell();
        } else if (is_line_break(c)) {
          return end_record(i);
        } else {
          fault(Fault::kTextAfterQuote);
          if (after_quote == AfterQuote::kNextLine) {
            out.end = next_line(text, i);
            return out;
          }
          cell += c;
          state = State::kUnquoted;
        }
        break;
    }
  }
  if (state == State::kQuoted) {
    fault(Fault::kNeverClosed);
    out.end = text.size();
    return out;
  }
  return end_record(text.size());
}

// The line number of offsets met in increasing order: line breaks are
// counted once, from where the last call stopped.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  std::size_t line_at(std::size_t offset) {
    for (; pos_ < offset; ++pos_) {
      const char c = text_[pos_];
      if (c == '\n' || (c == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] != '\n'))) {
        ++line_;
      }
    }
    return line_;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

CsvRecord read_fields(std::vector<std::string>& fields) {
  CsvRecord record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!is_valid_utf8(fields[i])) return {{}, "invalid UTF-8 in field " + std::to_string(i)};
    record.fields.push_back(trimmed(fields[i]));
  }
  return record;
}

// The offset from which a strict reader and one that reads on after the
// quote agree again on where records start, or nullopt when they never do
// (a quote that one of them finds never closed takes the rest of the text).
// `refused` is the strict reading of the record at `pos`, which has text
// after a closing quote.
std::optional<std::size_t> where_readers_agree(std::string_view text, std::size_t pos,
                                               const Parsed& refused) {
  const Parsed read_on_first = parse_record(text, pos, AfterQuote::kReadOn);
  if (read_on_first.fault == Fault::kNeverClosed) return std::nullopt;
  std::size_t strict = refused.end;
  std::size_t read_on = read_on_first.end;
  while (strict != read_on) {
    // The reader behind reads its next record; it is before the text's end,
    // as the other is further on.
    const bool strict_behind = strict < read_on;
    std::size_t& at = strict_behind ? strict : read_on;
    const Parsed next =
        parse_record(text, at, strict_behind ? AfterQuote::kNextLine : AfterQuote::kReadOn);
    if (next.fault == Fault::kNeverClosed) return std::nullopt;
    at = next.end;
  }
  return strict;
}

}  // namespace

std::string unterminated_quote_text(std::size_t line) {
  return "a quoted cell is never closed: a double quote opens it and no closing quote follows, "
         "so reading stopped at line " +
         std::to_string(line) + " and nothing from there on was read";
}

Result<CsvTable> read_csv_table(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<CsvRecord> records;
  LineCounter lines(text);
  for (std::size_t pos = 0; pos < text.size();) {
    Parsed parsed = parse_record(text, pos, AfterQuote::kNextLine);
    if (parsed.blank) {
      pos = parsed.end;
      continue;
    }
    if (parsed.fault == Fault::kNone || parsed.fault == Fault::kQuoteInside) {
      records.push_back(parsed.fault == Fault::kNone
                            ? read_fields(parsed.fields)
                            : CsvRecord{{}, std::string(kQuoteInsideText)});
      pos = parsed.end;
      continue;
    }
    // Text after a closing quote: the lines up to where the strict reading
    // and the reading on agree again belong to this record, whichever way
    // it was meant, so none of them becomes a record of its own.
    const std::optional<std::size_t> agreed = parsed.fault == Fault::kTextAfterQuote
                                                  ? where_readers_agree(text, pos, parsed)
                                                  : std::nullopt;
    if (!agreed) {
      records.push_back({{}, unterminated_quote_text(lines.line_at(pos))});
      break;
    }
    records.push_back({{}, std::string(kTextAfterQuoteText)});
    pos = *agreed;
  }
  CsvTable table;
  if (records.empty()) return table;
  CsvRecord& header = records.front();
  if (header.error) return Error{"CSV header error: " + *header.error};
  table.header = std::move(header.fields);
  table.records.assign(std::make_move_iterator(records.begin() + 1),
                       std::make_move_iterator(records.end()));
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

std::optional<std::string> cell_past_header(const CsvRecord& record,
                                            const std::vector<std::string>& header) {
  for (std::size_t i = header.size(); i < record.fields.size(); ++i) {
    if (record.fields[i].empty()) continue;
    return "cell " + std::to_string(i + 1) + " (" + quoted_cell(record.fields[i]) +
           ") stands past the header's columns: a comma inside a cell that is not in double "
           "quotes moves the cells after it one column on, so nothing of this record was "
           "imported; write amounts like 12.50 and put a cell that holds a comma in double "
           "quotes";
  }
  return std::nullopt;
}

std::optional<std::string> unreadable_record(const CsvRecord& record,
                                             const std::vector<std::string>& header,
                                             std::span<const std::optional<std::size_t>> columns) {
  std::optional<std::string> why = record.error;
  if (!why) why = cell_over_lines(record, header, columns);
  if (!why) why = cell_past_header(record, header);
  if (!why) return std::nullopt;
  return "Failed to read record: " + *why;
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
