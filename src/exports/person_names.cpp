#include "exports/person_names.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/utf8.h"

namespace avans::exports {
namespace {

std::string encode(char32_t code) {
  std::string out;
  append_utf8(out, code);
  return out;
}

char32_t upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;  // а-я
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;  // ѐ-џ, ё among them
  return c;
}

bool is_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0x0400 && c <= 0x04FF);
}

// The letters of a word, one code point each; empty when the text is not UTF-8.
std::vector<char32_t> code_points(std::string_view word) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < word.size();) {
    const size_t length = utf8_sequence_length(word, i);
    if (length == 0) return {};
    out.push_back(utf8_code_point(word, i, length));
    i += length;
  }
  return out;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The initials a given name stands for: "И." for "Иван", the letters of "И.И." each with its
// full stop. Empty when the word begins with no letter.
std::vector<std::string> initials(std::string_view word) {
  const std::vector<char32_t> letters = code_points(word);
  if (letters.empty() || !is_letter(letters[0])) return {};
  // Already initials: letter, full stop, letter, full stop...
  bool written_as_initials = letters.size() % 2 == 0;
  for (size_t i = 0; written_as_initials && i < letters.size(); i += 2) {
    written_as_initials = is_letter(letters[i]) && letters[i + 1] == U'.';
  }
  std::vector<std::string> out;
  if (written_as_initials) {
    for (size_t i = 0; i < letters.size(); i += 2) out.push_back(encode(upper(letters[i])) + ".");
  } else {
    out.push_back(encode(upper(letters[0])) + ".");
  }
  return out;
}

}  // namespace

std::string with_capital_first(const std::string& text) {
  if (text.empty()) return text;
  const size_t length = utf8_sequence_length(text, 0);
  if (length == 0) return text;
  return encode(upper(utf8_code_point(text, 0, length))) + text.substr(length);
}

Json short_person_name(const Json& full_name) {
  if (!full_name.is_string()) return full_name;
  const std::string& name = full_name.get_ref<const std::string&>();
  std::vector<std::string_view> parts = words(name);
  if (parts.size() != 2 && parts.size() != 3) return full_name;
  // "П. П. Петров", initials first as letters are often signed: the surname leads here too.
  const auto is_initials = [](std::string_view word) {
    const std::vector<char32_t> letters = code_points(word);
    return letters.size() >= 2 && letters.back() == U'.' &&
           initials(word).size() * 2 == letters.size();
  };
  if (is_initials(parts.front()) && !is_initials(parts.back())) {
    std::rotate(parts.begin(), parts.end() - 1, parts.end());
  }
  std::string out(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::vector<std::string> given = initials(parts[i]);
    if (given.empty()) return full_name;  // not a name of the usual shape: kept whole
    for (const std::string& initial : given) out += " " + initial;
  }
  return out;
}

}  // namespace avans::exports
