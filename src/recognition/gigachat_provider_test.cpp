#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "common/base64.h"
#include "common/utf8_path.h"
#include "recognition/ai_service.h"
#include "recognition/recording_http_client.h"
#include "recognition/unicode_pattern.h"
#include "testing/local_test_server.h"
#include "testing/test_authority.h"

namespace avans::recognition {
namespace {

// Whether all of `text` matches `pattern`.
bool matches(const std::string& pattern, const std::string& text) {
  return UnicodePattern("\\A(?:" + pattern + ")\\z").find(text).has_value();
}

const char* kOAuth = "/oauth";
const char* kFiles = "/api/v1/files";
const char* kChat = "/api/v1/chat/completions";
const char* kDelete = "/api/v1/files/file-42/delete";

// A GigaChat of our own over TLS, its certificate signed by a test authority.
class GigaChat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { authority_ = new testing::TestAuthority; }
  static void TearDownTestSuite() { delete authority_; }

  void SetUp() override {
    server_ = std::make_unique<testing::LocalTestServer>(authority_->server_cert(),
                                                         authority_->server_key());
    answers_ = {
        {kOAuth, {200, R"({"access_token": "tok-1", "expires_at": 1700000000000})"}},
        {kFiles, {200, R"({"id": "file-42", "object": "file", "purpose": "general"})"}},
        {kChat, {200, R"({"choices": [{"message": {"role": "assistant", "content": "ответ"}}]})"}},
        {kDelete, {200, R"({"id": "file-42", "deleted": true})"}},
    };
    server_->answer([this](const httplib::Request& req, httplib::Response& res) {
      auto it = answers_.find(req.path);
      res.status = it == answers_.end() ? 404 : it->second.first;
      res.set_content(it == answers_.end() ? "{}" : it->second.second, "application/json");
    });
  }

  Json settings() const {
    return {{"ai_provider", "gigachat"},
            {"ai_api_key", "Y2xpZW50OnNlY3JldA=="},
            {"ai_model", "gpt-4o"},
            {"ai_endpoint", "http://127.0.0.1:9/unused"},
            {"gigachat_oauth_url", server_->url() + kOAuth},
            {"gigachat_api_url", server_->url() + "/api/v1"},
            {"gigachat_ca_bundle", path_to_utf8(authority_->ca_bundle())}};
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server_->requests()) out.push_back(r.path);
    return out;
  }

  static testing::TestAuthority* authority_;
  std::unique_ptr<testing::LocalTestServer> server_;
  std::map<std::string, std::pair<int, std::string>> answers_;
};
testing::TestAuthority* GigaChat::authority_ = nullptr;

TEST_F(GigaChat, SignsInUploadsTheImageAsksWithItAndDeletesIt) {
  const ChatResult result =
      AIService(settings()).chat("Промпт", base64_encode("img-bytes"), "image/png");
  EXPECT_EQ(result, chat_success("ответ"));
  ASSERT_EQ(paths(), (std::vector<std::string>{kOAuth, kFiles, kChat, kDelete}));
  const auto seen = server_->requests();

  EXPECT_EQ(seen[0].header("Authorization"), "Basic Y2xpZW50OnNlY3JldA==");
  EXPECT_TRUE(matches("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
                      seen[0].header("RqUID")))
      << seen[0].header("RqUID");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].body, "scope=GIGACHAT_API_PERS");

  EXPECT_EQ(seen[1].header("Authorization"), "Bearer tok-1");
  ASSERT_EQ(seen[1].files.count("file"), 1u);
  const auto& file = seen[1].files.find("file")->second;
  EXPECT_EQ(file.content, "img-bytes");
  EXPECT_EQ(file.filename, "receipt.png");
  EXPECT_EQ(file.content_type, "image/png");
  ASSERT_EQ(seen[1].files.count("purpose"), 1u);
  EXPECT_EQ(seen[1].files.find("purpose")->second.content, "general");

  EXPECT_EQ(seen[2].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(Json::parse(seen[2].body),
            (Json{{"model", "GigaChat"},
                  {"messages",
                   Json::array({{{"role", "user"},
                                 {"content", "Промпт\n\n[Изображение чека в формате image/png]"},
                                 {"attachments", Json::array({"file-42"})}}})}}));
  EXPECT_EQ(seen[3].header("Authorization"), "Bearer tok-1");

  AIService(settings()).chat("Промпт");  // nothing is kept: the next call signs in afresh
  EXPECT_EQ(paths().at(4), kOAuth);
  EXPECT_NE(server_->requests().at(4).header("RqUID"), seen[0].header("RqUID"));
}

