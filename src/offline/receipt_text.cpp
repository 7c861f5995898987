#include "offline/receipt_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/calendar_date.h"
#include "common/generic_item.h"
#include "common/inn.h"
#include "offline/text_scan.h"

namespace avans::offline {
namespace {

struct TextLine {
  std::u32string text;
  std::u32string fold;  // folded(text), position for position
};

std::vector<TextLine> text_lines(std::string_view ocr_text) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start <= ocr_text.size()) {
    std::size_t end = ocr_text.find('\n', start);
    if (end == std::string_view::npos) end = ocr_text.size();
    const std::u32string text = utf8_to_code_points(ocr_text.substr(start, end - start));
    const std::u32string_view kept = trimmed(text, U"\r");
    if (!kept.empty()) lines.push_back({std::u32string(kept), folded(kept)});
    start = end + 1;
  }
  return lines;
}

bool contains(std::u32string_view fold, std::u32string_view part) {
  return fold.find(part) != std::u32string_view::npos;
}

bool contains(std::u32string_view set, char32_t c) {
  return set.find(c) != std::u32string_view::npos;
}

int letter_count(std::u32string_view text) {
  int count = 0;
  for (char32_t c : text) count += is_letter(c) ? 1 : 0;
  return count;
}

// Rubles rounded to the kopeck. A sum so large that its kopecks overflow is left as it is:
// rounded, it became infinite.
double rounded_to_kopeck(double rubles) {
  const double scaled = rubles * 100;
  return std::isfinite(scaled) ? std::round(scaled) / 100 : rubles;
}

// Lines of the fiscal operator, whose name and ИНН a receipt also prints, are not the seller's.
bool names_fiscal_operator(const TextLine& line) {
  return contains(line.fold, U"ОФД") || contains(line.fold, U"ОПЕРАТОР");
}

// ---- seller ----

constexpr std::array<std::u32string_view, 12> kShortForms = {
    U"ООО", U"ОАО", U"ЗАО", U"ПАО", U"НАО", U"АО", U"ИП", U"АНО", U"МУП", U"ГУП", U"ФГУП", U"НКО"};
constexpr std::array<std::u32string_view, 4> kLongForms = {
    U"ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ", U"ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО",
    U"АКЦИОНЕРНОЕ ОБЩЕСТВО", U"ИНДИВИДУАЛЬНЫЙ ПРЕДПРИНИМАТЕЛЬ"};

// The seller's line from its legal form on, up to an ИНН on the same line. OCR reads ООО as
// "000" and ЗАО as "3АО", so the short forms are looked for with those digits as letters and
// written back in their proper letters.
std::string seller_in(const TextLine& line) {
  std::u32string as_letters = line.fold;
  for (char32_t& c : as_letters) {
    if (c == U'0') c = U'О';
    if (c == U'3') c = U'З';
  }
  std::size_t at = std::u32string::npos;
  std::u32string_view form;
  for (std::u32string_view candidate : kLongForms) {
    if (const std::size_t found = as_letters.find(candidate); found < at) {
      at = found;
      form = {};  // a long form is kept as printed
    }
  }
  for (std::u32string_view candidate : kShortForms) {
    if (const std::size_t found = find_word(as_letters, candidate); found < at) {
      at = found;
      form = candidate;
    }
  }
  if (at == std::u32string::npos) return {};
  std::size_t end = line.fold.find(U"ИНН", at);
  if (end == std::u32string::npos) end = line.text.size();
  std::u32string name = line.text.substr(at, end - at);
  if (!form.empty()) name.replace(0, form.size(), form);
  name = std::u32string(trimmed(name, U",;:"));
  return letter_count(name) > static_cast<int>(form.size()) ? code_points_to_utf8(name) : "";
}

std::string find_seller(const std::vector<TextLine>& lines, std::size_t before) {
  for (std::size_t i = 0; i < before && i < lines.size(); ++i) {
    if (names_fiscal_operator(lines[i])) continue;
    if (std::string name = seller_in(lines[i]); !name.empty()) return name;
  }
  return {};
}

// ---- ИНН ----

