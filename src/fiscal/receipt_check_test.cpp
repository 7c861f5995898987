/*
 * Runs check_receipt against a local HTTP server that plays the tax service, or against a
 * recording client where the request itself matters, and looks at both the returned check and what
 * the store holds afterwards. The tests of whole checks start from a receipt whose stored fields
 * disagree with the operator's data, so that an applied or a skipped correction shows at once. The
 * server's good answers come from one operator receipt with a test's changes laid over it. The
 * answer must be set before the check is made, since the request goes out inside the call.
 */
#include "fiscal/receipt_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "common/utf8_path.h"
#include "recognition/recording_http_client.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/fiscal_verification.h"
#include "store/report_checks.h"
#include "store/reports.h"
#include "testing/local_test_server.h"
#include "testing/scratch_user.h"
#include "testing/test_authority.h"

namespace avans::fiscal {
namespace {

using namespace std::chrono_literals;

// answer_as_service takes this token alone; a test that passes another one gets the code 5
// refusal.
constexpr const char* kToken = "tok-5f2a9c41e7";
// The QR code as read, with a key of no fiscal meaning and a line break after it.
constexpr const char* kQrAsRead =
    "t=20240917T1801&s=734.00&fn=9960440300000000&i=12345&fp=1234567890&n=1&x=shop\n";
// What must be sent for kQrAsRead: the same fields in the same order, without x=shop and the line
// break.
constexpr const char* kSixFields =
    "t=20240917T1801&s=734.00&fn=9960440300000000&i=12345&fp=1234567890&n=1";

// The operator's receipt as a service gives it, with `changes` over it.
Json operator_receipt(const Json& changes = Json::object()) {
  // Sums are in kopecks: 17980 + 55420 = 73400, that is 734.00, the s of the QR code. The cheese's
  // sum is deliberately not price times quantity (0.616 * 90000 = 55440), so a test can tell a
  // copied amount from a computed one. The blanks after the ИНН must be gone once it is stored.
  Json json = {
      {"user", "ООО \"Лента\""},
      {"userInn", "7814148471  "},
      {"dateTime", "2024-09-17T18:01:00"},
      {"totalSum", 73400},
      {"fiscalDriveNumber", "9960440300000000"},
      {"fiscalDocumentNumber", 12345},
      {"fiscalSign", 1234567890},
      {"operationType", 1},
      {"retailPlaceAddress", "г. Санкт-Петербург"},
      {"items",
       {{{"name", "Молоко 3,2%"}, {"price", 8990}, {"sum", 17980}, {"quantity", 2}},
        {{"name", "Сыр весовой"}, {"price", 90000}, {"sum", 55420}, {"quantity", 0.616}}}}};
  // A change replaces the whole value under its key, or adds the key; nested objects are not
  // merged.
  for (auto& [key, value] : changes.items()) json[key] = value;
  return json;
}

// The answer of code 1, with the receipt under data.json where the check looks for it.
std::string verified_body(const Json& changes = Json::object()) {
  return Json{{"code", 1}, {"first", 0}, {"data", {{"json", operator_receipt(changes)}}}}.dump();
}

// The service as the protocol has it: a form with the token and the QR code's text, a refusal
// (code 5, quoting the token as some services do) for any other token.
void answer_as_service(testing::LocalTestServer& server, const std::string& body) {
  // The handler runs after this function has returned, so it holds its own copy of the body.
  server.answer([body](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("token") != kToken) {
      res.set_content(
          Json{{"code", 5}, {"data", "Неверный токен " + req.get_param_value("token")}}.dump(),
          "application/json");
      return;
    }
    res.set_content(body, "application/json");
  });
}

class FiscalCheck : public testing::ScratchUser {
 protected:
  // One authority serves the whole suite and is reached through a static pointer, because the
  // suite's set-up and tear-down are static and run outside any single test.
  static void SetUpTestSuite() { authority_ = new testing::TestAuthority; }
  static void TearDownTestSuite() {
    delete authority_;
    authority_ = nullptr;
  }

  void SetUp() override {
    ScratchUser::SetUp();
    // The report is created after init_db, since it needs the database in place; its identifier is
    // what misread_receipt and report_total work with.
    store::init_db();
    report_ = store::db_create_report("АО-9", "30.09.2024");
  }

