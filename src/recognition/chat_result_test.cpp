#include "recognition/chat_result.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace avans::recognition {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Gives the failure's text, or "parsed" when nothing was thrown, so one comparison checks both.
std::string parse_failure(const std::string& body) {
  try {
    parse_reply(body);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "parsed";
}

TEST(ParseReply, RefusesTextThatIsNotJsonOrIsNestedTooDeep) {
  // 256 levels is the deepest accepted; the outermost array holds one element.
  EXPECT_EQ(parse_reply(nested(256)).size(), 1u);
  EXPECT_EQ(parse_failure(nested(257)),
            "Ответ сервера не является JSON: списки и объекты вложены глубже 256 уровней");
  EXPECT_EQ(parse_failure("{\"a\": " + nested(1000000) + "}"), parse_failure(nested(257)));
  // Text that is simply not JSON keeps the parser's account of where it broke.
  const std::string broken = parse_failure("{\"a\": ");
  EXPECT_TRUE(broken.starts_with("Ответ сервера не является JSON: [json.exception.parse_error"))
      << broken;
}

TEST(RefusalMessage, QuotesABodyNestedTooDeepAsText) {
  EXPECT_EQ(refusal_message(500, R"({"error": {"message": "overloaded"}})"),
            "HTTP 500: overloaded");
  const std::string deep = R"({"error": {"message": "overloaded"}, "x": )" + nested(1000) + "}";
  // The nesting keeps the body from being read as JSON, so its "overloaded" is not picked out and
  // the first 1000 bytes are quoted instead.
  EXPECT_EQ(refusal_message(500, deep), "HTTP 500: " + deep.substr(0, 1000) + "…");
}

TEST(ChatFailure, HoldsItsMessageMadeValidText) {
  const ChatResult failure = chat_failure("HTTP 502: \xff<html>\xe2\x82");
  EXPECT_FALSE(failure.succeeded());
  EXPECT_EQ(failure.error, "HTTP 502: \uFFFD<html>\uFFFD\uFFFD");
  EXPECT_EQ(refusal_message(502, "\xc3\xa9t\xc3"), "HTTP 502: ét\uFFFD");
}

}  // namespace
}  // namespace avans::recognition
