#include "offline/line_mending.h"

#include "offline/text_scan.h"

namespace avans::offline {
namespace {

bool is_cyrillic(char32_t c) { return c >= U'\u0400' && c <= U'\u04FF'; }
bool is_latin(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// The Cyrillic letter a Latin one is taken for; 0 when it looks like none.
char32_t cyrillic_look_alike(char32_t c, bool capitals_only) {
  if (const char32_t capital = latin_capital_look_alike(c); capital != 0) return capital;
  if (capitals_only) return 0;
  switch (c) {
    case U'a':
      return U'а';
    case U'c':
      return U'с';
    case U'e':
      return U'е';
    case U'o':
      return U'о';
    case U'p':
      return U'р';
    case U'x':
      return U'х';
    case U'y':
      return U'у';
    case U'k':
      return U'к';
    case U'm':
      return U'м';
    default:
      return 0;
  }
}

bool is_number_end(std::u32string_view line, std::size_t i) {
  return i > 0 && is_digit(line[i - 1]);
}

// The length of a ruble sign at `at` that ends there as a word: "₽", "Р", "р", "р.", "руб",
// "руб.", "РУБ"; 0 when there is none.
std::size_t ruble_sign_at(std::u32string_view line, std::size_t at) {
  auto ends_word = [&](std::size_t end) {
    return end >= line.size() || is_space(line[end]) || line[end] == U',' || line[end] == U';';
  };
  if (line[at] == U'₽') return 1;
  for (std::u32string_view sign :
       {U"руб.", U"РУБ.", U"руб", U"РУБ", U"р.", U"Р.", U"р", U"Р", U"P"}) {
    if (line.substr(at, sign.size()) == sign && ends_word(at + sign.size())) return sign.size();
  }
  return 0;
}

bool is_multiplication(char32_t c) {
  return c == U'x' || c == U'X' || c == U'х' || c == U'Х' || c == U'*' || c == U'×';
}

}  // namespace

std::u32string mended_line(std::u32string_view line) {
  std::u32string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A ruble sign anywhere, or a ruble's letters right after an amount or one space after it.
    if (line[i] == U'₽') continue;
    if (is_number_end(line, i)) {
      const std::size_t at = is_space(line[i]) && i + 1 < line.size() ? i + 1 : i;
      if (const std::size_t length = ruble_sign_at(line, at); length > 0) {
        i = at + length - 1;
        continue;
      }
    }
    // "Зх 104.50": a lone letter taken for a digit at the start of a quantity.
    // Beside the letters a digit is read as inside numbers, a capital L stands for a 1 here.
    const bool word_start = i == 0 || is_space(line[i - 1]);
    const int digit = line[i] == U'L' ? 1 : digit_of(line[i]);
    if (word_start && !is_digit(line[i]) && digit >= 0 && line[i] != U'|') {
      std::size_t j = i + 1;
      while (j < line.size() && is_space(line[j])) ++j;
      if (j + 1 < line.size() && j > i && is_multiplication(line[j])) {
        std::size_t k = j + 1;
        while (k < line.size() && is_space(line[k])) ++k;
        if (k < line.size() && is_digit(line[k]) && (j == i + 1 || j == i + 2)) {
          out.push_back(static_cast<char32_t>(U'0' + digit));
          continue;
        }
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

std::u32string cyrillic_name(std::u32string_view name) {
  bool any_cyrillic = false;
  for (char32_t c : name) any_cyrillic = any_cyrillic || is_cyrillic(c);
  if (!any_cyrillic) return std::u32string(name);
  std::u32string out(name);
  std::size_t start = 0;
  while (start < out.size()) {
    while (start < out.size() && !is_letter(out[start]) && !is_digit(out[start])) ++start;
    std::size_t end = start;
    while (end < out.size() && (is_letter(out[end]) || is_digit(out[end]))) ++end;
    bool cyrillic = false, latin = false, all_look_alike_capitals = true, letters = false;
    for (std::size_t i = start; i < end; ++i) {
      const char32_t c = out[i];
      if (is_cyrillic(c)) cyrillic = true;
      if (is_latin(c)) {
        latin = true;
        if (cyrillic_look_alike(c, true) == 0) all_look_alike_capitals = false;
      }
      if (is_letter(c)) letters = true;
    }
    const bool mixed = cyrillic && latin;
    const bool look_alike_word = latin && !cyrillic && all_look_alike_capitals && end - start >= 2;
    if (letters && (mixed || look_alike_word)) {
      for (std::size_t i = start; i < end; ++i) {
        if (const char32_t c = cyrillic_look_alike(out[i], !mixed); c != 0) out[i] = c;
        // Digits between letters of such a word are the letters they look like.
        const bool between_letters =
            i > start && i + 1 < end && is_letter(out[i - 1]) && !is_digit(out[i + 1]);
        const bool last_after_letter = i + 1 == end && i > start && is_letter(out[i - 1]);
        if ((between_letters || last_after_letter || (i == start && i + 1 < end)) &&
            (out[i] == U'3' || out[i] == U'0')) {
          out[i] = out[i] == U'3' ? U'З' : U'О';
        }
      }
    }
    start = end;
  }
  return out;
}

}  // namespace avans::offline