  // A receipt the model misread, with the QR code's fiscal data.
  RecordId misread_receipt() const {
    // The drive, document and sign equal the operator's, so the default answer verifies. The name,
    // ИНН, date, total and items all differ from it: 7340 against 734, the 18th against the 17th.
    // The QR code's text is stored as read, so cutting it down to six fields is left to the check.
    const store::ReceiptFiscal qr{
        "9960440300000000", "12345", "1234567890", "2024-09-17T18:01:00", 734, 1, kQrAsRead};
    return RecordId(
        store::db_add_receipt(RecordId(report_),
                              {{"supplier_name", "Лепта"},
                               {"inn", ""},
                               {"receipt_date", "18.09.2024"},
                               {"total_amount", 7340},
                               {"items", {{{"name", "Товары/услуги"}, {"amount", 7340}}}}},
                              store::ReceiptPhoto{}, &qr));
  }

  // The authority's bundle goes along so that the client can verify a server certificate this
  // authority has signed.
  static ServiceAccess access(const testing::LocalTestServer& server, std::string token = kToken) {
    return ServiceAccess{server.url(), std::move(token), path_to_utf8(authority_->ca_bundle())};
  }

  // Read from the store at each call, so it shows the total after the check and not one remembered
  // from before.
  Json report_total() const { return store::db_get_report(RecordId(report_))["total_amount"]; }