// The digits after "ИНН": misread letters as their digits, single spaces inside the number
// skipped. The check digits decide between the whole run and its first 12 or 10 digits.
std::string inn_after(const TextLine& line, std::size_t at) {
  std::size_t i = at + 3;
  auto skip_separators = [&] {
    while (i < line.text.size() && (is_space(line.text[i]) || contains(U":№#.-/", line.text[i]))) {
      ++i;
    }
  };
  skip_separators();
  // "ИНН/КПП 7707083893/770701001": the ИНН comes first.
  if (line.fold.compare(i, 3, U"КПП") == 0) {
    i += 3;
    skip_separators();
  }
  std::string digits;
  for (; i < line.text.size(); ++i) {
    const char32_t c = line.text[i];
    if (const int d = digit_of(c); d >= 0 && !(digits.empty() && !is_digit(c))) {
      digits.push_back(static_cast<char>('0' + d));
    } else if (!(is_space(c) && !digits.empty() && i + 1 < line.text.size() &&
                 is_digit(line.text[i + 1]))) {
      break;
    }
  }
  for (std::size_t length : {digits.size(), std::size_t{12}, std::size_t{10}}) {
    if (length <= digits.size() && inn_is_valid(std::string_view(digits).substr(0, length))) {
      return digits.substr(0, length);
    }
  }
  return {};
}

// Where a three-letter word ending in "НН" starts: "ИНН" as OCR misreads it ("ННН", "ЙНН").
std::vector<std::size_t> loose_inn_labels(const TextLine& line) {
  std::vector<std::size_t> found;
  const std::u32string& f = line.fold;
  for (std::size_t at = f.find(U"НН", 1); at != std::u32string::npos; at = f.find(U"НН", at + 1)) {
    if (is_letter(f[at - 1]) && (at == 1 || !is_letter(f[at - 2])) &&
        (at + 2 == f.size() || !is_letter(f[at + 2]))) {
      found.push_back(at - 1);
    }
  }
  return found;
}

// After "ИНН" first; then after a misread label, which the check digits make safe to trust.
std::string find_inn(const std::vector<TextLine>& lines) {
  for (const TextLine& line : lines) {
    if (names_fiscal_operator(line)) continue;
    for (std::size_t at = line.fold.find(U"ИНН"); at != std::u32string::npos;
         at = line.fold.find(U"ИНН", at + 3)) {
      if (std::string inn = inn_after(line, at); !inn.empty()) return inn;
    }
  }
  for (const TextLine& line : lines) {
    if (names_fiscal_operator(line)) continue;
    for (std::size_t at : loose_inn_labels(line)) {
      if (std::string inn = inn_after(line, at); !inn.empty()) return inn;
    }
  }
  return {};
}

// ---- date ----

bool is_receipt_date(int day, int month, int year) {
  return year >= 2000 && year <= 2099 && is_real_date(year, month, day);
}

// Reads `count_min` to `count_max` digits at `i`; -1 when there are fewer.
int read_digits(std::u32string_view s, std::size_t& i, int count_min, int count_max, int& count) {
  int value = 0;
  count = 0;
  while (i < s.size() && is_digit(s[i]) && count < count_max) {
    value = value * 10 + static_cast<int>(s[i] - U'0');
    ++count;
    ++i;
  }
  return count >= count_min ? value : -1;
}

// "ДД.ММ.ГГГГ" (or with "/", "-", ",", or a two-digit year), or "ГГГГ-ММ-ДД", at `start`.
std::string date_at(std::u32string_view s, std::size_t start) {
  auto separator = [&](std::size_t i) { return i < s.size() && contains(U".,/-", s[i]); };
  auto alone = [&](std::size_t i) { return i >= s.size() || !is_digit(s[i]); };
  std::size_t i = start;
  int n1 = 0, n2 = 0, n3 = 0;
  const int a = read_digits(s, i, 1, 4, n1);
  if (a < 0 || !separator(i)) return {};
  ++i;
  const int b = read_digits(s, i, 1, 2, n2);
  if (b < 0 || !separator(i)) return {};
  ++i;
  const int c = read_digits(s, i, 1, 4, n3);
  if (c < 0 || !alone(i)) return {};
  int day = a, month = b, year = c;
  if (n1 == 4 && n3 <= 2) {
    day = c;
    year = a;
  } else if (n1 > 2 || (n3 != 2 && n3 != 4)) {
    return {};
  } else if (n3 == 2) {
    year = 2000 + c;
  }
  if (!is_receipt_date(day, month, year)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
  return text;
}

std::string find_date(const std::vector<TextLine>& lines) {
  for (const TextLine& line : lines) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      if (!is_digit(line.text[i]) || (i > 0 && is_digit(line.text[i - 1]))) continue;
      if (std::string date = date_at(line.text, i); !date.empty()) return date;
    }
  }
  return {};
}