TEST_F(GigaChat, WithoutAnImageThePromptGoesAlone) {
  for (const Json& no_image : {Json(nullptr), Json("")}) {
    // The whole result is compared, so that a failure shows its error, not an empty answer.
    ASSERT_EQ(AIService(settings()).chat("Промпт", no_image, "image/png"), chat_success("ответ"));
    ASSERT_FALSE(server_->requests().empty());
    const auto chat = server_->requests().back();
    EXPECT_EQ(chat.path, kChat);
    EXPECT_EQ(Json::parse(chat.body)["messages"],
              Json::array({{{"role", "user"}, {"content", "Промпт"}}}));
  }
  EXPECT_EQ(paths(), (std::vector<std::string>{kOAuth, kChat, kOAuth, kChat}));
}

TEST_F(GigaChat, ARefusalAtAnyStepIsAFailureAndAnUploadedFileIsStillDeleted) {
  const struct {
    const char* step;
    int status;
    const char* body;
    std::vector<std::string> paths;
    const char* error_part;
  } cases[] = {
      {kOAuth,
       401,
       R"({"code": 6, "message": "credentials doesn't match db data"})",
       {kOAuth},
       "HTTP 401: credentials doesn't match db data"},
      {kFiles,
       413,
       R"({"status": 413, "message": "Payload too large"})",
       {kOAuth, kFiles},
       "HTTP 413: Payload too large"},
      {kChat,
       500,
       R"({"status": 500, "message": "Internal error"})",
       {kOAuth, kFiles, kChat, kDelete},
       "HTTP 500: Internal error"},
  };
  for (const auto& c : cases) {
    SetUp();
    answers_[c.step] = {c.status, c.body};
    const ChatResult result =
        AIService(settings()).chat("Промпт", base64_encode("img"), "image/jpeg");
    EXPECT_EQ(result.succeeded(), false) << c.step;
    EXPECT_NE(result.error.value_or("").find(c.error_part), std::string::npos) << result;
    EXPECT_EQ(paths(), c.paths) << c.step;
  }
}

TEST_F(GigaChat, AFailedDeletionLeavesTheAnswerStanding) {
  answers_[kDelete] = {500, "{}"};
  EXPECT_EQ(AIService(settings()).chat("Промпт", base64_encode("img"), "image/jpeg"),
            chat_success("ответ"));
}

TEST_F(GigaChat, TheServerIsTrustedOnlyThroughTheExtraBundle) {
  Json s = settings();
  s.erase("gigachat_ca_bundle");
  ChatResult result = AIService(s).chat("Промпт");
  EXPECT_EQ(result.succeeded(), false);
  EXPECT_NE(result.error.value_or("").find("certificate"), std::string::npos) << result;

  s["gigachat_ca_bundle"] = path_to_utf8(authority_->ca_bundle().parent_path() / "missing.pem");
  result = AIService(s).chat("Промпт");
  EXPECT_EQ(result.succeeded(), false);
  EXPECT_NE(result.error.value_or("").find("missing.pem"), std::string::npos) << result;
  EXPECT_TRUE(server_->requests().empty());
}

TEST(GigaChatDeletion, TheFileIdStaysOnePathSegmentWhateverItHolds) {
  RecordingHttpClient http;
  http.queue(200, R"({"access_token": "tok-1"})");
  http.queue(200, R"({"id": "a/b ж?#%~._-Z9"})");
  http.queue(200, R"({"choices": [{"message": {"content": "ответ"}}]})");
  http.queue(200, "{}");
  const Json settings = {{"ai_provider", "gigachat"},
                         {"ai_api_key", "key"},
                         {"gigachat_oauth_url", "http://gigachat.test/oauth"},
                         {"gigachat_api_url", "http://gigachat.test/api/v1/"}};
  EXPECT_EQ(AIService(settings, http).chat("Промпт", base64_encode("img"), "image/png"),
            chat_success("ответ"));
  ASSERT_EQ(http.sent.size(), 4u);
  EXPECT_EQ(http.sent[3].request.url,
            "http://gigachat.test/api/v1/files/a%2Fb%20%D0%B6%3F%23%25~._-Z9/delete");
}

}  // namespace
}  // namespace avans::recognition
