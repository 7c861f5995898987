#include "offline/receipt_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/calendar_date.h"
#include "common/generic_item.h"
#include "common/inn.h"
#include "offline/line_mending.h"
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
    const std::u32string text =
        mended_line(utf8_to_code_points(ocr_text.substr(start, end - start)));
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

// The ИНН of the fiscal data operators most receipts name: never the seller's.
constexpr std::array<std::u32string_view, 8> kOperatorInns = {
    U"7704211201", U"7709364346", U"7605016030", U"7704358518",
    U"9715260691", U"6658497833", U"4029017981", U"7841465198"};
constexpr std::array<std::u32string_view, 8> kOperatorNames = {U"ТАКСКОМ",
                                                               U"ТЕНЗОР",
                                                               U"ЭВОТОР",
                                                               U"КОНТУР",
                                                               U"АСТРАЛ",
                                                               U"ПЕТЕР-СЕРВИС",
                                                               U"ЭНЕРГЕТИЧЕСКИЕ СИСТЕМЫ",
                                                               U"ПЛАТФОРМА ОФД"};

// The line with its zeros and threes as the letters О and З, which OCR gives for them in
// labels and legal forms ("000" for ООО, "0ФД" for ОФД).
std::u32string digits_as_letters(std::u32string_view fold) {
  std::u32string out(fold);
  for (char32_t& c : out) {
    if (c == U'0') c = U'О';
    if (c == U'3') c = U'З';
  }
  return out;
}

// Lines of the fiscal operator, whose name and ИНН a receipt also prints, are not the seller's:
// its label, even misread ("0ФД:", or "000:" before the operator's own ООО), the word
// "оператор", or the name of a well-known operator.
bool names_fiscal_operator(const TextLine& line) {
  const std::u32string letters = digits_as_letters(line.fold);
  if (contains(letters, U"ОФД") || contains(letters, U"ОПЕРАТОР")) return true;
  const std::u32string_view start = trimmed(letters);
  if (start.size() > 4 && start.substr(0, 4) == U"ООО:") return true;
  for (std::u32string_view name : kOperatorNames) {
    if (contains(line.fold, name)) return true;
  }
  return false;
}

bool is_operator_inn(std::string_view inn) {
  for (std::u32string_view known : kOperatorInns) {
    if (code_points_to_utf8(known) == inn) return true;
  }
  return false;
}

// ---- seller ----

constexpr std::array<std::u32string_view, 24> kShortForms = {
    U"ООО", U"ОАО", U"ЗАО",  U"ПАО",   U"НАО",  U"АО",   U"ИП",  U"АНО",
    U"МУП", U"ГУП", U"ФГУП", U"НКО",   U"ГБУ",  U"ГКУ",  U"ГАУ", U"МБУ",
    U"МКУ", U"МАУ", U"ФГБУ", U"ФГБОУ", U"ГБОУ", U"ГБУЗ", U"ТСЖ", U"КФХ"};
constexpr std::array<std::u32string_view, 4> kLongForms = {
    U"ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ", U"ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО",
    U"АКЦИОНЕРНОЕ ОБЩЕСТВО", U"ИНДИВИДУАЛЬНЫЙ ПРЕДПРИНИМАТЕЛЬ"};

// The seller's line from its legal form on, up to an ИНН on the same line. OCR reads ООО as
// "000" and ЗАО as "3АО", so the short forms are looked for with those digits as letters and
// written back in their proper letters.
std::string seller_in(const TextLine& line) {
  const std::u32string as_letters = digits_as_letters(line.fold);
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
  // The double quotes OCR reads as curly ones in either order are written straight, and what
  // OCR adds after the closing one (specks read as "’", "a") is dropped when it is no word.
  for (char32_t& c : name) {
    if (c == U'“' || c == U'”' || c == U'„') c = U'"';
  }
  if (const std::size_t open = name.find_first_of(U"\"«"); open != std::u32string::npos) {
    const std::size_t close = name.find_first_of(U"\"»", open + 1);
    if (close != std::u32string::npos &&
        letter_count(std::u32string_view(name).substr(close + 1)) < 3) {
      name.resize(close + 1);
    }
  }
  name = cyrillic_name(trimmed(name, U",;:"));
  return letter_count(name) > static_cast<int>(form.size()) ? code_points_to_utf8(name) : "";
}

