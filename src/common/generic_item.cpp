/*
 * Builds an item whose price and amount are both the total, matching quantity 1.
 */
#include "common/generic_item.h"

namespace avans {

Json generic_item(const Json& total) {
  Json item = Json::object();
  item["name"] = "Товары/услуги";
  item["quantity"] = 1;
  item["unit"] = "шт";
  item["price"] = total;
  item["amount"] = total;
  return item;
}

}  // namespace avans
