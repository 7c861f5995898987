#include "probe/pretty_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/utf8_path.h"
#include "testing/python_run.h"
#include "testing/scratch_folder.h"

namespace avans::probe {
namespace {

using nlohmann::json;

TEST(PrettyPrint, LaysOutValuesAsPythonPprintDoes) {
  const struct {
    const char* json_text;
    const char* expected;
  } cases[] = {
      {R"({"b": 1, "a": [true, null, 1.5]})", "{'a': [True, None, 1.5], 'b': 1}"},
      // A nested map breaks one item per line, aligned after its key.
      {R"({"status": "found", "matches": [{"fio": "Соколова Анна Викторовна",
          "birth_date": "07.03.1985", "list": "перечень", "score": 0.97}], "total": 1})",
       "{'matches': [{'birth_date': '07.03.1985',\n"
       "              'fio': 'Соколова Анна Викторовна',\n"
       "              'list': 'перечень',\n"
       "              'score': 0.97}],\n"
       " 'status': 'found',\n"
       " 'total': 1}"},
      // Widths count characters, not UTF-8 bytes: this fits in 80 characters.
      {R"({"ответ": "Совпадений не найдено", "проверено": "Соколова Анна Викторовна"})",
       "{'ответ': 'Совпадений не найдено', 'проверено': 'Соколова Анна Викторовна'}"},
      // A long string is cut after a word into adjacent pieces.
      {R"({"comment": "Совпадение по фамилии, имени и отчеству; дата рождения совпадает, проверка завершена успешно и без замечаний"})",
       "{'comment': 'Совпадение по фамилии, имени и отчеству; дата рождения совпадает, '\n"
       "            'проверка завершена успешно и без замечаний'}"},
      // ... in parentheses at the top level.
      {R"("Это длинная строка верхнего уровня, которая не помещается в одну строку шириной восемьдесят символов")",
       "('Это длинная строка верхнего уровня, которая не помещается в одну строку '\n"
       " 'шириной восемьдесят символов')"},
      // Lines of a text are pieces of their own; quotes are chosen and escaped as Python does.
      {R"({"note": "it's \"quoted\"", "lines": "первая строка\nвторая строка, которая длиннее и длиннее, чтобы не поместиться в ширину"})",
       "{'lines': 'первая строка\\n'\n"
       "          'вторая строка, которая длиннее и длиннее, чтобы не поместиться в '\n"
       "          'ширину',\n"
       " 'note': 'it\\'s \"quoted\"'}"},
      {R"(["it's", "\"", "\\"])", R"(["it's", '"', '\\'])"},
      {R"([1e16, 1e-05, 100.0, -0.0, 0.0001, 123456789012345678, -7])",
       "[1e+16, 1e-05, 100.0, -0.0, 0.0001, 123456789012345678, -7]"},
      {R"({"empty_map": {}, "empty_list": [], "empty_text": ""})",
       "{'empty_list': [], 'empty_map': {}, 'empty_text': ''}"},
      {R"({"deep": {"deeper": {"deepest": ["один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь"]}}})",
       "{'deep': {'deeper': {'deepest': ['один',\n"
       "                                 'два',\n"
       "                                 'три',\n"
       "                                 'четыре',\n"
       "                                 'пять',\n"
       "                                 'шесть',\n"
       "                                 'семь',\n"
       "                                 'восемь']}}}"},
      {R"({"tab": "a\tb", "ctl": "\u0001\u007f\u00a0\u200b\ud83d\ude00", "slash": "C:\\path"})",
       "{'ctl': '\\x01\\x7f\\xa0\\u200b\U0001F600', 'slash': 'C:\\\\path', 'tab': 'a\\tb'}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pretty_print(json::parse(c.json_text)), c.expected) << c.json_text;
  }
}

// `levels` containers inside one another, maps under the key "k" and one-item lists in
// turn, around `innermost`. Built in place, since copying so deep a value recurses.
json nested(int levels, json innermost) {
  json value;
  json* level = &value;
  for (int i = 0; i < levels; ++i) {
    *level = i % 2 == 0 ? json{{"k", nullptr}} : json::array({nullptr});
    level = i % 2 == 0 ? &(*level)["k"] : &(*level)[0];
  }
  *level = std::move(innermost);
  return value;
}

// How pretty_print writes nested(levels, ...) around `inner`: as every container holds one
// item, nothing breaks the line.
std::string nested_text(int levels, const std::string& inner) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += i % 2 == 0 ? "{'k': " : "[";
  text += inner;
  for (int i = levels - 1; i >= 0; --i) text += i % 2 == 0 ? "}" : "]";
  return text;
}

