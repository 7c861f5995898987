/*
 * Runs the connection check against a local HTTP server through the default client, then looks at
 * the returned map and, for the answered chat, at the request the server received.
 */
#include "recognition/ai_connection_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "recognition/local_test_server.h"

namespace avans {
namespace {

const char* kKey = "sk-secret-key-1234";

// The base gets /v1 here and the provider adds the rest, hence the path /v1/chat/completions
// expected below.
Json settings_for(const std::string& base) {
  return {{"ai_provider", "openai"},
          {"ai_api_key", kKey},
          {"ai_model", "gpt-4o-mini"},
          {"ai_endpoint", base + "/v1"}};
}

TEST(AiConnectionCheck, AnsweredChatGivesTheModelAndTheTime) {
  LocalTestServer server;
  // The smallest chat reply used here: one choice whose message has text content.
  server.answer(200,
                Json{{"choices", Json::array({{{"message", {{"content", "готово"}}}}})}}.dump());
  const Json result = py_test_ai_connection(settings_for(server.url()));
  ASSERT_EQ(result["success"], true) << result.dump();
  EXPECT_EQ(result["model"], "gpt-4o-mini");
  EXPECT_TRUE(result["seconds"].is_number());
  EXPECT_GE(result["seconds"].get<double>(), 0.0);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/v1/chat/completions");
  EXPECT_EQ(server.requests()[0].header("Authorization"), std::string("Bearer ") + kKey);
}

TEST(AiConnectionCheck, RefusedKeyIsReportedWithoutTheKey) {
  LocalTestServer server;
  // The refusal quotes the key in full, so the check has something to mask.
  server.answer(
      401,
      Json{{"error", {{"message", std::string("Incorrect API key provided: ") + kKey}}}}.dump());
  const Json result = py_test_ai_connection(settings_for(server.url()));
  EXPECT_EQ(result["success"], false);
  const std::string error = result["error"];
  EXPECT_NE(error.find("401"), std::string::npos) << error;
  EXPECT_EQ(error.find(kKey), std::string::npos) << error;
  // The stars show that the key was replaced inside the message, not that the message was dropped.
  EXPECT_NE(error.find("***"), std::string::npos) << error;
  EXPECT_FALSE(result.contains("model"));
}

TEST(AiConnectionCheck, ServerThatIsNotThereAndSettingsThatAreNotAMapFail) {
  std::string gone;
  {
    LocalTestServer server;
    // The server is destroyed at the end of this block, so its address stays valid in form but no
    // longer answers.
    gone = server.url();
  }
  const Json down = py_test_ai_connection(settings_for(gone));
  EXPECT_EQ(down["success"], false);
  EXPECT_FALSE(down["error"].get<std::string>().empty());

  // Null, a string and an array are each refused with the same fixed text.
  for (const Json& not_a_map : {Json(), Json("openai"), Json::array()}) {
    EXPECT_EQ(py_test_ai_connection(not_a_map),
              (Json{{"success", false}, {"error", "Нет настроек для проверки"}}));
  }
}

}  // namespace
}  // namespace avans
