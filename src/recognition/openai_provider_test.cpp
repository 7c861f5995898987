/*
 * Drives AIService from its settings to the finished ChatResult and checks both what is posted and
 * how answers are read. The OpenAiChat tests talk to a local HTTP server and then look at the
 * requests it recorded. The OpenAiChatTransport tests do without a running server: one calls an
 * address nobody answers, the others put a RecordingHttpClient in place of the network.
 */
#include <gtest/gtest.h>

#include <memory>

#include "recognition/ai_service.h"
#include "recognition/recording_http_client.h"
#include "testing/local_test_server.h"

namespace avans::recognition {
namespace {

std::string completion(const Json& content) {
  return Json{
      {"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}
      .dump();
}

// The user message expected when an image goes along. Arrays compare in order, so the text has to
// come before the image.
Json message_with_image(const std::string& prompt, const std::string& url) {
  return {{"role", "user"},
          {"content", Json::array({{{"type", "text"}, {"text", prompt}},
                                   {{"type", "image_url"}, {"image_url", {{"url", url}}}}})}};
}

// GoogleTest builds a new fixture for each test, so every test starts with its own server and no
// recorded requests.
class OpenAiChat : public ::testing::Test {
 protected:
  void SetUp() override { server_.answer(200, completion("ответ модели")); }

  // Each provider gets its own path on the one server, so the path of a recorded request tells
  // which provider was chosen.
  Json settings(const char* provider) const {
    return {{"ai_provider", provider},
            {"ai_api_key", "sk-test"},
            {"ai_model", "gpt-4o-mini"},
            {"ai_endpoint", server_.url() + "/v1"},
            {"ai_endpoint_lmstudio", server_.url() + "/lms/v1"},
            {"ai_endpoint_llama", server_.url() + "/llama"},
            {"gigachat_oauth_url", server_.url() + "/oauth"},
            {"timeout", 10}};
  }

  testing::LocalTestServer server_;
};

TEST_F(OpenAiChat, PostsOneCompletionWithTheImageAsADataAddress) {
  const ChatResult result = AIService(settings("openai")).chat("Прочитай чек", "QUJD", "image/png");
  EXPECT_EQ(result, chat_success("ответ модели"));

  ASSERT_EQ(server_.requests().size(), 1u);
  const auto seen = server_.requests()[0];
  EXPECT_EQ(seen.path, "/v1/chat/completions");
  EXPECT_EQ(seen.header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  // The whole body is compared, so a field added, dropped or changed in the request fails here.
  EXPECT_EQ(Json::parse(seen.body),
            (Json{{"model", "gpt-4o-mini"},
                  {"messages",
                   Json::array({message_with_image("Прочитай чек", "data:image/png;base64,QUJD")})},
                  {"temperature", 0.2},
                  {"max_tokens", 4000}}));
}

// The body goes out in pieces, the image from its own text: a large one arrives whole and in
// order, byte for byte the body that would have been built.
TEST_F(OpenAiChat, ALargeImageArrivesWholeInItsBody) {
  std::string image;
  // Each round adds 8 bytes, so the text ends at exactly 3 MiB after 393216 rounds. The digit
  // repeats only every 80 bytes, which lets most lost or misplaced stretches show up in the
  // comparison.
  for (int i = 0; image.size() < (3u << 20); ++i) image += "QUJD" + std::to_string(i % 10) + "xyz";
  AIService(settings("openai")).chat("Прочитай чек", image, "image/png");
  ASSERT_EQ(server_.requests().size(), 1u);
  const Json body = Json::parse(server_.requests()[0].body);
  EXPECT_EQ(body["messages"][0]["content"][1]["image_url"]["url"],
            "data:image/png;base64," + image);
  EXPECT_EQ(body["max_tokens"], 4000);
}

TEST_F(OpenAiChat, ImageTextThatIsNotBase64CannotBreakTheBody) {
  // Pasted in unescaped, the quote in the image text would close the address and what follows
  // would add a second "model" member. Escaped, both texts come back from the parser unchanged.
  AIService(settings("openai")).chat("x", "QU\"}, \"model\": \"evil\\\n", "image/png\"");
  const Json body = Json::parse(server_.requests().at(0).body);
  EXPECT_EQ(body["model"], "gpt-4o-mini");
  EXPECT_EQ(body["messages"][0]["content"][1]["image_url"]["url"],
            "data:image/png\";base64,QU\"}, \"model\": \"evil\\\n");
}

TEST_F(OpenAiChat, WithoutAnImageTheContentIsThePromptItself) {
  // Null and empty text both mean no image, even though a MIME type is still passed; the content
  // is then a plain string, not a list of parts.
  for (const Json& no_image : {Json(nullptr), Json("")}) {
    AIService(settings("openai")).chat("Привет", no_image, "image/png");
    const Json body = Json::parse(server_.requests().back().body);
    EXPECT_EQ(body["messages"], Json::array({{{"role", "user"}, {"content", "Привет"}}}));
  }
}

TEST_F(OpenAiChat, LmStudioUsesItsEndpointAsSetAPlaceholderKeyAndTheLocalModel) {
  Json s = settings("lmstudio");
  AIService(s).chat("x");
  const auto seen = server_.requests().at(0);
  EXPECT_EQ(seen.path, "/lms/v1/chat/completions");
  // The settings do hold "sk-test", but that key must not reach the local server. The next check
  // asks only that some key follows "Bearer ", not which one.
  EXPECT_NE(seen.header("Authorization"), "Bearer sk-test");
  EXPECT_GT(seen.header("Authorization").size(), std::string("Bearer ").size());
  EXPECT_EQ(Json::parse(seen.body)["model"], "local-model");

  s["ai_endpoint_lmstudio"] = "";
  const ChatResult result = AIService(s).chat("x");
  EXPECT_EQ(result.succeeded(), false);
  EXPECT_FALSE(result.error.value_or("").empty());
  // Still the one request from the first call: an empty endpoint does not fall back to another
  // address on this server.
  EXPECT_EQ(server_.requests().size(), 1u);
}

// Only the exact lower-case names select another provider; different case, empty text and null all
// end at the OpenAI path. For gigachat the last request seen is the one to /oauth.
TEST_F(OpenAiChat, ProviderNamesAreMatchedExactly) {
  const struct {
    Json provider;
    const char* path;
  } cases[] = {
      {"openai", "/v1/chat/completions"},       {"Llama", "/v1/chat/completions"},
      {"LMSTUDIO", "/v1/chat/completions"},     {"", "/v1/chat/completions"},
      {nullptr, "/v1/chat/completions"},        {"llama", "/llama/v1/chat/completions"},
      {"lmstudio", "/lms/v1/chat/completions"}, {"gigachat", "/oauth"},
  };
  for (const auto& c : cases) {
    Json s = settings("");
    s["ai_provider"] = c.provider;
    AIService(s).chat("x");
    // The server keeps the requests of all rounds, so the newest is this round's.
    const auto seen = server_.requests().back();
    EXPECT_EQ(seen.path, c.path) << c.provider.dump();
    // Wrapped in std::string to compare the characters, not the two pointers.
    if (std::string(c.path) == "/v1/chat/completions") {
      EXPECT_EQ(Json::parse(seen.body)["model"], "gpt-4o-mini") << c.provider.dump();
    }
  }
}

// The reason is the error message inside a JSON body, or else the body itself without its final
// newline, as in the 500 case.
TEST_F(OpenAiChat, RefusalsAndBrokenRepliesAreFailuresWithTheirReason) {
  const struct {
    int status;
    const char* body;
    const char* error;
  } cases[] = {
      {401,
       R"({"error": {"message": "Incorrect API key provided", "type": "invalid_request_error"}})",
       "HTTP 401: Incorrect API key provided"},
      {404, R"({"error": {"message": "The model `x` does not exist"}})",
       "HTTP 404: The model `x` does not exist"},
      {500, "<html>Internal Server Error</html>\n", "HTTP 500: <html>Internal Server Error</html>"},
  };
  for (const auto& c : cases) {
    server_.answer(c.status, c.body);
    EXPECT_EQ(AIService(settings("openai")).chat("x"), chat_failure(c.error));
  }
  // These arrive with status 200, so the failure has to come from reading the body. Its wording is
  // left open; it just may not be empty.
  for (const char* broken : {"not json", R"({"choices": []})", R"({"id": 1})"}) {
    server_.answer(200, broken);
    const ChatResult result = AIService(settings("openai")).chat("x");
    EXPECT_EQ(result.succeeded(), false) << broken;
    EXPECT_FALSE(result.error.value_or("").empty()) << broken;
  }
}

TEST_F(OpenAiChat, AMessageWithoutContentIsSuccessWithNullResponse) {
  // Unlike the broken replies above, this one has a message in its first choice; the null content
  // is passed on as the response.
  server_.answer(200, R"({"choices": [{"message": {"role": "assistant", "content": null}}]})");
  EXPECT_EQ(AIService(settings("openai")).chat("x"), chat_success(nullptr));
}

TEST(OpenAiChatTransport, NoServerGivesTheConnectionFailure) {
  std::string url;
  {
    // The server ends with this scope, so the address copied out of it is well formed but has
    // nobody listening.
    testing::LocalTestServer gone;
    url = gone.url();
  }
  const ChatResult result = AIService(Json{{"ai_endpoint", url + "/v1"}}).chat("x");
  EXPECT_EQ(result.succeeded(), false);
  // The first letter is left out so that both "Connect" and "connect" match.
  EXPECT_NE(result.error.value_or("").find("onnect"), std::string::npos) << result;
}

TEST(OpenAiChatTransport, AnEmptyEndpointMeansTheServiceOwnAddress) {
  for (const Json& endpoint : {Json(""), Json(nullptr)}) {
    RecordingHttpClient http;
    http.queue(200, R"({"choices": [{"message": {"content": "ok"}}]})");
    AIService(Json{{"ai_endpoint", endpoint}, {"ai_api_key", ""}}, http).chat("x");
    ASSERT_EQ(http.sent.size(), 1u);
    EXPECT_EQ(http.sent[0].request.url, "https://api.openai.com/v1/chat/completions");
    // An empty key does not stop the request; the header goes out with nothing after "Bearer ".
    EXPECT_EQ(http.sent[0].request.headers.at(0), "Authorization: Bearer ");
  }
}

TEST(OpenAiChatTransport, AKeyThatWouldBreakItsHeaderIsRefusedUnsent) {
  RecordingHttpClient http;
  // Sent as it is, the line break would end the Authorization header and make "X-Evil: 1" a header
  // of its own.
  const ChatResult result = AIService(Json{{"ai_api_key", "sk\r\nX-Evil: 1"}}, http).chat("x");
  EXPECT_EQ(result.succeeded(), false);
  EXPECT_TRUE(http.sent.empty());
}

}  // namespace
}  // namespace avans::recognition
