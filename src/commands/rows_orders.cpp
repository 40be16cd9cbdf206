// Commands of orders, payments and pickup/delivery.
#include "commands/command_table.h"
#include "commands/input_record_specs.h"
#include "orders/financials.h"

namespace qs::commands {
namespace {

struct CalculateFinancialsArgs {
  orders::OrderCalculationInput input;
};

}  // namespace

template <>
struct RecordSpec<CalculateFinancialsArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<CalculateFinancialsArgs>(field<&CalculateFinancialsArgs::input>("input"));
};

namespace {

Result<orders::OrderFinancials> calculate(const InvokeContext&, CalculateFinancialsArgs args) {
  return orders::calculate_financials(args.input);
}

constexpr CommandRow kRows[] = {
    served<CalculateFinancialsArgs, calculate>("calculate_financials"),
};

}  // namespace

std::span<const CommandRow> order_rows() { return kRows; }

}  // namespace qs::commands
