#include "exports/name_cases.h"

#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "common/utf8.h"
#include "common/utf8_path.h"
#include "platform/environment.h"

namespace avans::exports {
namespace {

namespace fs = std::filesystem;

std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return {};  // not UTF-8: no rule can know it
    out.push_back(utf8_code_point(text, i, length));
    i += length;
  }
  return out;
}

std::string utf8_of(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // А-Я
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ѐ-Џ, Ё among them
  return c;
}

std::u32string lower(std::u32string text) {
  for (char32_t& c : text) c = lower(c);
  return text;
}

bool ends_with(const std::u32string& text, const std::u32string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string_view> split(std::string_view text, char mark) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == mark) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::string_view word : split(text, ' ')) {
    if (!word.empty()) out.push_back(word);
  }
  return out;
}

NameRules::Gender gender_named(const Json& value) {
  const std::string name = value.is_string() ? value.get<std::string>() : "";
  if (name == "male") return NameRules::Gender::kMale;
  if (name == "female") return NameRules::Gender::kFemale;
  if (name == "androgynous") return NameRules::Gender::kAny;
  throw std::runtime_error("неизвестный род правила: " + to_json_line(value));
}

std::vector<std::u32string> texts_of(const Json& list, const char* what) {
  if (!list.is_array()) throw std::runtime_error(std::string(what) + " правила не список");
  std::vector<std::u32string> out;
  for (const Json& text : list) {
    if (!text.is_string()) throw std::runtime_error(std::string(what) + " правила не текст");
    out.push_back(lower(code_points(text.get<std::string>())));
  }
  return out;
}

}  // namespace

NameRules::Gender gender_of_middle_name(std::string_view middle_name) {
  const std::u32string name = lower(code_points(middle_name));
  if (ends_with(name, U"ич")) return NameRules::Gender::kMale;
  if (ends_with(name, U"на")) return NameRules::Gender::kFemale;
  return NameRules::Gender::kAny;
}

NameRules NameRules::parse(std::string_view json_text) {
  const Json data = Json::parse(json_text.begin(), json_text.end(), nullptr, false);
  if (!data.is_object()) throw std::runtime_error("файл правил склонения не является JSON");
  const auto read = [&](const char* part, Rules& into) {
    const auto it = data.find(part);
    if (it == data.end() || !it->is_object()) {
      throw std::runtime_error(std::string("в файле правил склонения нет раздела ") + part);
    }
    for (const auto& [key, list] :
         {std::pair{"exceptions", &into.exceptions}, std::pair{"suffixes", &into.suffixes}}) {
      const auto rules = it->find(key);
      if (rules == it->end()) continue;
      if (!rules->is_array()) throw std::runtime_error("раздел правил склонения не список");
      for (const Json& entry : *rules) {
        if (!entry.is_object()) throw std::runtime_error("правило склонения не объект");
        Rule rule;
        rule.gender = gender_named(entry.value("gender", Json()));
        rule.tests = texts_of(entry.value("test", Json()), "окончания");
        // Its mods are kept as written: "-" and "." are the rules' own marks, not letters.
        for (const Json& mod : entry.value("mods", Json())) {
          if (!mod.is_string()) throw std::runtime_error("изменения правила не текст");
          rule.mods.push_back(code_points(mod.get<std::string>()));
        }
        if (rule.mods.size() != 5) throw std::runtime_error("у правила склонения не пять падежей");
        for (const Json& tag : entry.value("tags", Json::array())) {
          if (tag == "first_word") rule.first_word_only = true;
        }
        list->push_back(std::move(rule));
      }
    }
  };
  NameRules rules;
  read("lastname", rules.last_);
  read("firstname", rules.first_);
  read("middlename", rules.middle_);
  return rules;
}

const NameRules::Rules& NameRules::rules_of(Part part) const {
  switch (part) {
    case Part::kLast:
      return last_;
    case Part::kFirst:
      return first_;
    default:
      return middle_;
  }
}

std::u32string NameRules::piece(const std::u32string& word, const Rules& rules, Gender gender,
                                NameCase name_case, bool first_of_several) const {
  const std::u32string key = lower(word);
  const auto applies = [&](const Rule& rule) {
    if (rule.first_word_only && !first_of_several) return false;
    return rule.gender == Gender::kAny || rule.gender == gender;
  };
  const Rule* found = nullptr;
  for (const Rule& rule : rules.exceptions) {
    if (!applies(rule)) continue;
    for (const std::u32string& test : rule.tests) {
      if (key == test) found = &rule;
    }
    if (found) break;
  }
  for (std::size_t i = 0; !found && i < rules.suffixes.size(); ++i) {
    const Rule& rule = rules.suffixes[i];
    if (!applies(rule)) continue;
    for (const std::u32string& test : rule.tests) {
      if (ends_with(key, test)) found = &rule;
    }
  }
  if (!found) return word;  // unknown to the rules: as given
  std::u32string out = word;
  for (char32_t mark : found->mods[static_cast<std::size_t>(name_case)]) {
    if (mark == U'.') continue;  // the word as it stands
    if (mark == U'-') {
      if (!out.empty()) out.pop_back();
    } else {
      out.push_back(mark);
    }
  }
  return out;
}

std::string NameRules::part(std::string_view word, Part part, Gender gender,
                            NameCase name_case) const {
  const std::vector<std::string_view> pieces = split(word, '-');
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += '-';
    const std::u32string letters = code_points(pieces[i]);
    if (letters.empty()) {
      out += pieces[i];
      continue;
    }
    out += utf8_of(piece(letters, rules_of(part), gender, name_case, i == 0 && pieces.size() > 1));
  }
  return out;
}

std::string NameRules::full_name(std::string_view name, NameCase name_case) const {
  const std::vector<std::string_view> parts = words(name);
  if (parts.size() != 2 && parts.size() != 3) return std::string(name);
  const Gender gender = parts.size() == 3 ? gender_of_middle_name(parts[2]) : Gender::kAny;
  std::string out = part(parts[0], Part::kLast, gender, name_case);
  out += ' ';
  out += part(parts[1], Part::kFirst, gender, name_case);
  if (parts.size() == 3) {
    out += ' ';
    out += part(parts[2], Part::kMiddle, gender, name_case);
  }
  return out;
}

std::shared_ptr<const NameRules> shipped_name_rules() {
  static std::mutex mutex;
  static fs::path loaded_path;
  static fs::file_time_type loaded_time;
  static std::shared_ptr<const NameRules> loaded;
  static bool said = false;

  const fs::path path = platform::program_paths().base_dir / kNameRulesFile;
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  std::lock_guard<std::mutex> lock(mutex);
  if (ec) {
    loaded.reset();
    loaded_path.clear();
    return nullptr;
  }
  if (loaded && loaded_path == path && loaded_time == time) return loaded;
  try {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error("файл не читается");
    loaded = std::make_shared<const NameRules>(NameRules::parse(text.str()));
    loaded_path = path;
    loaded_time = time;
  } catch (const std::exception& e) {
    loaded.reset();
    loaded_path.clear();
    if (!said) {
      std::cerr << "Правила склонения имён (" << path_to_utf8(path)
                << ") не прочитаны: " << e.what() << "; имена печатаются как записаны\n";
      said = true;
    }
  }
  return loaded;
}

Json name_in_case(const Json& full_name, NameCase name_case) {
  if (!full_name.is_string()) return full_name;
  const std::shared_ptr<const NameRules> rules = shipped_name_rules();
  if (!rules) return full_name;
  return rules->full_name(full_name.get_ref<const std::string&>(), name_case);
}

}  // namespace avans::exports
