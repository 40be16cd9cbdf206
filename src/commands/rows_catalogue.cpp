// Commands of the catalogue: categories, services, items and their prices.
#include "catalogue/catalog_queries.h"
#include "catalogue/catalogue_changes.h"
#include "catalogue/pricing_csv.h"
#include "catalogue/pricing_import.h"
#include "commands/command_table.h"
#include "commands/id_args.h"
#include "commands/import_args.h"
#include "core/clock.h"
#include "shell/shell_files.h"

namespace qs::commands {
namespace {

// Binds named commands about categories, services, items and prices to the catalogue functions
// that do the work. A row of kRows ties a command's name to its argument record, its handler, the
// transaction mode it runs under and the role it asks for. The describe_record overloads give the
// keys of those records, and a handler then passes the fields on with the connection of its Call.
// The handlers keep no state between calls. Reads are listed under Tx::kRead and changes under
// Tx::kWrite, so a handler that starts to write needs its row changed too.
struct NamedEntryArgs {
  std::string name;
  std::optional<std::string> description;
};
// The std::type_identity parameter carries a type and no data, so the overload is chosen for
// NamedEntryArgs without building one.
constexpr auto describe_record(std::type_identity<NamedEntryArgs>) {
  using R = NamedEntryArgs;
  return record<R>("Args", field<&R::name>("name"), field<&R::description>("description"));
}

struct SaveItemArgs {
  std::optional<int64_t> id;
  std::string item_code;
  std::string name;
  std::optional<int64_t> category_id;
  std::optional<std::string> image_path;
  std::optional<std::string> description;
  std::vector<catalogue::ServicePriceInfo> prices;
};
constexpr auto describe_record(std::type_identity<SaveItemArgs>) {
  using R = SaveItemArgs;
  return record<R>("Args", field<&R::id>("id"), field<&R::item_code>("item_code"),
                   field<&R::name>("name"), field<&R::category_id>("category_id"),
                   field<&R::image_path>("image_path"), field<&R::description>("description"),
                   field<&R::prices>("prices"));
}

struct ItemIdArgs {
  int64_t item_id = 0;
};
constexpr auto describe_record(std::type_identity<ItemIdArgs>) {
  using R = ItemIdArgs;
  return record<R>("Args", field<&R::item_id>("item_id"));
}

Result<std::vector<catalogue::CatalogListEntry>> get_categories(Call& call, NoArgs) {
  return catalogue::list_categories(call.conn());
}

Result<std::vector<catalogue::CatalogListEntry>> get_services(Call& call, NoArgs) {
  return catalogue::list_services(call.conn());
}

// The time is taken here, as UTC text, and handed down; insert_category gets it as an argument,
// just as insert_service does.
Result<int64_t> create_category(Call& call, NamedEntryArgs a) {
  return catalogue::insert_category(call.conn(), a.name, a.description,
                                    format_rfc3339_utc(now_utc()));
}

Result<int64_t> create_service(Call& call, NamedEntryArgs a) {
  return catalogue::insert_service(call.conn(), a.name, a.description,
                                   format_rfc3339_utc(now_utc()));
}

Result<std::vector<catalogue::CatalogItem>> get_items(Call& call, NoArgs) {
  return catalogue::query_catalog_items(call.conn());
}

Result<int64_t> save_item(Call& call, SaveItemArgs a) {
  // The braces fill the item's fields by position. item_code and name share one type, as do
  // image_path and description, so swapping either pair would still compile and store the values
  // in each other's place. The strings are moved out of `a`, which must not be read for them
  // afterwards; prices is a separate field that no move touches.
  return catalogue::save_item_with_pricing(
      call.conn(),
      {a.id, std::move(a.item_code), std::move(a.name), a.category_id, std::move(a.image_path),
       std::move(a.description)},
      a.prices);
}

Status delete_item(Call& call, ItemIdArgs a) {
  return catalogue::delete_item(call.conn(), a.item_id);
}

Status delete_service(Call& call, IdArgs a) { return catalogue::delete_service(call.conn(), a.id); }

// The file the page chose for an export.
struct ExportPathArgs {
  std::string path;
};
constexpr auto describe_record(std::type_identity<ExportPathArgs>) {
  using R = ExportPathArgs;
  return record<R>("Args", field<&R::path>("path"));
}

// The price list written as the Services & Rates screen's CSV to the chosen
// file, as the shell's file writes write (shell/shell_files.h): the page
// builds none of it, however large the catalogue.
Status export_pricing_csv(Call& call, ExportPathArgs a) {
  // The CSV goes to the file through `take`, piece by piece, instead of being built as one string
  // here. The lambda holds `call` by reference, so it may run only while this handler is still on
  // the stack.
  return shell::write_pieces_to_path(a.path, call.db_path(), [&](const CsvTake& take) {
    return catalogue::pricing_csv(call.conn(), take);
  });
}

// Uses the same pricing_csv as the file export, so a change to the columns reaches both; only the
// receiver of the pieces differs.
Status pricing_csv_text(Call& call, NoArgs, const CsvTake& take) {
  return catalogue::pricing_csv(call.conn(), take);
}

// The row names "operator_id" in acting(), so renaming that argument means changing the row as
// well.
Result<ImportSummary> import_pricing(Call& call, ImportCsvArgs a) {
  return catalogue::import_pricing_csv(call.conn(), a.csv_content, a.operator_id);
}

// Deletions and the import that rewrites prices are an administrator's
// tasks, like the screens'.
constexpr CommandRow kRows[] = {
    command<NoArgs, get_categories>("get_categories", "dbPath", Tx::kRead, staff()),
    command<NoArgs, get_services>("get_services", "dbPath", Tx::kRead, staff()),
    command<NamedEntryArgs, create_category>("create_category", "dbPath", Tx::kWrite, staff()),
    command<NamedEntryArgs, create_service>("create_service", "dbPath", Tx::kWrite, staff()),
    command<NoArgs, get_items>("get_items", "dbPath", Tx::kRead, staff()),
    command<SaveItemArgs, save_item>("save_item_with_pricing", "dbPath", Tx::kWrite, staff()),
    command<ItemIdArgs, delete_item>("delete_item", "dbPath", Tx::kWrite, admin()),
    page_command<IdArgs, delete_service>("delete_service", "dbPath", Tx::kWrite, admin()),
    long_file_work(page_command<ExportPathArgs, export_pricing_csv>("export_pricing_csv", "dbPath",
                                                                    Tx::kRead, staff())),
    csv_answer<NoArgs, pricing_csv_text>("export_pricing_csv_text", "dbPath", staff(),
                                         CsvGrowth::kBounded),
    command<ImportCsvArgs, import_pricing>("import_pricing_csv", "dbPath", Tx::kWrite,
                                           admin().acting("operator_id")),
};

}  // namespace

// kRows has static storage, so the span stays valid for the whole run and copies no rows.
std::span<const CommandRow> catalogue_rows() { return kRows; }

}  // namespace qs::commands
