#include "offline/text_scan.h"

#include <cmath>

#include "common/utf8.h"

namespace avans::offline {

int digit_of(char32_t c) {
  if (is_digit(c)) return static_cast<int>(c - U'0');
  switch (c) {
    case U'О':
    case U'о':
    case U'O':
    case U'o':
      return 0;
    case U'З':
    case U'з':
      return 3;
    case U'l':
    case U'I':
    case U'|':
      return 1;
    case U'б':
      return 6;
    default:
      return -1;
  }
}

bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00A0'; }

namespace {

// A misread letter counts as a digit only where it is not the start of a word: "1О0" is 100,
// but the "О" of "1 Оплата" or of "2Огурца" is a letter.
bool continues_number(std::u32string_view line, std::size_t i) {
  if (i >= line.size()) return false;
  if (is_digit(line[i])) return true;
  if (digit_of(line[i]) < 0) return false;
  std::size_t j = i + 1;
  while (j < line.size() && !is_digit(line[j]) && digit_of(line[j]) >= 0) ++j;
  return j >= line.size() || !is_letter(line[j]);
}

}  // namespace

// A byte that starts no valid sequence (a stray continuation, a truncated or overlong form, a
// surrogate, a code point past U+10FFFF) is one U+FFFD: decoded as it stood, such bytes would
// come out of code_points_to_utf8 as text that is no UTF-8, or an overlong "/" as a real one.
std::u32string utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(utf8_code_point(text, i, length));
    i += length;
  }
  return out;
}

std::string code_points_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

char32_t latin_capital_look_alike(char32_t c) {
  switch (c) {
    case U'A':
      return U'А';
    case U'B':
      return U'В';
    case U'C':
      return U'С';
    case U'E':
      return U'Е';
    case U'H':
      return U'Н';
    case U'K':
      return U'К';
    case U'M':
      return U'М';
    case U'O':
      return U'О';
    case U'P':
      return U'Р';
    case U'T':
      return U'Т';
    case U'X':
      return U'Х';
    case U'Y':
      return U'У';
    default:
      return 0;
  }
}

char32_t fold_letter(char32_t c) {
  if (c >= U'a' && c <= U'z') c -= 0x20;
  if (c >= U'а' && c <= U'я') c -= 0x20;
  if (c == U'ё' || c == U'Ё') return U'Е';
  const char32_t cyrillic = latin_capital_look_alike(c);
  return cyrillic != 0 ? cyrillic : c;
}

std::u32string folded(std::u32string_view line) {
  std::u32string out(line);
  for (char32_t& c : out) c = fold_letter(c);
  return out;
}