// ---- receipt number ----

std::string digits_after(const TextLine& line, std::size_t i, std::u32string_view skip) {
  while (i < line.text.size() && (is_space(line.text[i]) || contains(skip, line.fold[i]))) ++i;
  std::string digits;
  while (i < line.text.size() && is_digit(line.text[i])) {
    digits.push_back(static_cast<char>(line.text[i]));
    ++i;
  }
  return digits;
}

// The fiscal document number ("ФД"), the same number the fiscal QR code gives; else the number
// after "Чек №".
std::string find_receipt_number(const std::vector<TextLine>& lines) {
  for (const TextLine& line : lines) {
    if (const std::size_t at = find_word(line.fold, U"ФД"); at != std::u32string::npos) {
      if (std::string n = digits_after(line, at + 2, U":№N#."); !n.empty()) return n;
    }
  }
  for (const TextLine& line : lines) {
    for (std::size_t at = find_word(line.fold, U"ЧЕК"); at != std::u32string::npos;
         at = find_word(line.fold, U"ЧЕК", at + 1)) {
      std::size_t i = at + 3;
      while (i < line.text.size() && is_space(line.text[i])) ++i;
      if (i < line.text.size() && contains(U"№N#", line.fold[i])) {
        if (std::string n = digits_after(line, i + 1, U""); !n.empty()) return n;
      }
    }
  }
  return {};
}

// ---- total ----

struct FoundTotal {
  double amount = 0;
  std::size_t line = 0;
};

bool is_total_line(const TextLine& line, std::u32string_view keyword) {
  return contains(line.fold, keyword) && !contains(line.fold, U"НДС");
}

std::optional<double> last_amount(std::u32string_view text, std::size_t from) {
  std::optional<double> amount;
  for (const ScannedNumber& n : scan_numbers(text, true)) {
    if (n.begin >= from && !n.percent) amount = n.value;
  }
  return amount;
}

// The amount on the first line with "К ОПЛАТЕ", else on the first with "ИТОГ" (ИТОГО as
// well); printed after the keyword, or alone on the next line when the columns were read
// apart. A bill that gives both ("Итого", a discount, "К оплате") was paid the second.
std::optional<FoundTotal> find_total(const std::vector<TextLine>& lines) {
  for (std::u32string_view keyword :
       {std::u32string_view(U"К ОПЛАТЕ"), std::u32string_view(U"ИТОГ")}) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!is_total_line(lines[i], keyword)) continue;
      std::optional<double> amount = last_amount(lines[i].text, lines[i].fold.find(keyword));
      if (!amount && i + 1 < lines.size() && letter_count(lines[i + 1].text) == 0) {
        amount = last_amount(lines[i + 1].text, 0);
      }
      if (amount && *amount > 0) return FoundTotal{rounded_to_kopeck(*amount), i};
    }
  }
  return std::nullopt;
}

// ---- items ----

constexpr std::array<std::u32string_view, 14> kNotItemWords = {
    U"ИНН",      U"НДС",     U"ИТОГ",  U"ОПЛАТ", U"СДАЧ",   U"НАЛИЧН", U"БЕЗНАЛ",
    U"ЭЛЕКТРОН", U"ПОЛУЧЕН", U"СКИДК", U"СМЕНА", U"КАССИР", U"ВСЕГО",  U"ПОДЫТОГ"};

bool is_item_candidate(const TextLine& line) {
  for (std::u32string_view word : kNotItemWords) {
    if (contains(line.fold, word)) return false;
  }
  for (std::u32string_view word : {U"ФН", U"ФД", U"ФП", U"РН", U"ККТ"}) {
    if (find_word(line.fold, word) != std::u32string::npos) return false;
  }
  return true;
}

bool is_multiplication_sign(char32_t folded_char) {
  return folded_char == U'Х' || folded_char == U'*' || folded_char == U'×';
}

// The unit before a multiplication sign ("2 шт x 45.00"); empty when it is none of the usual.
std::string unit_word(std::u32string_view folded_word, std::u32string_view word) {
  for (std::u32string_view unit : {U"ШТ", U"КГ", U"Г", U"Л", U"М", U"УП", U"УПАК", U"ПАК"}) {
    if (trimmed(folded_word, U".") == unit) return code_points_to_utf8(trimmed(word, U"."));
  }
  return {};
}

struct ItemNumbers {
  double quantity = 0;
  double price = 0;
  double amount = 0;
  std::string unit;
  std::size_t begin = 0;  // where the numbers start: the name is what stands before
};

