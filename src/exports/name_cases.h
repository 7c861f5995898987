// A person's Russian name put in the case a line of a form needs ("Принят к проверке от
// Иванова Ивана Петровича"), by the declension rules of petrovich (MIT): a file of endings for
// last, first and middle names, shipped in the program folder as petrovich_rules.json. The
// middle name tells the gender ("-ич" a man, "-на" a woman); without one only the rules that
// hold for both apply. A part of a name that no rule knows is printed as given, and so is the
// whole name when the rules file is missing or damaged: a form with a name in the nominative
// is still a form that can be signed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.h"

namespace avans::exports {

enum class NameCase { kGenitive, kDative, kAccusative, kInstrumental, kPrepositional };

// The file of rules beside the program.
inline constexpr const char kNameRulesFile[] = "petrovich_rules.json";

class NameRules {
 public:
  // The rules of a petrovich rules file's text; throws std::runtime_error when the text is not
  // such a file.
  static NameRules parse(std::string_view json_text);

  // "Фамилия Имя Отчество" (or "Фамилия Имя") in the case; a name of another number of words
  // comes back as given, and so does every part that no rule knows.
  std::string full_name(std::string_view name, NameCase name_case) const;

  enum class Gender { kMale, kFemale, kAny };
  enum class Part { kLast, kFirst, kMiddle };
  // One part of a name, each piece of a hyphenated one on its own.
  std::string part(std::string_view word, Part part, Gender gender, NameCase name_case) const;

 private:
  struct Rule {
    Gender gender = Gender::kAny;
    std::vector<std::u32string> tests;  // lower case
    std::vector<std::u32string> mods;   // one per case, genitive first
    bool first_word_only = false;       // only the first piece of a hyphenated name
  };
  struct Rules {
    std::vector<Rule> exceptions;  // whole words
    std::vector<Rule> suffixes;    // endings
  };

  const Rules& rules_of(Part part) const;
  std::u32string piece(const std::u32string& word, const Rules& rules, Gender gender,
                       NameCase name_case, bool first_of_several) const;

  Rules last_;
  Rules first_;
  Rules middle_;
};

// The gender a middle name tells.
NameRules::Gender gender_of_middle_name(std::string_view middle_name);

// The rules of the program folder's file, read once while the file stays the same; null when
// the file is missing or cannot be read as rules (said once on standard error).
std::shared_ptr<const NameRules> shipped_name_rules();

// The full name in the case by the shipped rules; anything but text comes back unchanged.
Json name_in_case(const Json& full_name, NameCase name_case);

}  // namespace avans::exports
