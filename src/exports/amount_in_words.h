// Money amounts for the АО-1 form: the whole rubles spelt out as Russian cardinal words (lower
// case, no currency word), and an amount split into whole rubles and kopecks. Pure functions
// over constant tables; safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace avans::exports {

// The words for the whole part of `num` truncated toward zero: "ноль" for 0 (and for anything
// between -1 and 1), empty text for null and for -1 and below. Throws std::runtime_error for a
// whole part of 10^12 or more and for a value that is not finite.
std::string number_to_words_russian(std::optional<double> num);

struct RublesKopecks {
  std::int64_t rubles = 0;
  std::int64_t kopecks = 0;  // -99..99, the same sign as the rubles
};

// Rubles truncated toward zero; kopecks rounded half to even, a result of ±100 carried into the
// rubles. Throws std::runtime_error for a value that is not finite or does not fit 64 bits.
RublesKopecks split_amount(double amount);

// The inner steps of the words, exposed so each rule can be tested on its own.
// `gender` 0 is masculine, 1 feminine; empty text for digit 0.
std::string get_units(int digit, int gender);
// Chooses among the three forms of a class name for a class value 0..999 (1: "тысяча",
// 2: "тысячи", 3: "тысяч"), returning the chosen form of `forms`.
const std::string& get_declension(int value, const std::vector<std::string>& forms);
// (class index, class text) pairs for a whole number, highest class first; classes with value
// 0 are left out. Throws for a class index beyond billions.
std::vector<std::pair<int, std::string>> parse_number(std::int64_t whole);

}  // namespace avans::exports