bool product_matches(const ScannedNumber& a, const ScannedNumber& b, const ScannedNumber& sum) {
  return sum.decimals == 2 && std::fabs(a.value * b.value - sum.value) < 0.011;
}

// Of two factors, the quantity is the one not written with two decimals ("1.000", "2"); the
// price is written with kopecks.
void assign_factors(ItemNumbers& item, const ScannedNumber& a, const ScannedNumber& b) {
  const bool a_is_price = a.decimals == 2 && b.decimals != 2;
  item.quantity = a_is_price ? b.value : a.value;
  item.price = a_is_price ? a.value : b.value;
}

// The quantity and price of "a [unit] x b"; nothing when the text between them is not a
// multiplication sign with at most a usual unit before it.
std::optional<ItemNumbers> multiplied(const TextLine& line, const ScannedNumber& a,
                                      const ScannedNumber& b) {
  const std::u32string_view sign_gap =
      trimmed(std::u32string_view(line.fold).substr(a.end, b.begin - a.end));
  if (sign_gap.empty() || !is_multiplication_sign(sign_gap.back())) return std::nullopt;
  ItemNumbers item;
  item.begin = a.begin;
  const std::u32string_view unit_folded = trimmed(sign_gap.substr(0, sign_gap.size() - 1));
  if (!unit_folded.empty()) {
    const std::size_t unit_at = unit_folded.data() - line.fold.data();
    item.unit =
        unit_word(unit_folded, std::u32string_view(line.text).substr(unit_at, unit_folded.size()));
    if (item.unit.empty()) return std::nullopt;
  }
  assign_factors(item, a, b);
  if (item.quantity <= 0 || item.price <= 0) return std::nullopt;
  return item;
}

std::vector<ScannedNumber> amounts_of(const TextLine& line) {
  std::vector<ScannedNumber> numbers;
  for (const ScannedNumber& n : scan_numbers(line.text, false)) {
    if (!n.percent) numbers.push_back(n);
  }
  return numbers;
}

// "qty [unit] x price [=] sum" or three columns "qty price sum", each with a product that
// agrees with its sum, ending the line.
std::optional<ItemNumbers> item_numbers(const TextLine& line) {
  const std::vector<ScannedNumber> numbers = amounts_of(line);
  if (numbers.size() < 3) return std::nullopt;
  const ScannedNumber& a = numbers[numbers.size() - 3];
  const ScannedNumber& b = numbers[numbers.size() - 2];
  const ScannedNumber& sum = numbers.back();
  if (letter_count(std::u32string_view(line.text).substr(sum.end)) > 3) return std::nullopt;
  if (!trimmed(std::u32string_view(line.fold).substr(b.end, sum.begin - b.end), U"=").empty() ||
      !product_matches(a, b, sum)) {
    return std::nullopt;
  }
  std::optional<ItemNumbers> item;
  if (trimmed(std::u32string_view(line.fold).substr(a.end, b.begin - a.end)).empty()) {
    if (b.decimals != 2 || a.value <= 0) return std::nullopt;  // columns: the price has kopecks
    item.emplace();
    item->begin = a.begin;
    item->quantity = a.value;
    item->price = b.value;
  } else {
    item = multiplied(line, a, b);
    if (!item) return std::nullopt;
  }
  item->amount = sum.value;
  return item;
}

// A line that is "qty [unit] x price" and nothing else: the sum stands on the name's line.
std::optional<ItemNumbers> factors_alone(const TextLine& line) {
  const std::vector<ScannedNumber> numbers = amounts_of(line);
  if (numbers.size() != 2 ||
      !trimmed(std::u32string_view(line.text).substr(0, numbers[0].begin)).empty() ||
      !trimmed(std::u32string_view(line.text).substr(numbers[1].end)).empty()) {
    return std::nullopt;
  }
  return multiplied(line, numbers[0], numbers[1]);
}

// The sum that ends a name's line ("Хлеб белый    =90.00").
std::optional<ScannedNumber> trailing_sum(const TextLine& line) {
  const std::vector<ScannedNumber> numbers = amounts_of(line);
  if (numbers.empty()) return std::nullopt;
  const ScannedNumber& sum = numbers.back();
  if (sum.decimals != 2 || !trimmed(std::u32string_view(line.text).substr(sum.end)).empty()) {
    return std::nullopt;
  }
  return sum;
}