  static testing::TestAuthority* authority_;
  std::string report_;
};

testing::TestAuthority* FiscalCheck::authority_ = nullptr;

TEST_F(FiscalCheck, AVerifiedReceiptTakesTheOperatorsDataAsACorrection) {
  // With a certificate and key the server speaks TLS, so this test also covers the encrypted way
  // with the authority's bundle.
  testing::LocalTestServer server(authority_->server_cert(), authority_->server_key());
  answer_as_service(server, verified_body());
  const RecordId id = misread_receipt();

  const ReceiptCheck check = check_receipt(id, access(server), recognition::curl_http_client());
  ASSERT_EQ(check.status, "verified") << check.error;
  EXPECT_FALSE(check.is_return);

  // What went: the token and the six fields, as a form.
  const auto seen = server.requests();
  // Fatal on failure, because seen[0] is read next.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
  httplib::Params form;
  // Parsing splits at "&" before it decodes. The QR text has five of its own, so exactly two
  // parameters with the text whole prove that it was percent-encoded.
  httplib::detail::parse_query_text(seen[0].body, form);
  EXPECT_EQ(form.size(), 2u);
  EXPECT_EQ(form.find("token")->second, kToken);
  EXPECT_EQ(form.find("qrraw")->second, kSixFields);

  const Json receipt = store::db_get_receipt(id);
  // The record handed back must be the stored one, not a copy made before the correction.
  EXPECT_EQ(check.receipt, receipt);
  EXPECT_EQ(receipt["supplier_name"], "ООО \"Лента\"");
  EXPECT_EQ(receipt["inn"], "7814148471");
  EXPECT_EQ(receipt["receipt_date"], "17.09.2024");
  EXPECT_EQ(receipt["total_amount"], 734.0);
  // Kopecks become rubles (8990 gives 89.9), and the amount is the operator's sum: 554.2 for the
  // cheese, where 0.616 * 900 would give 554.4.
  EXPECT_EQ(
      receipt["items"],
      (Json{{{"name", "Молоко 3,2%"}, {"quantity", 2.0}, {"price", 89.9}, {"amount", 179.8}},
            {{"name", "Сыр весовой"}, {"quantity", 0.616}, {"price", 900.0}, {"amount", 554.2}}}));
  // The running total followed the correction.
  EXPECT_EQ(report_total(), 734.0);

  // The report's review must show the kept result too, under the receipt's identifier.
  const auto review = store::db_check_report(RecordId(report_));
  ASSERT_TRUE(review);
  const Json& verified = review->fiscal_verified[receipt["id"].get<std::string>()];
  EXPECT_TRUE(verified["checked_at"].is_string());
  EXPECT_EQ(verified["return"], false);
  EXPECT_EQ(verified["supplier_name"], "ООО \"Лента\"");
  EXPECT_EQ(verified["total_amount"], 734.0);
  EXPECT_EQ(verified["items_count"], 2);
}

// The answers that verify nothing change nothing of the receipt; the definite ones are kept.
TEST_F(FiscalCheck, EveryOtherAnswerLeavesTheReceiptAsItWas) {
  testing::LocalTestServer server;
  // About 2 MB of well-formed JSON with 100,000 items. It must be refused for the number of items,
  // which the expected message tells apart from an answer too large in bytes.
  std::string many = R"({"code":1,"data":{"json":{"items":[)";
  for (int i = 0; i < 100'000; ++i)
    many += i ? R"(,{"name":"x","sum":1})" : R"({"name":"x","sum":1})";
  // Closes the items, then json, data and the answer itself.
  many += "]}}}";
  // Besides the service's codes, the rows cover answers that could break the reader: a page of
  // HTML, 100,000 unclosed brackets that would burden a recursive parser, and a name whose bytes
  // are not valid UTF-8. The row with the wrong token gets it quoted back by the server and
  // expects *** in its place.
  const struct {
    std::string body;
    std::string token;
    const char* status;
    const char* reason;
    const char* error;  // a part of the message
    const char* kept;   // the status kept, or ""
  } cases[] = {
      {R"({"code": 0, "first": 1, "data": "Check is not valid"})", kToken, "not_found", "", "",
       "not_found"},
      {verified_body({{"fiscalDocumentNumber", 12346}}), kToken, "mismatch", "", "", "mismatch"},
      {R"({"code": 2, "first": 1, "data": "Данные чека пока не получены"})", kToken, "try_later",
       "not_yet_received", "Данные чека пока не получены", ""},
      {R"({"code": 3})", kToken, "try_later", "too_many_requests", "Слишком много запросов", ""},
      {R"({"code": 4, "data": "Подождите 60 секунд"})", kToken, "try_later", "wait",
       "Подождите 60 секунд", ""},
      {verified_body(), "tok-wrong-31337", "failed", "", "Неверный токен ***", ""},
      {"<html>502 Bad Gateway</html>", kToken, "failed", "", "не по протоколу", ""},
      {R"({"code": 1, "data": {"json": )" + std::string(100'000, '[') + "}}", kToken, "failed", "",
       "не по протоколу", ""},
      {many, kToken, "failed", "", "слишком много позиций", ""},
      {"{\"code\": 1, \"data\": {\"json\": {\"user\": \"\xC8\xCF \xC8\xE2\xE0\xED\xEE\xE2\"}}}",
       kToken, "failed", "", "не по протоколу", ""},
  };
  for (const auto& c : cases) {
    // Only the start of the body, as some run to megabytes.
    SCOPED_TRACE(c.body.substr(0, 60));
    answer_as_service(server, c.body);
    // A new receipt for each row: a failure keeps the earlier result, so a shared receipt would
    // still show the status of a row before it.
    const RecordId id = misread_receipt();
    const Json before = store::db_get_receipt(id);
    const ReceiptCheck check = check_receipt(id, access(server, c.token));
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(check.reason, c.reason);
    // An empty part is found in any text, so the rows of definite answers put no demand on the
    // message.
    EXPECT_NE(check.error.find(c.error), std::string::npos) << check.error;
    // The service quoted this token, and a message shown to the user must not carry it on.
    EXPECT_EQ(check.error.find("tok-wrong-31337"), std::string::npos);
    EXPECT_EQ(store::db_get_receipt(id), before);
    const Json kept = store::db_get_fiscal_check(id);
    // Null means that no result is kept, which the table writes as "".
    EXPECT_EQ(kept.is_null() ? "" : kept["status"].get<std::string>(), c.kept);
  }
  // The sign comes as a string with a leading zero and still counts as equal to 1234567890, so the
  // document's number is the one difference listed.
  const ReceiptCheck mismatch = [&] {
    answer_as_service(
        server, verified_body({{"fiscalDocumentNumber", 12346}, {"fiscalSign", "01234567890"}}));
    return check_receipt(misread_receipt(), access(server));
  }();
  EXPECT_EQ(mismatch.differences, (Json{{{"field", "fd"}, {"qr", "12345"}, {"service", "12346"}}}));
}

TEST_F(FiscalCheck, AReturnIsFlaggedAndNeverBecomesAnExpense) {
  testing::LocalTestServer server;
  // Drive, document and sign still match; the kind of operation alone turns the answer into a
  // return.
  answer_as_service(server, verified_body({{"operationType", 2}}));
  const RecordId id = misread_receipt();
  const Json before = store::db_get_receipt(id);
  const ReceiptCheck check = check_receipt(id, access(server));
  EXPECT_EQ(check.status, "verified");
  EXPECT_TRUE(check.is_return);
  // Its data stays as read; it is accepted for the books at nothing.
  Json expected = before;
  expected["accepted_amount"] = 0.0;
  EXPECT_EQ(store::db_get_receipt(id), expected);

  const auto review = store::db_check_report(RecordId(report_));
  ASSERT_TRUE(review);
  const std::string key = before["id"];
  EXPECT_EQ(review->fiscal_verified[key]["return"], true);
  bool flagged = false;
  // The report may have other findings as well, so one of this kind among them is enough.
  for (const Json& finding : review->checks) flagged |= finding["kind"] == "fiscal_return";
  EXPECT_TRUE(flagged) << review->checks;
}

// The correction may be refused (a receipt of a report that may no longer change): its refusal
// is the answer, and the receipt is not taken for verified.
TEST_F(FiscalCheck, ARefusedCorrectionIsTheAnswer) {
  testing::LocalTestServer server;
  answer_as_service(server, verified_body());
  const RecordId id = misread_receipt();
  const Json before = store::db_get_receipt(id);
  {
    // The block closes this connection before the check opens the store for itself.
    store::Connection db;
    // Stands in for a locked report: any UPDATE of receipts is aborted with this text, which must
    // come through in the check's message. It is made after the receipt is added, and inserts are
    // not affected.
    db.exec(
        "CREATE TRIGGER locked BEFORE UPDATE ON receipts "
        "BEGIN SELECT RAISE(ABORT, 'Отчет утвержден: чеки не меняются'); END");
  }
  const ReceiptCheck check = check_receipt(id, access(server));
  EXPECT_EQ(check.status, "failed");
  EXPECT_NE(check.error.find("Отчет утвержден"), std::string::npos) << check.error;
  EXPECT_EQ(store::db_get_receipt(id), before);
  // A result recorded before the correction was tried would be left behind here.
  EXPECT_TRUE(store::db_get_fiscal_check(id).is_null());
}

TEST_F(FiscalCheck, ASlowASilentAndAnEndlessServiceAreCutOff) {
  testing::LocalTestServer server;
  // One second, so that the two-second handler below overruns it and the message names "1 с".
  const ServiceLimits limits{1000ms, 1000ms};
  const RecordId id = misread_receipt();

  server.answer(
      [](const httplib::Request&, httplib::Response&) { std::this_thread::sleep_for(2s); });
  ReceiptCheck check = check_receipt(id, access(server), recognition::curl_http_client(), limits);
  EXPECT_EQ(check.status, "failed");
  EXPECT_NE(check.error.find("не ответил за 1 с"), std::string::npos) << check.error;

  // A byte every tenth of a second: each comes in time, the whole never does.
  server.answer([](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(100ms);
      return sink.write(" ", 1);
    });
  });
  check = check_receipt(id, access(server), recognition::curl_http_client(), limits);
  EXPECT_NE(check.error.find("не ответил за 1 с"), std::string::npos) << check.error;

  // 300 MB of answer are never taken in: the client hangs up soon after the reader's bound.
  auto sent = std::make_shared<std::atomic<std::size_t>>(0);
  // The counter is shared with the provider, which runs on the server's side after the handler
  // returns, and is atomic because the test reads it from its own thread.
  server.answer([sent](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json",
                                     [sent](std::size_t, httplib::DataSink& sink) {
                                       static const std::string block(1 << 20, ' ');
                                       // 300 << 20 is 314,572,800 bytes. The end is there so that
                                       // a client that never hangs up fails the test instead of
                                       // reading forever.
                                       if (*sent >= 300u << 20) {
                                         sink.done();
                                         return true;
                                       }
                                       *sent += block.size();
                                       // The write fails once the client has gone, and that ends
                                       // the provider.
                                       return sink.write(block.data(), block.size());
                                     });
  });
  // The default limits, so that the size of the answer ends the request and not the one-second
  // limit used above.
  check = check_receipt(id, access(server), recognition::curl_http_client(), ServiceLimits{});
  EXPECT_EQ(check.status, "failed");
  EXPECT_NE(check.error.find("слишком велик"), std::string::npos) << check.error;
  // The server counts what it hands to the socket, which runs ahead of what the client has read;
  // 16 MB are allowed for that.
  EXPECT_LT(sent->load(), kMaxAnswerBytes + (std::size_t{16} << 20));
  // The same receipt went through all three failures, so this covers each of them.
  EXPECT_TRUE(store::db_get_fiscal_check(id).is_null());
}

// Two checks at once (two receipts' buttons) reach the service one after the other.
TEST_F(FiscalCheck, RequestsGoOneAtATime) {
  testing::LocalTestServer server;
  // running counts the handlers at work now, and most the highest count seen.
  std::atomic<int> running{0}, most{0};
  server.answer([&](const httplib::Request&, httplib::Response& res) {
    const int now = ++running;
    most = std::max(most.load(), now);
    // Holds the request open long enough for a second one, if it were let through, to arrive and
    // raise running to 2.
    std::this_thread::sleep_for(200ms);
    --running;
    res.set_content(R"({"code": 0, "data": ""})", "application/json");
  });
  const ServiceAccess both = access(server);
  // ask_service is called directly, so the second thread needs no receipt or store.
  std::thread other([&] { ask_service(both, kSixFields); });
  ask_service(both, kSixFields);
  other.join();
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(most.load(), 1);
}

TEST_F(FiscalCheck, NothingIsSentWithoutTheSettingsAQrCodeOrAnEncryptedWay) {
  recognition::RecordingHttpClient http;
  const RecordId id = misread_receipt();
  // An empty url or an empty token is enough by itself.
  EXPECT_EQ(check_receipt(id, {"", kToken, ""}, http).status, "not_configured");
  EXPECT_EQ(check_receipt(id, {"https://check.example", "", ""}, http).status, "not_configured");

  const RecordId without_qr(store::db_add_receipt(RecordId(report_), {{"total_amount", 1}}));
  const ReceiptCheck no_qr = check_receipt(without_qr, {"https://check.example", kToken, ""}, http);
  EXPECT_EQ(no_qr.status, "no_qr");
  EXPECT_EQ(no_qr.error, "На чеке нет QR-кода");

  // The token would cross the network in clear.
  for (const char* url : {"http://check.example/api", "check.example/api", "ftp://127.0.0.1/"}) {
    // The addresses are plain http to another host, one with no scheme, and a scheme other than
    // HTTP; the last is refused although it points to this machine.
    const ReceiptCheck refused = check_receipt(id, {url, kToken, ""}, http);
    EXPECT_EQ(refused.status, "failed") << url;
    EXPECT_NE(refused.error.find("https://"), std::string::npos) << url;
  }
  EXPECT_TRUE(http.sent.empty());
  // The settings are empty here too, yet it throws: an unknown receipt is reported ahead of
  // missing settings.
  EXPECT_THROW(check_receipt(RecordId("no-such-receipt"), {"", "", ""}, http), std::runtime_error);

  // The limits a real check runs under.
  http.queue(200, R"({"code": 0, "data": ""})");
  EXPECT_EQ(check_receipt(id, {"https://check.example/api/v1/check/get", kToken, ""}, http).status,
            "not_found");
  ASSERT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(http.sent[0].request.connect_timeout, 15s);
  EXPECT_EQ(http.sent[0].request.total_timeout, 30s);
}

TEST(QrFields, OnlyTheSixFiscalFieldsInTheirOrder) {
  EXPECT_EQ(qr_fields(kQrAsRead), kSixFields);
  // The fields keep the text's own order, n first. The leading blank, the empty field between the
  // two "&" and the word without "=" are dropped, not refused.
  EXPECT_EQ(qr_fields(" n=1&fp=2&i=3&fn=4&s=5.00&t=20240101T1010&&junk"),
            "n=1&fp=2&i=3&fn=4&s=5.00&t=20240101T1010");
}

}  // namespace
}  // namespace avans::fiscal