bool is_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'\u0400' && c <= U'\u04FF');
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::vector<ScannedNumber> scan_numbers(std::u32string_view line, bool join_thousands) {
  std::vector<ScannedNumber> numbers;
  std::size_t i = 0;
  while (i < line.size()) {
    // A number starts at a real digit that does not continue a word ("ФН2" is no number),
    // though it may follow a multiplication sign written as the letter x ("2х210.00").
    // Or a unit glued to that sign ("2 штх120.00").
    auto after_sign = [&] {
      if (fold_letter(line[i - 1]) != U'Х') return false;
      if (i == 1 || is_digit(line[i - 2]) || is_space(line[i - 2]) || line[i - 2] == U'.') {
        return true;
      }
      std::size_t word = i - 1;
      while (word > 0 && is_letter(line[word - 1])) --word;
      std::u32string unit = folded(line.substr(word, i - 1 - word));
      return unit == U"ШТ" || unit == U"КГ" || unit == U"Л" || unit == U"WТ";
    };
    if (!is_digit(line[i]) || (i > 0 && is_letter(line[i - 1]) && !after_sign())) {
      ++i;
      continue;
    }
    ScannedNumber n;
    n.begin = i;
    // All digits as one whole number, divided by the power of ten at the end, so "0.45" is
    // the double nearest 0.45 and not a sum of rounded parts.
    double digits = 0;
    int whole_digits = 0;
    auto read_whole = [&] {
      while (continues_number(line, i)) {
        digits = digits * 10 + digit_of(line[i]);
        ++whole_digits;
        ++i;
      }
    };
    read_whole();
    if (join_thousands && whole_digits <= 3) {
      // "1 234 567,89": each further group is exactly three digits after one space.
      while (i + 4 <= line.size() && is_space(line[i]) && is_digit(line[i + 1]) &&
             is_digit(line[i + 2]) && is_digit(line[i + 3]) &&
             (i + 4 == line.size() || !is_digit(line[i + 4]))) {
        ++i;
        read_whole();
      }
    }
    // The kopecks after the point or comma. OCR sometimes puts a space after the point
    // ("179. 90"), or reads the point of a sum printed after "=" as a space ("=89 90"); either
    // is taken only before exactly two digits that end the number.
    auto digits_end_at = [&](std::size_t k, std::size_t count) {
      for (std::size_t d = 0; d < count; ++d) {
        if (k + d >= line.size() || !is_digit(line[k + d])) return false;
      }
      const std::size_t end = k + count;
      return end == line.size() || !(is_digit(line[end]) || line[end] == U'.' || line[end] == U',');
    };
    auto two_digits_end_at = [&](std::size_t k) { return digits_end_at(k, 2); };
    const bool after_equals =
        (n.begin >= 1 && line[n.begin - 1] == U'=') ||
        (n.begin >= 2 && is_space(line[n.begin - 1]) && line[n.begin - 2] == U'=');
    bool separator = i < line.size() && (line[i] == U'.' || line[i] == U',');
    // A weight's three decimals after a space too ("0. 743 кг"), when the whole part is small.
    if (separator && i + 1 < line.size() && is_space(line[i + 1]) &&
        (two_digits_end_at(i + 2) || (whole_digits == 1 && digits_end_at(i + 2, 3)))) {
      ++i;
    } else if (!separator && i + 1 < line.size() && is_space(line[i]) &&
               (line[i + 1] == U'.' || line[i + 1] == U',') && two_digits_end_at(i + 2)) {
      // ... or a space before the point ("=2622 .00").
      ++i;
      separator = true;
    } else if (!separator && after_equals && i < line.size() && is_space(line[i]) &&
               two_digits_end_at(i + 1)) {
      separator = true;
    }
    if (separator && i + 1 < line.size() && is_digit(line[i + 1])) {
      ++i;
      while (continues_number(line, i)) {
        digits = digits * 10 + digit_of(line[i]);
        ++n.decimals;
        ++i;
      }
    }
    n.value = digits / std::pow(10.0, n.decimals);
    n.end = i;
    n.percent = i < line.size() && line[i] == U'%';
    // Digits past the range of doubles are no amount: taken, they made an infinite total.
    if (std::isfinite(n.value)) numbers.push_back(n);
  }
  return numbers;
}

std::u32string_view trimmed(std::u32string_view line, std::u32string_view also) {
  auto drop = [&](char32_t c) { return is_space(c) || also.find(c) != std::u32string_view::npos; };
  while (!line.empty() && drop(line.front())) line.remove_prefix(1);
  while (!line.empty() && drop(line.back())) line.remove_suffix(1);
  return line;
}

std::size_t find_word(std::u32string_view folded_line, std::u32string_view word,
                      std::size_t start) {
  auto word_char = [](char32_t c) { return is_letter(c) || is_digit(c); };
  for (std::size_t at = folded_line.find(word, start); at != std::u32string_view::npos;
       at = folded_line.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !word_char(folded_line[at - 1])) &&
        (end == folded_line.size() || !word_char(folded_line[end]))) {
      return at;
    }
  }
  return std::u32string_view::npos;
}

}  // namespace avans::offline