// An item's name without a leading position number ("1.", "2)") and the separators around it.
std::u32string item_name(std::u32string_view text) {
  std::u32string_view name = trimmed(text, U".,:;-=*");
  std::size_t i = 0;
  while (i < name.size() && is_digit(name[i])) ++i;
  if (i > 0 && i < name.size() && (name[i] == U'.' || name[i] == U')')) {
    name = trimmed(name.substr(i + 1), U".,:;-=*");
  }
  return std::u32string(name);
}

Json item_json(const std::u32string& name, const ItemNumbers& n) {
  Json item = Json::object();
  item["name"] = code_points_to_utf8(name);
  item["quantity"] = n.quantity;
  item["unit"] = n.unit.empty() ? "шт" : n.unit;
  item["price"] = rounded_to_kopeck(n.price);
  item["amount"] = rounded_to_kopeck(n.amount);
  return item;
}

// Item lines before the total: the numbers with the name before them on the same line, or,
// when a line holds the numbers alone, the name on the line above.
Json find_items(const std::vector<TextLine>& lines, std::size_t before) {
  Json items = Json::array();
  std::vector<bool> used(lines.size(), false);
  for (std::size_t i = 0; i < before && i < lines.size(); ++i) {
    if (!is_item_candidate(lines[i])) continue;
    const std::optional<ItemNumbers> numbers = item_numbers(lines[i]);
    if (!numbers) {
      // "Хлеб белый  90.00" above "2 x 45.00".
      const std::optional<ItemNumbers> factors = factors_alone(lines[i]);
      if (!factors || i == 0 || used[i - 1] || !is_item_candidate(lines[i - 1]) ||
          item_numbers(lines[i - 1])) {
        continue;
      }
      const std::optional<ScannedNumber> sum = trailing_sum(lines[i - 1]);
      if (!sum || std::fabs(factors->quantity * factors->price - sum->value) >= 0.011) continue;
      const std::u32string name =
          item_name(std::u32string_view(lines[i - 1].text).substr(0, sum->begin));
      if (letter_count(name) < 2) continue;
      ItemNumbers item = *factors;
      item.amount = sum->value;
      used[i - 1] = used[i] = true;
      items.push_back(item_json(name, item));
      continue;
    }
    std::u32string name = item_name(std::u32string_view(lines[i].text).substr(0, numbers->begin));
    if (letter_count(name) < 2) {
      if (i == 0 || used[i - 1] || !is_item_candidate(lines[i - 1]) || item_numbers(lines[i - 1])) {
        continue;
      }
      name = item_name(lines[i - 1].text);
      if (letter_count(name) < 2) continue;
      used[i - 1] = true;
    }
    used[i] = true;
    items.push_back(item_json(name, *numbers));
  }
  return items;
}

bool items_add_up(const Json& items, double total) {
  if (items.empty()) return false;
  double sum = 0;
  for (const Json& item : items) sum += item["amount"].get<double>();
  return std::fabs(sum - total) < 0.005;
}

}  // namespace

std::optional<Json> read_offline_receipt(std::string_view ocr_text, const OfflineFiscalHint& hint) {
  const std::vector<TextLine> lines = text_lines(ocr_text);
  const std::optional<FoundTotal> text_total = find_total(lines);
  std::optional<double> total;
  if (text_total) total = text_total->amount;
  if (hint.total_amount && *hint.total_amount > 0) total = rounded_to_kopeck(*hint.total_amount);
  if (!total) return std::nullopt;

  // The seller and the items are printed above the first total line; below it come discounts,
  // payment and fiscal lines, with the fiscal operator's name among them.
  std::size_t body_end = lines.size();
  if (text_total) {
    body_end = text_total->line;
    for (std::size_t i = 0; i < body_end; ++i) {
      if (is_total_line(lines[i], U"ИТОГ") || is_total_line(lines[i], U"К ОПЛАТЕ")) body_end = i;
    }
  }
  Json receipt = Json::object();
  receipt["supplier_name"] = find_seller(lines, body_end);
  receipt["inn"] = find_inn(lines);
  receipt["receipt_number"] =
      hint.receipt_number.empty() ? find_receipt_number(lines) : hint.receipt_number;
  receipt["receipt_date"] = hint.receipt_date.empty() ? find_date(lines) : hint.receipt_date;
  receipt["total_amount"] = *total;
  Json items = find_items(lines, body_end);
  receipt["items"] =
      items_add_up(items, *total) ? std::move(items) : Json::array({generic_item(*total)});
  return receipt;
}

}  // namespace avans::offline
