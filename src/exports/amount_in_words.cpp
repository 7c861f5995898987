/*
 * Spells the whole part of an amount in Russian words by cutting it into classes of three digits,
 * and splits an amount into rubles and kopecks. number_to_words_russian settles null, negative,
 * zero and too large amounts first; then parse_number peels off the classes from the right,
 * class_text words each one, and the texts are joined highest class first. The two jobs meet only
 * in checked_trunc, which guards the conversion to a 64-bit integer.
 */
#include "exports/amount_in_words.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace avans::exports {
namespace {

// The row is the gender and the column the digit; the rows differ only at 1 and 2.
const std::array<std::array<const char*, 10>, 2> kUnits = {{
    {"", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"},
    {"", "одна", "две", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"},
}};

const std::array<const char*, 10> kTeens = {
    "десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
    "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};

// Column 1 is never read, because class_text takes 10 to 19 from kTeens.
const std::array<const char*, 10> kTens = {
    "",          "",           "двадцать",  "тридцать",    "сорок",
    "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};

const std::array<const char*, 10> kHundreds = {"",          "сто",      "двести",   "триста",
                                               "четыреста", "пятьсот",  "шестьсот", "семьсот",
                                               "восемьсот", "девятьсот"};

// The class table has exactly four rows; it fixes the largest amount that can be spelt.
const std::vector<std::vector<std::string>>& class_names() {
  // Each row keeps its forms in the order get_declension indexes them, and parse_number takes the
  // row count as its limit.
  static const std::vector<std::vector<std::string>> names = {
      {"", "", ""},
      {"тысяча", "тысячи", "тысяч"},
      {"миллион", "миллиона", "миллионов"},
      {"миллиард", "миллиарда", "миллиардов"},
  };
  return names;
}

void add_word(std::string& text, const std::string& word) {
  if (word.empty()) return;
  if (!text.empty()) text += ' ';
  text += word;
}

// Value 121 in class 1 gives "сто", "двадцать", the feminine "одна" and then "тысяча".
std::string class_text(int value, int class_index) {
  const int h = value / 100;
  const int t = (value % 100) / 10;
  const int u = value % 10;
  std::string text;
  if (h > 0) add_word(text, kHundreds[h]);
  // One word covers both tens and units here: 110 takes "сто" and then kTeens[0], "десять".
  if (value % 100 >= 10 && value % 100 <= 19) {
    add_word(text, kTeens[value % 100 - 10]);
  } else {
    if (t > 0) add_word(text, kTens[t]);
    if (u > 0) add_word(text, get_units(u, class_index == 1 ? 1 : 0));
  }
  if (class_index > 0) add_word(text, get_declension(value, class_names()[class_index]));
  return text;
}

// Truncation toward zero needs a finite value; 2^63 bounds what a whole number can hold here.
const char kTooLargeForWords[] =
    "Сумма слишком велика для записи прописью: допускается не более 999 999 999 999";

double checked_trunc(double value) {
  if (!std::isfinite(value)) {
    throw std::runtime_error("Сумма не является конечным числом");
  }
  const double whole = std::trunc(value);
  // The bounds differ because -2^63 fits std::int64_t and 2^63 does not; casting a double outside
  // that range is undefined behaviour.
  if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) {
    throw std::runtime_error("Сумма слишком велика");
  }
  return whole;
}

}  // namespace

std::string get_units(int digit, int gender) {
  if (digit <= 0 || digit > 9) return "";
  return kUnits[gender == 1 ? 1 : 0][digit];
}

const std::string& get_declension(int value, const std::vector<std::string>& forms) {
  const int last_two = value % 100;
  const int last = value % 10;
  // Must come before the tests of the last digit, or 11 and 111 would take the form for 1.
  if (last_two >= 10 && last_two <= 20) return forms[2];
  if (last == 1) return forms[0];
  if (last >= 2 && last <= 4) return forms[1];
  return forms[2];
}

std::vector<std::pair<int, std::string>> parse_number(std::int64_t whole) {
  std::vector<std::pair<int, std::string>> classes;
  int class_index = 0;
  while (whole > 0) {
    const int value = static_cast<int>(whole % 1000);
    whole /= 1000;
    if (value > 0) {
      if (class_index >= static_cast<int>(class_names().size())) {
        throw std::runtime_error(kTooLargeForWords);
      }
      classes.emplace_back(class_index, class_text(value, class_index));
    }
    // Empty classes advance the index too: 2000000001 has the values 1, 0, 0, 2 from the right, so
    // its 2 still lands on class 3.
    ++class_index;
  }
  return {classes.rbegin(), classes.rend()};
}

std::string number_to_words_russian(std::optional<double> num) {
  if (!num) return "";
  if (!std::isfinite(*num)) throw std::runtime_error("Сумма не является конечным числом");
  // A negative whole part has no words, however large; only then is the range checked, so
  // an amount like -1e30 gives empty words rather than a failure.
  if (std::trunc(*num) <= -1) return "";
  if (std::trunc(*num) >= 1e12) throw std::runtime_error(kTooLargeForWords);
  const auto whole = static_cast<std::int64_t>(checked_trunc(*num));
  // parse_number leaves out classes of value 0, so it would give no words at all here.
  if (whole == 0) return "ноль";
  std::string text;
  for (const auto& [index, words] : parse_number(whole)) add_word(text, words);
  return text;
}

RublesKopecks split_amount(double amount) {
  const double rubles = checked_trunc(amount);
  // nearbyint rounds in the current mode, which the program never changes from
  // round-half-to-even.
  const double kopecks = std::nearbyint((amount - rubles) * 100.0);
  RublesKopecks parts{static_cast<std::int64_t>(rubles), static_cast<std::int64_t>(kopecks)};
  // 1.995 rounds to 100 kopecks and becomes 2 rubles 0 kopecks. The step cannot overflow, since
  // doubles near the 64-bit limits have no fraction to round.
  if (parts.kopecks == 100) {
    parts.rubles += 1;
    parts.kopecks = 0;
  } else if (parts.kopecks == -100) {
    parts.rubles -= 1;
    parts.kopecks = 0;
  }
  return parts;
}

}  // namespace avans::exports