std::optional<std::size_t> seller_line_of(const std::vector<TextLine>& lines, std::size_t before) {
  for (std::size_t i = 0; i < before && i < lines.size(); ++i) {
    if (names_fiscal_operator(lines[i])) continue;
    if (!seller_in(lines[i]).empty()) return i;
  }
  return std::nullopt;
}

std::string find_seller(const std::vector<TextLine>& lines, std::size_t before) {
  const std::optional<std::size_t> at = seller_line_of(lines, before);
  return at ? seller_in(lines[*at]) : std::string();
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
std::string find_inn(const std::vector<TextLine>& lines, std::optional<std::size_t> seller_line) {
  for (const TextLine& line : lines) {
    if (names_fiscal_operator(line)) continue;
    for (std::size_t at = line.fold.find(U"ИНН"); at != std::u32string::npos;
         at = line.fold.find(U"ИНН", at + 3)) {
      if (std::string inn = inn_after(line, at); !inn.empty() && !is_operator_inn(inn)) return inn;
    }
  }
  for (const TextLine& line : lines) {
    if (names_fiscal_operator(line)) continue;
    for (std::size_t at : loose_inn_labels(line)) {
      if (std::string inn = inn_after(line, at); !inn.empty() && !is_operator_inn(inn)) return inn;
    }
  }
  // The line right after the seller's is its ИНН: there a label read as anything short
  // ("МИНИ", "WHH") before a number whose check digits are right will do.
  if (seller_line && *seller_line + 1 < lines.size()) {
    const TextLine& line = lines[*seller_line + 1];
    std::size_t at = 0;
    while (at < line.text.size() && !is_digit(line.text[at])) ++at;
    const bool phone = contains(line.fold, U"ТЕЛ") || contains(line.text, U'+');
    if (!phone && at >= 3 && at <= 7 &&
        letter_count(std::u32string_view(line.text).substr(0, at)) <= 4) {
      if (std::string inn = inn_after(line, at - 3); !inn.empty() && !is_operator_inn(inn)) {
        return inn;
      }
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
  const int c = read_digits(s, i, 1, n1 == 4 ? 2 : 4, n3);
  // "2024-08-24T12:54" with its T read as a digit or a stroke: "2024-08-24112:54".
  const bool iso_time_after = n1 == 4 && n3 == 2 && i + 3 < s.size() && contains(U"17lI|", s[i]) &&
                              is_digit(s[i + 1]) && is_digit(s[i + 2]) && s[i + 3] == U':';
  if (c < 0 || !(alone(i) || iso_time_after)) return {};
  int day = a, month = b, year = c;
  if (n1 == 4 && n3 <= 2) {
    day = c;
    year = a;
  } else if (n1 > 2 || (n3 != 2 && n3 != 4)) {
    return {};
  } else if (n3 == 2) {
    year = 2000 + c;
  }
  // A day's leading zero read as the digit it looks like with its dot or stroke ("95.03.2024"
  // in a monospace font): a day that cannot be is read with that digit as 0, if that day can.
  if (!is_receipt_date(day, month, year) && n1 == 2 && n3 == 4 && contains(U"689", s[start]) &&
      is_receipt_date(day % 10, month, year)) {
    day %= 10;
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
  // A register prints its fiscal block as "ФН: …", "ФД: …", "ФП: …", one a line: the line
  // between those of ФН and ФП is the document's number whatever its short label was read as.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (find_word(lines[i - 1].fold, U"ФН") == std::u32string::npos ||
        find_word(lines[i + 1].fold, U"ФП") == std::u32string::npos) {
      continue;
    }
    const TextLine& line = lines[i];
    const std::size_t colon = line.text.find(U':');
    if (colon == std::u32string::npos || colon > 4) continue;
    const std::string n = digits_after(line, colon + 1, U"");
    const std::size_t end = line.text.find_first_not_of(U" 0123456789", colon + 1);
    if (!n.empty() && n.size() <= 10 && end == std::u32string::npos) return n;
  }
  // Else the number after "Чек №", or an invoice's after "Счёт №".
  for (std::u32string_view word : {std::u32string_view(U"ЧЕК"), std::u32string_view(U"СЧЕТ")}) {
    for (const TextLine& line : lines) {
      for (std::size_t at = find_word(line.fold, word); at != std::u32string::npos;
           at = find_word(line.fold, word, at + 1)) {
        std::size_t i = at + word.size();
        while (i < line.text.size() && is_space(line.text[i])) ++i;
        if (i < line.text.size() && contains(U"№N#", line.fold[i])) {
          if (std::string n = digits_after(line, i + 1, U""); !n.empty()) return n;
        }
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

// A lone digit right after an amount with kopecks: the ruble sign as OCR reads it now and then
// ("1065.00 0", "885.00 2").
bool is_misread_ruble_sign(std::u32string_view text, const std::vector<ScannedNumber>& numbers,
                           std::size_t k) {
  const ScannedNumber& n = numbers[k];
  if (k == 0 || n.decimals != 0 || n.end != n.begin + 1) return false;
  const ScannedNumber& before = numbers[k - 1];
  return before.decimals == 2 && trimmed(text.substr(before.end, n.begin - before.end)).empty() &&
         (n.end == text.size() || is_space(text[n.end]));
}

std::optional<double> last_amount(std::u32string_view text, std::size_t from) {
  std::optional<double> amount;
  const std::vector<ScannedNumber> numbers = scan_numbers(text, true);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const ScannedNumber& n = numbers[k];
    if (n.begin >= from && !n.percent && !is_misread_ruble_sign(text, numbers, k)) amount = n.value;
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

constexpr std::array<std::u32string_view, 16> kNotItemWords = {
    U"ИНН",     U"НДС",   U"ИТОГ",  U"ОПЛАТ",  U"СДАЧ",  U"НАЛИЧН",  U"БЕЗНАЛ",   U"ЭЛЕКТРОН",
    U"ПОЛУЧЕН", U"СКИДК", U"СМЕНА", U"КАССИР", U"ВСЕГО", U"ПОДЫТОГ", U"КАССОВЫЙ", U"ПРИХОД"};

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

// The unit before a multiplication sign ("2 шт x 45.00") in its usual short form; empty when it
// is none of the usual. OCR reads "шт" as the Latin "wt", "wT" or "LLIT".
std::string unit_word(std::u32string_view folded_word) {
  static constexpr std::pair<std::u32string_view, const char*> kUnits[] = {
      {U"ШТ", "шт"}, {U"WТ", "шт"},     {U"WR", "шт"},     {U"LLIТ", "шт"}, {U"ШТУК", "шт"},
      {U"КГ", "кг"}, {U"КR", "кг"},     {U"Г", "г"},       {U"Л", "л"},     {U"М", "м"},
      {U"УП", "уп"}, {U"УПАК", "упак"}, {U"ПАК", "пак"},   {U"СУТ", "сут"}, {U"Ч", "ч"},
      {U"ЧАС", "ч"}, {U"НОЧ", "ночь"},  {U"НОЧЬ", "ночь"}, {U"УСЛ", "усл"}};
  const std::u32string_view bare = trimmed(folded_word, U".");
  for (const auto& [unit, name] : kUnits) {
    if (bare == unit) return name;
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
  std::u32string_view sign_gap =
      trimmed(std::u32string_view(line.fold).substr(a.end, b.begin - a.end), U":");
  if (sign_gap.empty() || !is_multiplication_sign(sign_gap.back())) return std::nullopt;
  sign_gap.remove_suffix(1);
  // The sign read twice ("xX", "Хх"), as OCR reads a "×" now and then.
  if (!sign_gap.empty() && is_multiplication_sign(sign_gap.back()) &&
      (sign_gap.size() == 1 || !is_letter(sign_gap[sign_gap.size() - 2]))) {
    sign_gap.remove_suffix(1);
  }
  ItemNumbers item;
  item.begin = a.begin;
  const std::u32string_view unit_folded = trimmed(sign_gap, U":");
  if (!unit_folded.empty()) {
    item.unit = unit_word(unit_folded);
    if (item.unit.empty()) return std::nullopt;
  }
  assign_factors(item, a, b);
  if (item.quantity <= 0 || item.price <= 0) return std::nullopt;
  return item;
}

// The amounts of a line: its numbers but percentages and ruble signs misread as digits.
std::vector<ScannedNumber> amounts_of(const TextLine& line, bool join_thousands = false) {
  std::vector<ScannedNumber> numbers;
  const std::vector<ScannedNumber> scanned = scan_numbers(line.text, join_thousands);
  for (std::size_t k = 0; k < scanned.size(); ++k) {
    if (!scanned[k].percent && !is_misread_ruble_sign(line.text, scanned, k)) {
      numbers.push_back(scanned[k]);
    }
  }
  return numbers;
}

// "qty [unit] x price [=] sum" or three columns "qty [unit] price sum", each with a product that
// agrees with its sum, ending the line. With `join_thousands`, amounts are read with their
// digit groups ("3 сут 4 500,00 13 500,00", an invoice's table row).
std::optional<ItemNumbers> item_numbers(const TextLine& line, bool join_thousands = false) {
  const std::vector<ScannedNumber> numbers = amounts_of(line, join_thousands);
  if (numbers.size() < 3) return std::nullopt;
  const ScannedNumber& a = numbers[numbers.size() - 3];
  const ScannedNumber& b = numbers[numbers.size() - 2];
  const ScannedNumber& sum = numbers.back();
  if (letter_count(std::u32string_view(line.text).substr(sum.end)) > 3) return std::nullopt;
  const std::u32string_view sum_gap =
      trimmed(std::u32string_view(line.fold).substr(b.end, sum.begin - b.end), U"=");
  // Between price and sum at most a ruble sign read as a digit ("1 x 885.00 2 885.00").
  if (!(sum_gap.empty() || (sum_gap.size() == 1 && is_digit(sum_gap[0]))) ||
      !product_matches(a, b, sum)) {
    return std::nullopt;
  }
  std::optional<ItemNumbers> item;
  const std::u32string_view column_gap =
      trimmed(std::u32string_view(line.fold).substr(a.end, b.begin - a.end));
  const std::string column_unit = column_gap.empty() ? "" : unit_word(column_gap);
  if (column_gap.empty() || !column_unit.empty()) {
    if (b.decimals != 2 || a.value <= 0) return std::nullopt;  // columns: the price has kopecks
    item.emplace();
    item->begin = a.begin;
    item->quantity = a.value;
    item->price = b.value;
    item->unit = column_unit;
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
  item["name"] = code_points_to_utf8(cyrillic_name(name));
  item["quantity"] = n.quantity;
  item["unit"] = n.unit.empty() ? "шт" : n.unit;
  item["price"] = rounded_to_kopeck(n.price);
  item["amount"] = rounded_to_kopeck(n.amount);
  return item;
}

// A table row ("Проживание | 3 сут | 4 500,00 | 13 500,00") with its rules as spaces, so that
// its cells read as columns.
TextLine without_rules(const TextLine& line) {
  TextLine out = line;
  for (std::size_t i = 0; i < out.text.size(); ++i) {
    if (out.text[i] == U'|' || out.text[i] == U'¦') out.text[i] = out.fold[i] = U' ';
  }
  return out;
}

// The numbers of an item line: as a register prints them, else as the columns of a table.
std::optional<ItemNumbers> any_item_numbers(const TextLine& line) {
  if (std::optional<ItemNumbers> numbers = item_numbers(line)) return numbers;
  return item_numbers(without_rules(line), true);
}

bool is_name_alone(const TextLine& line) {
  return is_item_candidate(line) && amounts_of(line).empty() && letter_count(line.text) >= 2;
}

// Item lines before the total: the numbers with the name before them on the same line, or,
// when a line holds the numbers alone, the name on the line above, or on the two lines above
// when the one before those ended the item before.
Json find_items(const std::vector<TextLine>& lines, std::size_t before) {
  Json items = Json::array();
  std::vector<bool> used(lines.size(), false);
  for (std::size_t i = 0; i < before && i < lines.size(); ++i) {
    if (!is_item_candidate(lines[i])) continue;
    const std::optional<ItemNumbers> numbers = any_item_numbers(lines[i]);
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
    std::u32string name = item_name(without_rules(lines[i]).text.substr(0, numbers->begin));
    if (letter_count(name) < 2) {
      if (i == 0 || used[i - 1] || !is_item_candidate(lines[i - 1]) ||
          any_item_numbers(lines[i - 1])) {
        continue;
      }
      name = item_name(lines[i - 1].text);
      if (letter_count(name) < 2) continue;
      used[i - 1] = true;
      if (i >= 3 && used[i - 3] && !used[i - 2] && is_name_alone(lines[i - 2])) {
        name = item_name(lines[i - 2].text) + U" " + name;
        used[i - 2] = true;
      }
    }
    used[i] = true;
    items.push_back(item_json(name, *numbers));
  }
  return items;
}

double items_sum(const Json& items) {
  double sum = 0;
  for (const Json& item : items) sum += item["amount"].get<double>();
  return sum;
}

bool same_amount(double a, double b) { return std::fabs(a - b) < 0.005; }

// ---- discount, VAT, and what vouches for a total ----

// The amount of the first "Скидка" line: items printed at their full prices add up to the sum
// before it.
std::optional<double> find_discount(const std::vector<TextLine>& lines) {
  for (const TextLine& line : lines) {
    if (!contains(line.fold, U"СКИДК")) continue;
    if (std::optional<double> amount = last_amount(line.text, 0); amount && *amount > 0) {
      return rounded_to_kopeck(*amount);
    }
  }
  return std::nullopt;
}

bool is_vat_line(const TextLine& line) {
  return find_word(line.fold, U"НДС") != std::u32string::npos && !contains(line.fold, U"БЕЗ НДС") &&
         !contains(line.fold, U"НЕ ОБЛАГ");
}

// The VAT the receipt names: the sum of its "НДС" lines below the total (a register prints
// one per rate there), else of those above it (an invoice prints them under its table).
std::optional<double> find_vat(const std::vector<TextLine>& lines, std::size_t body_end) {
  for (const bool below : {true, false}) {
    std::optional<double> vat;
    for (std::size_t i = below ? body_end + 1 : 0; i < (below ? lines.size() : body_end); ++i) {
      if (!is_vat_line(lines[i])) continue;
      const std::size_t from = find_word(lines[i].fold, U"НДС");
      if (const std::optional<double> amount = last_amount(lines[i].text, from)) {
        vat = rounded_to_kopeck(vat.value_or(0) + *amount);
      }
    }
    if (vat) return vat;
  }
  return std::nullopt;
}

// A total read from the text alone is taken only when something else on the receipt says the
// same: the items (with their discount), a payment line or another total line of that amount,
// or the VAT of a single rate computed from it. One misread digit then gives no total rather
// than a wrong one.
bool total_is_vouched_for(const std::vector<TextLine>& lines, const FoundTotal& total,
                          bool items_agree) {
  if (items_agree) return true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == total.line) continue;
    const TextLine& line = lines[i];
    const bool paid = contains(line.fold, U"НАЛИЧН") || contains(line.fold, U"БЕЗНАЛ") ||
                      contains(line.fold, U"ЭЛЕКТРОН") || contains(line.fold, U"КАРТ") ||
                      contains(line.fold, U"ПОЛУЧЕНО") || is_total_line(line, U"ИТОГ") ||
                      is_total_line(line, U"К ОПЛАТЕ") || is_total_line(line, U"ВСЕГО");
    if (!paid) continue;
    const std::optional<double> amount = last_amount(line.text, 0);
    if (amount && same_amount(rounded_to_kopeck(*amount), total.amount)) return true;
  }
  for (const TextLine& line : lines) {
    if (!is_vat_line(line)) continue;
    const std::optional<double> vat = last_amount(line.text, find_word(line.fold, U"НДС"));
    if (!vat) continue;
    for (double rate : {20.0, 10.0}) {
      const bool rate_named = contains(line.fold, rate == 20 ? U"20%" : U"10%");
      if (rate_named && same_amount(rounded_to_kopeck(total.amount * rate / (100 + rate)), *vat)) {
        return true;
      }
    }
  }
  return false;
}

// A total alone makes no receipt (a memo has one too): some sign of a cash receipt or an
// invoice must be there as well.
bool shows_a_receipt(const std::vector<TextLine>& lines, bool seller_found) {
  if (seller_found) return true;
  for (const TextLine& line : lines) {
    if (contains(line.fold, U"КАССОВЫЙ ЧЕК") ||
        find_word(line.fold, U"ИНН") != std::u32string::npos ||
        find_word(line.fold, U"СЧЕТ") != std::u32string::npos) {
      return true;
    }
    for (std::u32string_view word : {U"ФН", U"ФД", U"ФП"}) {
      if (find_word(line.fold, word) != std::u32string::npos) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> read_offline_receipt(std::string_view ocr_text, const OfflineFiscalHint& hint) {
  const std::vector<TextLine> lines = text_lines(ocr_text);
  const std::optional<FoundTotal> text_total = find_total(lines);
  const bool from_code = hint.total_amount && *hint.total_amount > 0;
  if (!text_total && !from_code) return std::nullopt;

  // The seller and the items are printed above the first total line; below it come discounts,
  // payment and fiscal lines, with the fiscal operator's name among them.
  std::size_t body_end = lines.size();
  if (text_total) {
    body_end = text_total->line;
    for (std::size_t i = 0; i < body_end; ++i) {
      if (is_total_line(lines[i], U"ИТОГ") || is_total_line(lines[i], U"К ОПЛАТЕ")) body_end = i;
    }
  }
  const std::string seller = find_seller(lines, body_end);
  if (!from_code && !shows_a_receipt(lines, !seller.empty())) return std::nullopt;

  // The items as printed, and with the discount below them when it is what makes them agree.
  Json items = find_items(lines, body_end);
  auto agree_with = [&](double total) {
    if (items.empty()) return false;
    if (same_amount(items_sum(items), total)) return true;
    const std::optional<double> discount = find_discount(lines);
    if (!discount || !same_amount(items_sum(items) - *discount, total)) return false;
    Json line = Json::object();
    line["name"] = "Скидка";
    line["quantity"] = 1;
    line["unit"] = "шт";
    line["price"] = -*discount;
    line["amount"] = -*discount;
    items.push_back(std::move(line));
    return true;
  };
  double total = 0;
  bool items_agree = false;
  if (from_code) {
    total = rounded_to_kopeck(*hint.total_amount);
    items_agree = agree_with(total);
  } else {
    total = text_total->amount;
    items_agree = agree_with(total);
    if (!total_is_vouched_for(lines, *text_total, items_agree)) return std::nullopt;
  }

  Json receipt = Json::object();
  receipt["supplier_name"] = seller;
  receipt["inn"] = find_inn(lines, seller_line_of(lines, body_end));
  receipt["receipt_number"] =
      hint.receipt_number.empty() ? find_receipt_number(lines) : hint.receipt_number;
  receipt["receipt_date"] = hint.receipt_date.empty() ? find_date(lines) : hint.receipt_date;
  receipt["total_amount"] = total;
  const std::optional<double> vat = find_vat(lines, body_end);
  receipt["vat_amount"] = vat && *vat < total ? Json(*vat) : Json(nullptr);
  receipt["items"] = items_agree ? std::move(items) : Json::array({generic_item(total)});
  return receipt;
}

}  // namespace avans::offline
