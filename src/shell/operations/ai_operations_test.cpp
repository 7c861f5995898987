/*
 * Checks the answers of the connection check against an HTTP client that replays queued replies,
 * so no network is needed. One client serves the whole test, and each reply is queued just before
 * the call that uses it.
 */
#include "shell/operations/ai_operations.h"

#include <gtest/gtest.h>

#include "common/json_text.h"
#include "recognition/recording_http_client.h"

namespace avans::shell {
namespace {

// The smallest chat reply used here as a success: one choice whose message has some content.
std::string answered_chat() {
  return Json{{"choices", Json::array({{{"message", {{"content", "готово"}}}}})}}.dump();
}

// The page reads these answers by their text: the keys, their order and the warning's place.
TEST(AiOperations, TheCheckAnswersThePageInItsEnvelopes) {
  const Json settings = {{"ai_provider", "openai"},
                         {"ai_api_key", "sk-secret-key-1234"},
                         {"ai_model", "m"},
                         {"ai_endpoint", "http://10.0.0.5/v1"}};
  const std::string warning =
      "Адрес «http://10.0.0.5/v1» без шифрования (http): ключ будет передан по сети в открытом "
      "виде.";
  recognition::RecordingHttpClient http;
  http.queue(200, answered_chat());
  const Json worked = py_test_ai_connection(settings, http);
  // The duration differs from run to run, so its type is checked here and its value is copied into
  // the expected answer below.
  ASSERT_TRUE(worked["seconds"].is_number_float()) << worked.dump();
  EXPECT_EQ(to_json_compact(worked), to_json_compact(Json{{"success", true},
                                                          {"model", "m"},
                                                          {"seconds", worked["seconds"]},
                                                          {"warning", warning}}));

  // The server's message repeats the key, to show that the answer keeps the status 401 but not the
  // key.
  http.queue(401, R"({"error": {"message": "bad key sk-secret-key-1234"}})");
  const Json refused = py_test_ai_connection(settings, http);
  // Three keys: success, error and the warning, which a failure carries too.
  ASSERT_EQ(refused.size(), 3u) << refused.dump();
  EXPECT_EQ(refused.begin().key(), "success");
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(std::next(refused.begin()).key(), "error");
  EXPECT_NE(refused["error"].get<std::string>().find("401"), std::string::npos);
  EXPECT_EQ(refused["error"].get<std::string>().find("sk-secret"), std::string::npos);
  EXPECT_EQ(refused["warning"], warning);

  Json near = settings;
  // A loopback address is also plain http, but the key does not leave the machine, so no warning
  // is due.
  near["ai_endpoint"] = "http://127.0.0.1:9/v1";
  http.queue(200, answered_chat());
  EXPECT_FALSE(py_test_ai_connection(near, http).contains("warning"));

  // Settings that are not an object get an error envelope; no reply is queued for this call.
  EXPECT_EQ(to_json_compact(py_test_ai_connection(Json::array(), http)),
            R"({"success":false,"error":"Нет настроек для проверки"})");
}

}  // namespace
}  // namespace avans::shell
