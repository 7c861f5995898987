/*
 * Tests the operations that save the fiscal check's settings, try its connection and check a
 * stored receipt. Each test starts from one report holding one receipt with a fiscal code, and
 * moves from saved settings to a check, first with a client that records requests, then against a
 * local server. The saved token is the thread through them: it has to reach the service, yet stay
 * out of the settings file's plain text and out of the answers compared here.
 */
#include "shell/operations/fiscal_operations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/environment.h"
#include "recognition/recording_http_client.h"
#include "shell/operations/envelope.h"
#include "shell/operations/report_operations.h"
#include "shell/operations/settings_operations.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/local_test_server.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

// Saved, expected by the local server and searched for in file and answers, so one literal has to
// serve all three.
constexpr const char* kToken = "secret-token-8d1f27";

// Reads the raw bytes on disk, past the operations that would hide the token. A file that cannot
// be opened gives an empty string.
std::string settings_file() {
  std::ifstream in(platform::program_paths().settings_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class FiscalOperations : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    store::init_db();
    report_ = store::db_create_report("АО-3", "01.10.2024");
    // The separate values repeat those inside the raw text: s=120.00 is 120, and T0915 becomes
    // 09:15:00.
    const store::ReceiptFiscal qr{
        "9960440300000000",
        "77",
        "5550001",
        "2024-09-30T09:15:00",
        120,
        1,
        "t=20240930T0915&s=120.00&fn=9960440300000000&i=77&fp=5550001&n=1"};
    // The reading disagrees with the code (12 against 120) and names no seller, so a seller's name
    // in a later answer can only come from the service.
    receipt_ =
        store::db_add_receipt(RecordId(report_), {{"supplier_name", "?"}, {"total_amount", 12}},
                              store::ReceiptPhoto{}, &qr);
  }
  std::string report_, receipt_;
};

// The token goes in from the page and is sealed in the file; no answer ever carries it, and the
// settings form of the AI neither sees nor overwrites the check's settings.
TEST_F(FiscalOperations, TheTokenIsKeptSealedAndNeverComesBack) {
  ASSERT_EQ(py_save_settings({{"ai_provider", "openai"}, {"ai_api_key", "sk-1"}}), succeeded());
  EXPECT_EQ(py_get_fiscal_check_settings(),
            (Json{{"success", true}, {"url", ""}, {"token_set", false}}));
  // The address is sent with a leading space; the answer read back below has it trimmed.
  ASSERT_EQ(
      py_save_fiscal_check_settings({{"url", " https://check.example/api "}, {"token", kToken}}),
      succeeded());
  EXPECT_EQ(settings_file().find(kToken), std::string::npos);
  // Keeps the line above honest: an empty or unwritten file would hold no token either.
  EXPECT_NE(settings_file().find("fiscal_check_token"), std::string::npos);

  EXPECT_EQ(py_get_fiscal_check_settings(),
            (Json{{"success", true}, {"url", "https://check.example/api"}, {"token_set", true}}));
  const Json page = py_get_settings();
  EXPECT_FALSE(page.contains("fiscal_check_url") || page.contains("fiscal_check_token")) << page;
  EXPECT_EQ(page["ai_api_key"], "sk-1");

  // The AI form saves what it loaded: the check's settings stay as they were saved.
  Json form = page;
  // The foreign key does not fail the save; it is ignored, and the stored address stays.
  form["fiscal_check_url"] = "http://elsewhere";
  ASSERT_EQ(py_save_settings(form), succeeded());
  EXPECT_EQ(py_get_fiscal_check_settings()["url"], "https://check.example/api");
  EXPECT_EQ(py_get_fiscal_check_settings()["token_set"], true);

  // A new address keeps the token; an empty token removes it.
  ASSERT_EQ(py_save_fiscal_check_settings({{"url", "https://other.example"}}), succeeded());
  EXPECT_EQ(py_get_fiscal_check_settings()["token_set"], true);
  // Separation holds the other way too: saving the check's settings leaves the AI key alone.
  EXPECT_EQ(py_get_settings()["ai_api_key"], "sk-1");
  ASSERT_EQ(py_save_fiscal_check_settings({{"url", "https://other.example"}, {"token", ""}}),
            succeeded());
  EXPECT_EQ(py_get_fiscal_check_settings()["token_set"], false);
  EXPECT_EQ(py_save_fiscal_check_settings({{"url", 5}})["success"], false);
}

