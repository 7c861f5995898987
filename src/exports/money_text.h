// Money as the filled form shows it: rounded to whole kopecks, and written the Russian way
// inside text ("5 311,00": groups of three digits parted by a space, a decimal comma, always two
// kopeck digits).
#pragma once

#include <string>

namespace avans::exports {

// `amount` rounded to whole kopecks by the same split into rubles and kopecks as the form's
// ruble and kopeck cells, so the number and those cells never disagree.
double kopeck_amount(double amount);

// "5 311,00", "0,30", "-1 234,50" for the amount rounded to kopecks.
std::string russian_money_text(double amount);

}  // namespace avans::exports
