/*
 * Tests the connection check from both ends: real round trips against a local HTTP server for
 * timing, the request sent and failures, and a recording client where the address must not be
 * contacted. A table of settings covers the clear-text warning, mostly through the forms a host
 * can take. The rule that the key never comes back is tested on a provider's error and on an
 * address that contains it.
 */
#include "recognition/ai_connection_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "recognition/recording_http_client.h"
#include "testing/local_test_server.h"

namespace avans::recognition {
namespace {

// Long enough to be masked, since without_key() leaves secrets under four bytes alone.
const char* kKey = "sk-secret-key-1234";

// The base carries no path; "/v1" is added here and the service appends "/chat/completions", as
// the first test confirms. A local server's base gives no warning, for its host is loopback.
Json settings_for(const std::string& base) {
  return {{"ai_provider", "openai"},
          {"ai_api_key", kKey},
          {"ai_model", "gpt-4o-mini"},
          {"ai_endpoint", base + "/v1"}};
}

TEST(AiConnectionCheck, AnsweredChatGivesTheModelAndTheTime) {
  testing::LocalTestServer server;
  // The model takes a quarter of a second: the time shown is that wait, in seconds, and no
  // more than the call took as a whole.
  server.answer([](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    res.set_content(Json{{"choices", Json::array({{{"message", {{"content", "готово"}}}}})}}.dump(),
                    "application/json");
  });
  // Taken outside the call, so this span contains the one the check measures and can serve as its
  // upper bound.
  const auto started = std::chrono::steady_clock::now();
  const ConnectionCheck result = check_ai_connection(settings_for(server.url()));
  const std::chrono::duration<double> call = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(result.answered) << result.error;
  EXPECT_EQ(result.model, "gpt-4o-mini");
  // The handler sleeps at least 250 ms, and rounding to hundredths cannot bring such a time below
  // 0.25.
  EXPECT_GE(result.seconds, 0.25);
  // Rounding adds at most half a hundredth: 0.256 may show as 0.26, which is 0.004 more.
  EXPECT_LE(result.seconds, call.count() + 0.005);  // rounded to hundredths
  // Rounding an already rounded value gives the same double, so exact equality holds.
  EXPECT_EQ(result.seconds, std::round(result.seconds * 100) / 100);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/v1/chat/completions");
  // The key must reach the provider whole; masking applies to what comes back.
  EXPECT_EQ(server.requests()[0].header("Authorization"), std::string("Bearer ") + kKey);
}

TEST(AiConnectionCheck, RefusedKeyIsReportedWithoutTheKey) {
  testing::LocalTestServer server;
  server.answer(
      401,
      Json{{"error", {{"message", std::string("Incorrect API key provided: ") + kKey}}}}.dump());
  const ConnectionCheck result = check_ai_connection(settings_for(server.url()));
  EXPECT_FALSE(result.answered);
  const std::string& error = result.error;
  // The status stays readable while the key in the provider's message gives way to stars.
  EXPECT_NE(error.find("401"), std::string::npos) << error;
  EXPECT_EQ(error.find(kKey), std::string::npos) << error;
  EXPECT_NE(error.find("***"), std::string::npos) << error;
}

TEST(AiConnectionCheck, ServerThatIsNotThereAndSettingsThatAreNotAMapFail) {
  std::string gone;
  {
    // The inner scope destroys the server, leaving an address at which it no longer answers.
    testing::LocalTestServer server;
    gone = server.url();
  }
  const ConnectionCheck down = check_ai_connection(settings_for(gone));
  EXPECT_FALSE(down.answered);
  EXPECT_FALSE(down.error.empty());

  // Null, a string and an array are all refused before any request is made, so the default client
  // is never used here.
  for (const Json& not_a_map : {Json(), Json("openai"), Json::array()}) {
    const ConnectionCheck none = check_ai_connection(not_a_map);
    EXPECT_FALSE(none.answered);
    EXPECT_EQ(none.error, "Нет настроек для проверки");
    EXPECT_EQ(none.warning, "");
  }
}

// Which settings send the key as plain http to another machine.
TEST(AiConnectionCheck, WarnsOfAKeySentInClearToAnotherMachine) {
  // Takes Json and not a string, so that a null endpoint can be tested as well.
  const auto openai = [](const Json& endpoint) {
    return Json{{"ai_provider", "openai"}, {"ai_api_key", kKey}, {"ai_endpoint", endpoint}};
  };
  // The address's setting name is a parameter because GigaChat has two, and each must be examined
  // on its own.
  const auto gigachat = [](const char* key, const char* url) {
    return Json{{"ai_provider", "gigachat"}, {"ai_api_key", kKey}, {key, url}};
  };
  struct Case {
    Json settings;
    bool warned;
  };
  const Case cases[] = {
      {openai("http://192.168.1.20:1234/v1"), true},
      {openai("HTTP://model.example/v1"), true},
      {openai("192.168.1.20:1234/v1"), true},  // no scheme: the client sends http
      {openai("http://user:pw@10.0.0.7/v1"), true},
      {openai("http://127.0.0.1.example.com/v1"), true},
      {openai("http://[fe80::1]:8080/v1"), true},
      {openai("http://[::1"), true},
      {openai("10.0.0.5/v1?next=https://x"), true},
      {openai("http://127.0.0.1:1234/v1"), false},
      {openai("http://127.45.6.7/v1"), false},
      {openai("http://127.1/v1"), false},
      {openai(" http://LOCALHOST:8080"), false},
      {openai("http://localhost"), false},
      {openai("http://[::1]:8080/v1"), false},
      {openai("http://[::ffff:127.0.0.1]/v1"), false},
      {openai("http://[0:0:0:0:0:0:0:1]/v1"), false},
      {openai("http://0x7f.1/v1"), false},
      {openai("http://0177.0.0.1/v1"), false},
      {openai("http://2130706433/v1"), false},
      {openai("http://128.0.0.1/v1"), true},
      {openai("http://127.0.0.1.2/v1"), true},
      {openai("http://[::2]/v1"), true},
      {openai("http://[::ffff:10.0.0.1]/v1"), true},
      {openai("http://[1::2::1]/v1"), true},
      {openai("https://192.168.1.20/v1"), false},
      {openai(""), false},  // the OpenAI service's own https address
      {openai(nullptr), false},
      {Json{{"ai_endpoint", "http://10.0.0.5/v1"}, {"ai_api_key", kKey}}, true},  // openai's path
      {Json{{"ai_provider", "своя"}, {"ai_endpoint", "http://10.0.0.5/v1"}, {"ai_api_key", kKey}},
       true},
      {Json{{"ai_provider", "openai"}, {"ai_endpoint", "http://10.0.0.5/v1"}, {"ai_api_key", ""}},
       false},  // no key to give away
      {gigachat("gigachat_oauth_url", "http://10.0.0.5/oauth"), true},
      {gigachat("gigachat_api_url", "http://gigachat.test/api/v1"), true},
      {gigachat("gigachat_api_url", "https://gigachat.test/api/v1"), false},
      {gigachat("gigachat_oauth_url", ""), false},
      {Json{{"ai_provider", "gigachat"}, {"ai_api_key", kKey}, {"ai_endpoint", "http://10.0.0.5"}},
       false},  // GigaChat does not use that address
      {Json{{"ai_provider", "llama"},
            {"ai_api_key", kKey},
            {"ai_endpoint_llama", "http://10.0.0.5"}},
       false},
      {Json{{"ai_provider", "lmstudio"},
            {"ai_api_key", kKey},
            {"ai_endpoint_lmstudio", "http://10.0.0.5"}},
       false},
      {Json::array(), false},
  };
  for (const Case& c : cases) {
    const std::string warning = clear_text_key_warning(c.settings);
    // The settings are printed on failure, because the loop alone would not show which row broke.
    EXPECT_EQ(!warning.empty(), c.warned) << c.settings.dump() << " " << warning;
  }
  // Fixes the whole sentence once, including the address as the user typed it.
  EXPECT_EQ(clear_text_key_warning(openai("http://10.0.0.5/v1")),
            "Адрес «http://10.0.0.5/v1» без шифрования (http): ключ будет передан по сети в "
            "открытом виде.");
}

// The check still goes to such an address, and says so beside its usual answer.
TEST(AiConnectionCheck, TheCheckAnswersWithTheWarningAndGoesAllTheSame) {
  const Json settings = {{"ai_provider", "openai"},
                         {"ai_api_key", kKey},
                         {"ai_model", "m"},
                         {"ai_endpoint", "http://10.0.0.5/v1"}};
  RecordingHttpClient http;
  http.queue(200, Json{{"choices", Json::array({{{"message", {{"content", "готово"}}}}})}}.dump());
  http.queue(401, "{}");
  const ConnectionCheck worked = check_ai_connection(settings, http);
  EXPECT_TRUE(worked.answered) << worked.error;
  // Compared with the function's own output: this key does not occur in the address, so masking
  // changes nothing.
  EXPECT_EQ(worked.warning, clear_text_key_warning(settings));
  const ConnectionCheck refused = check_ai_connection(settings, http);
  EXPECT_FALSE(refused.answered);
  EXPECT_EQ(refused.warning, clear_text_key_warning(settings));
  // Two recorded requests show that the warning held neither call back.
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(http.sent[0].request.url, "http://10.0.0.5/v1/chat/completions");

  // A key written into the address itself is not shown back.
  Json inside = settings;
  // The key sits in the user-info part, which the host test skips, so the warning is still made
  // and quotes the address with the key masked.
  inside["ai_endpoint"] = std::string("http://u:") + kKey + "@10.0.0.5/v1";
  http.queue(200, Json{{"choices", Json::array({{{"message", {{"content", "готово"}}}}})}}.dump());
  const std::string shown = check_ai_connection(inside, http).warning;
  EXPECT_EQ(shown.find(kKey), std::string::npos) << shown;
}

TEST(AiConnectionCheck, NoWarningForAnAddressOnThisMachine) {
  testing::LocalTestServer server;
  server.answer(200,
                Json{{"choices", Json::array({{{"message", {{"content", "готово"}}}}})}}.dump());
  // The local server is plain http too; the loopback host alone keeps the warning empty.
  const ConnectionCheck check = check_ai_connection(settings_for(server.url()));
  EXPECT_TRUE(check.answered) << check.error;
  EXPECT_EQ(check.warning, "");
}

}  // namespace
}  // namespace avans::recognition
