// The item that stands for a whole receipt when its own items are not known: "Товары/услуги",
// quantity 1, unit "шт", price and amount the receipt's total. A recognised receipt without
// items and a receipt read from its text whose items do not add up both carry it.
#pragma once

#include "common/json_text.h"

namespace avans {

// `total` is written as it is, in both the price and the amount (a null total stays null).
Json generic_item(const Json& total);

}  // namespace avans
