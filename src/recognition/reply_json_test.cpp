#include <gtest/gtest.h>

#include <stdexcept>

#include "recognition/ai_service.h"

namespace avans {
namespace {

TEST(ExtractJson, FindsTheReceiptInTheWaysModelsWriteIt) {
  const struct {
    const char* reply;
    const char* found;  // JSON text of the value found; "null" for none
  } cases[] = {
      {"```json\n{\"a\": 1}\n```", R"({"a": 1})"},
      {"Вот данные чека: {\"a\": \"б\"} — проверьте их.", R"({"a": "б"})"},
      // A capital fence is not the first pattern's; the braces inside it are found all the same.
      {"```JSON\n{\"a\": 1}\n```", R"({"a": 1})"},
      // The widest {...} stretch spans prose braces or two objects and does not parse.
      {"```JSON\n{\"a\": 1}\n``` Формат: {поле}", "null"},
      {"{\"a\": 1} и ещё {\"b\": 2}", "null"},
      {"Шаблон {…}, ответ: {\"a\": 1}", "null"},
      // A fenced list is taken whole; a bare list only through its one object.
      {"```json\n[{\"a\": 1}]\n```", R"([{"a": 1}])"},
      {"[{\"a\": 1}]", R"({"a": 1})"},
      {"[{\"a\": 1}, {\"b\": 2}]", "null"},
      // When the first fence does not parse, the whole reply is searched, never a later fence.
      {"```json\nне JSON\n``` {\"a\": 1}", R"({"a": 1})"},
      {"```json\nне JSON\n```\n```json\n[1, 2]\n```", "null"},
      {"```json\n{}\n```", "{}"},
      // Unicode whitespace (here no-break spaces) around the fenced JSON is not part of it.
      {"Образец {x}\n```json\u00a0{\"a\": 1}\u00a0```", R"({"a": 1})"},
      {"Чек не распознан", "null"},
      {"", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AIService::_extract_json(c.reply), Json::parse(c.found)) << c.reply;
  }
}

TEST(ExtractJson, EmptyValuesFindNothingAndOtherValuesAreRefused) {
  for (const Json& empty : {Json(nullptr), Json(false), Json(0), Json::array(), Json::object()}) {
    EXPECT_TRUE(AIService::_extract_json(empty).is_null()) << empty.dump();
  }
  for (const Json& other : {Json::array({"{}"}), Json(5), Json(true), Json({{"a", 1}})}) {
    EXPECT_THROW(AIService::_extract_json(other), std::runtime_error) << other.dump();
  }
}

}  // namespace
}  // namespace avans