TEST(PrettyPrint, ShowsWhatLiesDeeperThan256LevelsAsAnEllipsis) {
  // 256 levels are written out and a container below them is elided, as pprint's depth
  // option elides it; an empty one is written as itself at any depth.
  EXPECT_EQ(pretty_print(nested(255, json::array({1}))), nested_text(255, "[1]"));
  EXPECT_EQ(pretty_print(nested(256, json::array({1}))), nested_text(256, "[...]"));
  EXPECT_EQ(pretty_print(nested(256, json::array())), nested_text(256, "[]"));
  EXPECT_EQ(pretty_print(nested(257, json::object())), nested_text(256, "{...}"));
  // Far more levels than the stack would hold if each took a call of its own.
  EXPECT_EQ(pretty_print(nested(100'000, nullptr)), nested_text(256, "{...}"));
}

// --- Against Python itself, over many generated answers and several widths ---

class AnswerGenerator {
 public:
  explicit AnswerGenerator(unsigned seed) : random_(seed) {}

  json value(int depth) {
    switch (pick(depth > 0 ? 8 : 5)) {
      case 0:
        return pick(2) == 0;
      case 1:
        return nullptr;
      case 2:
        return static_cast<int>(pick(2000000)) - 1000000;
      case 3:
        return kFloats[pick(std::size(kFloats))];
      case 4:
        return text();
      case 5:
      case 6: {
        json map = json::object();
        for (size_t n = pick(6); n > 0; --n) map[text(2)] = value(depth - 1);
        return map;
      }
      default: {
        json list = json::array();
        for (size_t n = pick(7); n > 0; --n) list.push_back(value(depth - 1));
        return list;
      }
    }
  }

 private:
  static constexpr const char* kWords[] = {
      "Соколова",   "Анна",
      "Викторовна", "совпадение",
      "не",         "найдено",
      "list",       "OK",
      "перечень",   "организаций",
      "и",          "лиц",
      "it's",       "\"кавычки\"",
      "a\tb",       "C:\\path",
      "строка\n",   "ёжик",
      "—",          "\u00a0",
      "x",          "очень-очень-длинное-слово-без-пробелов-внутри"};
  static constexpr double kFloats[] = {0.5,
                                       1.0,
                                       -0.0,
                                       1e16,
                                       1e15,
                                       1e-5,
                                       1e-4,
                                       3.14159,
                                       123456.789,
                                       2.5e-300,
                                       1.7976931348623157e308};

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  std::string text(size_t max_words = 25) {
    std::string out;
    for (size_t n = pick(max_words + 1); n > 0; --n) {
      out += kWords[pick(std::size(kWords))];
      if (pick(4) != 0) out += ' ';
    }
    return out;
  }

  std::mt19937 random_;
};

// Python's pformat of each document (JSON lines in a file), at each width in turn.
std::vector<std::string> python_renderings(const std::vector<json>& documents,
                                           const std::vector<int>& widths) {
  const avans::testing::ScratchFolder folder("pprint");
  const std::filesystem::path input = folder / "documents.jsonl";
  {
    std::ofstream file(input);
    for (const json& d : documents) file << d.dump() << '\n';
  }
  std::vector<std::string> args = {path_to_utf8(input)};
  for (int w : widths) args.push_back(std::to_string(w));
  const avans::testing::PythonRun run = avans::testing::run_python(
      "import json, pprint, sys\n"
      "docs = [json.loads(line) for line in open(sys.argv[1], encoding='utf-8')]\n"
      "out = [pprint.pformat(d, width=w) for w in map(int, sys.argv[2:]) for d in docs]\n"
      "sys.stdout.buffer.write(json.dumps(out).encode())\n",
      args, avans::testing::PythonStderr::kSeparate);
  if (run.status != 0) return {};
  return json::parse(run.output).get<std::vector<std::string>>();
}

TEST(PrettyPrint, MatchesPythonOnGeneratedAnswers) {
  AnswerGenerator generate(20240611);
  std::vector<json> documents;
  for (int i = 0; i < 300; ++i) documents.push_back(generate.value(4));
  const std::vector<int> widths = {80, 40, 12};
  const std::vector<std::string> expected = python_renderings(documents, widths);
  ASSERT_EQ(expected.size(), documents.size() * widths.size()) << "python3 did not run";
  size_t k = 0;
  for (int w : widths) {
    for (const json& d : documents) {
      ASSERT_EQ(pretty_print(d, w), expected[k++]) << "width " << w << ": " << d.dump();
    }
  }
}

}  // namespace
}  // namespace avans::probe
