/*
 * Drives the provider through AIService against a local HTTP server, so the settings, the request
 * on the wire and the reading of the reply are tested together. The fixture prepares a good
 * answer, which a test may replace before it calls chat; afterwards the test looks at the result
 * or at the requests the server recorded. The last two tests need no server: one has no address to
 * call, the other checks the timeout rule directly.
 */
#include "recognition/llama_provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "recognition/ai_service.h"
#include "testing/local_test_server.h"

namespace avans::recognition {
namespace {

class LlamaChat : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.answer(200, R"({"choices": [{"message": {"role": "assistant", "content": "ок"}}]})");
  }
  // A key is set although this provider sends none, so that the check for an absent Authorization
  // header means something.
  Json settings(const Json& model = "llava") const {
    return {{"ai_provider", "llama"},
            {"ai_api_key", "secret"},
            {"ai_model", model},
            {"ai_endpoint_llama", server_.url()},
            {"timeout", 10}};
  }
  testing::LocalTestServer server_;
};

TEST_F(LlamaChat, PostsModelMessagesAndTemperatureInThatOrderWithoutAKey) {
  const ChatResult result = AIService(settings()).chat("Чек", "QUJD", "image/jpeg");
  EXPECT_EQ(result, chat_success("ок"));

  // at(0) throws when no request was recorded, so the test fails there instead of reading past the
  // end.
  const auto seen = server_.requests().at(0);
  EXPECT_EQ(seen.path, "/v1/chat/completions");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.header("Authorization"), "");
  const Json image_message = {
      {"role", "user"},
      {"content", Json::array({{{"type", "text"}, {"text", "Чек"}},
                               {{"type", "image_url"},
                                {"image_url", {{"url", "data:image/jpeg;base64,QUJD"}}}}})}};
  EXPECT_EQ(
      Json::parse(seen.body),
      (Json{{"model", "llava"}, {"messages", Json::array({image_message})}, {"temperature", 0.2}}));
}

TEST_F(LlamaChat, AnEmptyModelIsSentAsDefault) {
  // Empty text and null both count as empty for is_empty_value, so either one must lead to
  // "default".
  for (const Json& model : {Json(""), Json(nullptr)}) {
    AIService(settings(model)).chat("x");
    EXPECT_EQ(Json::parse(server_.requests().back().body)["model"], "default");
  }
}

TEST_F(LlamaChat, TheEndpointIsJoinedAsPlainText) {
  // Nothing is trimmed or merged: "/" gives "//v1/chat/completions" and "/v1" gives
  // "/v1/v1/chat/completions". The setting therefore has to be the bare root address.
  for (const char* suffix : {"/", "/v1"}) {
    Json s = settings();
    s["ai_endpoint_llama"] = server_.url() + suffix;
    AIService(s).chat("x");
    EXPECT_EQ(server_.requests().back().path, std::string(suffix) + "/v1/chat/completions");
  }
}

TEST_F(LlamaChat, EveryStatusButTwoHundredGivesStatusAndBody) {
  // 201 is in the list because success means exactly 200, not any status of the 2xx class.
  for (int status : {500, 201, 404}) {
    server_.answer(status, "сервер занят", "text/plain");
    EXPECT_EQ(AIService(settings()).chat("x"),
              chat_failure("HTTP " + std::to_string(status) + ": сервер занят"));
  }
}

TEST_F(LlamaChat, TheReplyContentIsTakenAsSentAndMustBeThere) {
  // The content here is a list, and it must come through as that list rather than as its text.
  server_.answer(200, R"({"choices": [{"message": {"content": ["часть"]}}]})");
  EXPECT_EQ(AIService(settings()).chat("x"), chat_success(Json::array({"часть"})));
  // Three ways to fail: a body that is not JSON, JSON without choices, and a message without
  // content.
  for (const char* broken :
       {"garbage", R"({"result": "ok"})", R"({"choices": [{"message": {"role": "assistant"}}]})"}) {
    server_.answer(200, broken);
    EXPECT_EQ(AIService(settings()).chat("x").succeeded(), false) << broken;
  }
}

TEST_F(LlamaChat, ASlowServerIsCutOffByTheTimeoutSetting) {
  // The server answers only once the test lets it (or after ten seconds): a call that returns
  // sooner was cut off by its own clock, not ended by an answer.
  auto answer_now = std::make_shared<std::atomic<bool>>(false);
  // The flag is captured by value as a shared pointer, so the handler keeps it alive even if it is
  // still polling when the test's own copy is gone. 1000 waits of 10 ms make the ten seconds.
  server_.answer([answer_now](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 1000 && !*answer_now; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res.set_content(R"({"choices": [{"message": {"content": "поздно"}}]})", "application/json");
  });
  Json s = settings();
  // Fractions of a second count: 0.3 becomes a limit of 300 ms, so the bounds below leave room on
  // both sides.
  s["timeout"] = 0.3;
  const auto started = std::chrono::steady_clock::now();
  const ChatResult result = AIService(s).chat("x");
  const auto took = std::chrono::steady_clock::now() - started;
  *answer_now = true;
  EXPECT_EQ(result.succeeded(), false) << result;
  EXPECT_NE(result.error.value_or(""), "") << result;
  // Not long before the limit (libcurl rounds its own timer), and long before the answer.
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(server_.requests().size(), 1u);  // it was asked, and did not refuse
}

TEST(LlamaChatTransport, AnEndpointWithoutServerIsAFailure) {
  // With an empty endpoint the address is only "/v1/chat/completions", which names no host, so the
  // transport's error has to come back as a failed result with a reason, not as an exception.
  const ChatResult result =
      AIService(Json{{"ai_provider", "llama"}, {"ai_endpoint_llama", ""}}).chat("x");
  EXPECT_EQ(result.succeeded(), false);
  EXPECT_FALSE(result.error.value_or("").empty());
}

TEST(LlamaTimeout, OnlyAPositiveNumberOfSecondsIsUsed) {
  using std::chrono::milliseconds;
  // Zero, negative numbers and values that are not numbers, including the text "30" and true, fall
  // back to 120 seconds. 0.0001 shows the rounding up to 1 ms, and 1e300 the cap of one week,
  // 604,800,000 ms.
  const struct {
    Json settings;
    milliseconds expected;
  } cases[] = {
      {Json::object(), milliseconds(120'000)},
      {{{"timeout", 30}}, milliseconds(30'000)},
      {{{"timeout", 2.5}}, milliseconds(2'500)},
      {{{"timeout", 0.0001}}, milliseconds(1)},
      {{{"timeout", 0}}, milliseconds(120'000)},
      {{{"timeout", -5}}, milliseconds(120'000)},
      {{{"timeout", "30"}}, milliseconds(120'000)},
      {{{"timeout", nullptr}}, milliseconds(120'000)},
      {{{"timeout", true}}, milliseconds(120'000)},
      {{{"timeout", 1e300}}, milliseconds(7LL * 24 * 3600 * 1000)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(llama_timeout(c.settings), c.expected) << c.settings.dump();
  }
}

}  // namespace
}  // namespace avans::recognition
