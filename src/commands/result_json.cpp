/*
 * Writes the amounts of an order calculation as one JSON object; ordered_json keeps insertion
 * order, so moving a pair below moves its key in the output, and whatever j held before is
 * replaced.
 */
#include "commands/result_json.h"

namespace qs::orders {

void to_json(nlohmann::ordered_json& j, const OrderFinancials& f) {
  j = nlohmann::ordered_json{{"subtotal_cents", f.subtotal_cents},
                             {"surcharge_cents", f.surcharge_cents},
                             {"pre_discount_cents", f.pre_discount_cents},
                             {"discount_cents", f.discount_cents},
                             {"taxable_base_cents", f.taxable_base_cents},
                             {"delivery_charge_cents", f.delivery_charge_cents},
                             {"tax_cents", f.tax_cents},
                             {"grand_total_cents", f.grand_total_cents}};
}

}  // namespace qs::orders
