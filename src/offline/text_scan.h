// Scanning lines of OCR text. A receipt read by OCR mixes Cyrillic and Latin look-alikes
// ("OOO" in Latin letters, "ИHH" with a Latin H), misreads a zero as the letter О inside a
// number, and prints amounts with a point or a comma. Lines are held as code points so that
// a folded copy lines up with the original character for character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace avans::offline {

std::u32string utf8_to_code_points(std::string_view text);
std::string code_points_to_utf8(std::u32string_view text);

// Upper case, Ё as Е, and the Latin capitals that look like Cyrillic ones as those: the form
// in which keywords are looked for. One code point in, one out.
char32_t fold_letter(char32_t c);

// The Cyrillic capital that a Latin capital looks like (A, B, C, E, H, K, M, O, P, T, X, Y); 0 for
// any other code point.
char32_t latin_capital_look_alike(char32_t c);
std::u32string folded(std::u32string_view line);

bool is_letter(char32_t c);  // Latin or Cyrillic
bool is_digit(char32_t c);   // ASCII 0-9
bool is_space(char32_t c);   // space, tab, no-break space

// The digit a character stands for inside a number, the letters it is misread as (О, З, l, I,
// б) included; -1 for any other character.
int digit_of(char32_t c);

// A number found in a line. `decimals` counts the digits after the point or comma (0 for a
// whole number); `begin` and `end` are code-point positions in the line.
struct ScannedNumber {
  double value = 0;
  int decimals = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool percent = false;  // directly followed by "%"
};

// The numbers of a line in their order. Inside a number (after its first real digit) the
// letters О, З, l, I and б stand for the digits they are misread from. With
// `join_thousands`, groups of three digits after single spaces continue a number ("1 234,56"),
// which suits a line holding one amount but not a row of columns ("2 450.00").
std::vector<ScannedNumber> scan_numbers(std::u32string_view line, bool join_thousands);

// `line` without spaces and the given punctuation at both ends.
std::u32string_view trimmed(std::u32string_view line, std::u32string_view also = U"");

// The position of `word` in `folded_line` as a whole word (no letter or digit on either side),
// from `start`; npos when absent.
std::size_t find_word(std::u32string_view folded_line, std::u32string_view word,
                      std::size_t start = 0);

}  // namespace avans::offline