TEST_F(FiscalOperations, NothingIsSentUntilBothSettingsAreSet) {
  recognition::RecordingHttpClient http;
  const Json answer = py_check_fiscal(receipt_, http);
  EXPECT_EQ(answer["success"], false);
  EXPECT_EQ(answer["status"], "not_configured");
  ASSERT_EQ(py_save_fiscal_check_settings({{"url", "https://check.example"}}), succeeded());
  // An address without a token still counts as not configured.
  EXPECT_EQ(py_check_fiscal(receipt_, http)["status"], "not_configured");
  EXPECT_EQ(py_test_fiscal_check({{"url", "https://check.example"}}, http)["success"], false);
  EXPECT_TRUE(http.sent.empty());
  // The token is still unset here, yet the answer is about the receipt: an unknown id is told
  // ahead of missing settings.
  EXPECT_EQ(py_check_fiscal("no-such-receipt", http),
            (Json{{"success", false}, {"error", "Чек не найден"}}));
}

// Over plain http on this machine: the check's answers, the connection check, the review.
TEST_F(FiscalOperations, TheAnswersOfACheckAndOfTheConnectionCheckHoldNoToken) {
  testing::LocalTestServer service;
  // The token is tested first, so a wrong one gets code 5 whatever receipt is asked about. Both
  // the refusal and the receipt echo the token they were sent, which makes the masking below
  // observable.
  service.answer([](const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_param_value("token");
    const Json answer =
        token != kToken ? Json{{"code", 5}, {"data", "Токен " + token + " не найден"}}
        : req.get_param_value("qrraw").find("fn=0000000000000000") != std::string::npos
            ? Json{{"code", 0}, {"data", "not valid"}}
            : Json{{"code", 1},
                   {"data",
                    {{"json",
                      {{"user", "ИП Петров " + token},
                       {"fiscalDriveNumber", "9960440300000000"},
                       {"fiscalDocumentNumber", 77},
                       {"fiscalSign", 5550001},
                       {"totalSum", 12000},
                       {"items",
                        {{{"name", "Кофе"},
                          {"price", 12000},
                          {"sum", 12000},
                          {"quantity", 1}}}}}}}}};
    res.set_content(answer.dump(), "application/json");
  });
  ASSERT_EQ(py_save_fiscal_check_settings({{"url", service.url()}, {"token", kToken}}),
            succeeded());

  // The form brings no token, so success shows the saved one was sent; any other would have drawn
  // code 5.
  const Json works = py_test_fiscal_check({{"url", service.url()}});
  EXPECT_EQ(works["success"], true) << works;
  // A token in the form takes precedence over the saved one and is masked in the error though it
  // was never saved. The check that follows still succeeds, so trying a token does not replace the
  // stored one.
  const Json refused = py_test_fiscal_check({{"url", service.url()}, {"token", "wrong-token-1"}});
  EXPECT_EQ(refused, (Json{{"success", false},
                           {"error", "Сервис проверки чеков отказал: Токен *** не найден"}}));

  const Json checked = py_check_fiscal(receipt_);
  ASSERT_EQ(checked["status"], "verified") << checked;
  EXPECT_EQ(checked["success"], true);
  EXPECT_EQ(checked["return"], false);
  EXPECT_EQ(checked["receipt"]["supplier_name"], "ИП Петров ***");
  EXPECT_EQ(checked["receipt"]["items"][0]["name"], "Кофе");
  // The service counts in hundredths: totalSum 12000 becomes 120.0.
  EXPECT_EQ(checked["receipt"]["total_amount"], 120.0);
  // Has to follow the check: the review is given only the report, and shows what the check left
  // for this receipt.
  const Json review = py_check_report(report_);
  EXPECT_EQ(review["fiscal_verified"][receipt_]["items_count"], 1) << review;

  // Searches whole serialised answers, so a token in an unexpected field is found too.
  for (const Json& answer :
       {works, refused, checked, review, py_get_settings(), py_get_fiscal_check_settings()}) {
    EXPECT_EQ(answer.dump().find(kToken), std::string::npos) << answer;
  }
}

}  // namespace
}  // namespace avans::shell
