#include "shell/operations/intake_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/base64.h"
#include "common/record_id.h"
#include "common/utf8_path.h"
#include "platform/environment.h"
#include "recognition/base64_decode.h"
#include "recognition/unicode_pattern.h"
#include "store/database.h"
#include "store/receipt_images.h"
#include "store/report_checks.h"
#include "store/reports.h"
#include "testing/local_test_server.h"
#include "testing/picture_fixtures.h"
#include "testing/receipt_pictures.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

// Whether all of `text` matches `pattern`.
bool matches(const std::string& pattern, const std::string& text) {
  return recognition::UnicodePattern("\\A(?:" + pattern + ")\\z").find(text).has_value();
}

std::string completion(const std::string& content) {
  return Json{
      {"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}
      .dump();
}

const char* kReceiptReply =
    "```json\n{\"supplier_name\": \"ООО Ромашка\", \"inn\": \"7707 083893\", "
    "\"receipt_number\": \"17\", \"receipt_date\": \"01.03.2024\", \"total_amount\": 250.5}\n```";

// A program folder of its own with a database, an uploads folder and settings that point the
// OpenAI path at a local model server, which notes what lay in uploads while it was asked.
class ReceiptIntake : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    std::filesystem::create_directories(program_folder() / "uploads");
    store::init_db();
    report_id_ = store::db_create_report("АО-1", "2024-03-01");
    model_.answer([this](const httplib::Request&, httplib::Response& res) {
      scratch_names_.clear();
      for (const auto& entry : std::filesystem::directory_iterator(uploads())) {
        scratch_names_.push_back(path_to_utf8(entry.path().filename()));
      }
      res.status = status_;
      res.set_content(reply_, "application/json");
    });
    write_settings({{"ai_provider", "openai"}, {"ai_endpoint", model_.url() + "/v1"}});
  }
  void write_settings(const Json& settings) {
    std::ofstream(platform::program_paths().settings_path, std::ios::binary) << settings.dump();
  }
  std::filesystem::path uploads() const { return platform::program_paths().upload_dir; }
  bool uploads_empty() const { return std::filesystem::is_empty(uploads()); }
  Json sent_body() const { return Json::parse(model_.requests().back().body); }
  // The data address of the image the model was last sent, split into its type and its bytes.
  std::pair<std::string, std::string> sent_image() const {
    const std::string url = sent_body()["messages"][0]["content"][1]["image_url"]["url"];
    const std::size_t semicolon = url.find(';'), comma = url.find(',');
    return {url.substr(5, semicolon - 5),
            recognition::base64_decode_lenient(url.substr(comma + 1))};
  }

  testing::LocalTestServer model_;
  int status_ = 200;
  std::string reply_ = completion(kReceiptReply);
  std::vector<std::string> scratch_names_;
  std::string report_id_;
};

TEST_F(ReceiptIntake, StoresTheRecognisedReceiptAndLeavesNoScratchFile) {
  const std::string image("\xff\xd8\xff\xe0 jpeg bytes", 15);
  const Json result = py_add_receipt_to_report(report_id_, base64_encode(image), "Чек.JPG");

  const Json receipt = {{"supplier_name", "ООО Ромашка"},
                        {"inn", "7707083893"},
                        {"receipt_number", "17"},
                        {"receipt_date", "01.03.2024"},
                        {"total_amount", 250.5},
                        {"items", Json::array({{{"name", "Товары/услуги"},
                                                {"quantity", 1},
                                                {"unit", "шт"},
                                                {"price", 250.5},
                                                {"amount", 250.5}}})}};
  EXPECT_EQ(result, (Json{{"success", true}, {"receipt", receipt}}));
  EXPECT_EQ(sent_body()["messages"][0]["content"][1]["image_url"]["url"],
            "data:image/jpeg;base64," + base64_encode(image));
  ASSERT_EQ(scratch_names_.size(), 1u);
  EXPECT_TRUE(matches("[0-9a-f]{32}\\.JPG", scratch_names_[0])) << scratch_names_[0];
  EXPECT_TRUE(uploads_empty());

  const Json stored = store::db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["inn"], "7707083893");
  EXPECT_EQ(stored[0]["total_amount"], 250.5);
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_count"], 1);

  // The bytes the model was sent stay as the receipt's photo, typed as the model was told.
  const std::optional<store::ReceiptPhoto> photo =
      store::find_receipt_image(RecordId(stored[0]["id"]));
  ASSERT_TRUE(photo.has_value());
  EXPECT_EQ(photo->bytes, image);
  EXPECT_EQ(photo->mime_type, "image/jpeg");
}

TEST_F(ReceiptIntake, OnlyAStoredReceiptKeepsAPhoto) {
  py_add_receipt_to_report(report_id_, base64_encode("png bytes"), "scan.png");
  reply_ = completion("Это не чек");
  py_add_receipt_to_report(report_id_, base64_encode("other"), "other.png");
  status_ = 500;
  py_add_receipt_to_report(report_id_, base64_encode("other"), "other.png");

  const Json stored = store::db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(stored.size(), 1u);
  const std::string id = stored[0]["id"];
  std::vector<std::string> kept;
  for (const auto& entry :
       std::filesystem::directory_iterator(platform::program_paths().image_dir)) {
    kept.push_back(path_to_utf8(entry.path().filename()));
  }
  EXPECT_EQ(kept, std::vector<std::string>{id + ".png"});
  EXPECT_EQ(store::find_receipt_image(RecordId(id))->mime_type, "image/png");
}

TEST_F(ReceiptIntake, TheScratchFileTakesTheExtensionOfTheNameAloneAndLiesInUploads) {
  const struct {
    const char* file_name;
    const char* pattern;
  } cases[] = {
      {"scan", "[0-9a-f]{32}"},
      {"../../x.png", "[0-9a-f]{32}\\.png"},
      {"photo.heic", "[0-9a-f]{32}\\.heic"},
      {".hidden", "[0-9a-f]{32}"},
  };
  for (const auto& c : cases) {
    py_add_receipt_to_report(report_id_, base64_encode("img"), c.file_name);
    ASSERT_EQ(scratch_names_.size(), 1u) << c.file_name;
    EXPECT_TRUE(matches(c.pattern, scratch_names_[0])) << scratch_names_[0];
  }
  EXPECT_EQ(sent_body()["messages"][0]["content"][1]["image_url"]["url"],
            "data:image/jpeg;base64," + base64_encode("img"));  // .hidden has no extension
  EXPECT_TRUE(uploads_empty());
}

// Whatever the user's file, the model gets an upright picture of at most 2048 pixels on its long
// side in a type it reads; bytes that are no picture go as they came, typed by their extension.
TEST_F(ReceiptIntake, TheModelGetsTheReceiptUprightSmallAndInATypeItReads) {
  testing::ScratchFolder folder("intake");
  std::string random(20000, '\0');
  std::mt19937 generator(11);
  for (char& c : random) c = static_cast<char>(generator());
  const struct {
    const char* file_name;
    std::string upload;
    const char* mime_type;
    int width, height;  // 0: the upload itself arrives
  } cases[] = {
      {"sideways.jpg", testing::jpeg_bytes(testing::paper(400, 200), 6), "image/jpeg", 200, 400},
      {"big.jpg", testing::jpeg_bytes(testing::paper(6000, 4000)), "image/jpeg", 2048, 1365},
      {"IMG_0001.HEIC", testing::heic_bytes(testing::paper(640, 480), folder.path()), "image/jpeg",
       640, 480},
      {"scan.tif", testing::tiff_bytes(testing::paper(500, 700)), "image/jpeg", 500, 700},
      {"scan.pdf", testing::pdf_bytes(1), "image/jpeg", 1448, 2048},
      {"noise.png", random, "image/png", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    const Json result = py_add_receipt_to_report(report_id_, base64_encode(c.upload), c.file_name);
    EXPECT_EQ(result["success"], true);
    EXPECT_FALSE(result.contains("message"));
    const auto [mime_type, bytes] = sent_image();
    EXPECT_EQ(mime_type, c.mime_type);
    const std::optional<store::ReceiptPhoto> photo = store::find_receipt_image(
        RecordId(store::db_get_receipts(RecordId(report_id_)).back()["id"]));
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->bytes, bytes);  // the photo is what the model read
    EXPECT_EQ(photo->mime_type, mime_type);
    if (c.width == 0) {
      EXPECT_EQ(bytes, c.upload);
      continue;
    }
    const auto picture = testing::decode(bytes);
    EXPECT_NEAR(picture.width(), c.width, 1);
    EXPECT_NEAR(picture.height(), c.height, 1);
    EXPECT_LT(picture.mean(0, 0, picture.width() / 5, picture.height() / 5), 60);  // dark corner
  }
  EXPECT_TRUE(uploads_empty());
}

TEST_F(ReceiptIntake, TheFiscalCodeOnTheReceiptIsStoredBesideIt) {
  testing::ScratchFolder folder("intake");
  const std::string qr = "t=20240301T093015&s=250.50&fn=9960440300000000&i=12345&fp=1234567890&n=1";
  const auto photo = testing::receipt_with_qr(qr, folder.path(), 1200, 1600, 6);
  const Json result =
      py_add_receipt_to_report(report_id_, base64_encode(testing::jpeg_bytes(photo)), "r.jpg");
  ASSERT_EQ(result["success"], true);
  const Json receipts = store::db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(store::db_get_receipt_fiscal(RecordId(receipts[0]["id"])),
            (Json{{"receipt_id", receipts[0]["id"]},
                  {"fn", "9960440300000000"},
                  {"fd", "12345"},
                  {"fp", "1234567890"},
                  {"time", "2024-03-01T09:30:15"},
                  {"sum", 250.5},
                  {"operation", 1},
                  {"raw_text", qr}}));

  // The model read what the code says: the review agrees. The same photo read again, here with
  // another total, is both at odds with its code and, by its code, the same receipt.
  EXPECT_EQ(store::db_check_report(RecordId(report_id_))
                .value()
                .fiscal[receipts[0]["id"].get<std::string>()]["agrees"],
            true);
  const std::string other_report = store::db_create_report("АО-2", "2024-03-02");
  reply_ = completion(
      "{\"supplier_name\": \"ООО Ромашка\", \"receipt_date\": \"01.03.2024\", "
      "\"total_amount\": 205.5}");
  py_add_receipt_to_report(other_report, base64_encode(testing::jpeg_bytes(photo)), "r.jpg");
  const Json checks = store::db_check_report(RecordId(other_report)).value().checks;
  Json kinds = Json::array();
  for (const Json& check : checks) {
    if (check["kind"] != "inn_invalid") {
      kinds.push_back(Json::array({check["kind"], check.value("certain", false)}));
    }
  }
  EXPECT_EQ(kinds, Json::parse(R"([["duplicate", true], ["fiscal_mismatch", false]])")) << checks;
  reply_ = completion(kReceiptReply);

  // A photo without a fiscal code stores its receipt alone.
  py_add_receipt_to_report(report_id_, base64_encode(testing::jpeg_bytes(testing::paper(600, 800))),
                           "r.jpg");
  const Json both = store::db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE(store::db_get_receipt_fiscal(RecordId(both[1]["id"])).is_null());
}

// Read on this machine, the receipt takes its date, total and document number from its code.
TEST_F(ReceiptIntake, TheOfflineReadingTakesWhatTheFiscalCodeGives) {
  testing::ScratchFolder folder("intake");
  const auto photo = testing::receipt_with_qr(
      "t=20240301T0930&s=250.50&fn=9960440300000000&i=12345&fp=1234567890&n=1", folder.path(), 900,
      1200, 6);
  write_settings({{"ai_provider", "offline"}});
  const Json result =
      py_add_receipt_to_report(report_id_, base64_encode(testing::jpeg_bytes(photo)), "r.jpg");
  ASSERT_TRUE(result.contains("receipt")) << result;
  EXPECT_EQ(result["receipt"]["total_amount"], 250.5);
  EXPECT_EQ(result["receipt"]["receipt_date"], "01.03.2024");
  EXPECT_EQ(result["receipt"]["receipt_number"], "12345");
  EXPECT_TRUE(model_.requests().empty());
}

TEST_F(ReceiptIntake, APdfOfSeveralPagesIsReadByItsFirstAndThePageIsTold) {
  const Json stored =
      py_add_receipt_to_report(report_id_, base64_encode(testing::pdf_bytes(2)), "scan.pdf");
  EXPECT_EQ(stored["success"], true);
  EXPECT_TRUE(stored.contains("receipt"));
  EXPECT_EQ(stored["message"],
            "Файл PDF содержит несколько страниц (2): распознана только первая.");

  reply_ = completion("Это не чек");
  const Json unread =
      py_add_receipt_to_report(report_id_, base64_encode(testing::pdf_bytes(2)), "scan.pdf");
  EXPECT_EQ(
      unread,
      (Json{{"success", true},
            {"response", "Это не чек"},
            {"message", "Файл PDF содержит несколько страниц (2): распознана только первая."}}));
}

// The page's answers to a reading without a receipt, byte for byte: which keys appear, in what
// order, and that the note on the pages read joins only a call that succeeded.
TEST_F(ReceiptIntake, AReadingWithoutAReceiptAnswersInThePagesOwnBytes) {
  const std::string pdf = base64_encode(testing::pdf_bytes(2));
  const std::string note = "Файл PDF содержит несколько страниц (2): распознана только первая.";
  const struct {
    int status;
    std::string reply;
    std::string base64;
    std::string answer;
  } cases[] = {
      {200, completion("Это не чек"), base64_encode("x"),
       R"({"success":true,"response":"Это не чек"})"},
      {200, R"({"choices": [{"message": {"content": null}}]})", base64_encode("x"),
       R"({"success":true,"response":null})"},
      {200, R"({"choices": [{"message": {"content": false}}]})", pdf,
       R"({"success":true,"response":false,"message":")" + note + "\"}"},
      {200, completion(""), pdf, R"({"success":true,"response":"","message":")" + note + "\"}"},
      {500, R"({"error": {"message": "overloaded"}})", pdf,
       R"({"success":false,"error":"HTTP 500: overloaded"})"},
      {502, "\xff<html>\xe2\x82", base64_encode("x"),
       "{\"success\":false,\"error\":\"HTTP 502: \uFFFD<html>\uFFFD\uFFFD\"}"},
      {200, R"({"choices": [{"message": {"content": 5}}]})", base64_encode("x"),
       R"({"success":false,"error":"Ответ модели не является текстом"})"},
  };
  for (const auto& c : cases) {
    status_ = c.status;
    reply_ = c.reply;
    const char* name = c.base64 == pdf ? "scan.pdf" : "r.jpg";
    EXPECT_EQ(py_add_receipt_to_report(report_id_, c.base64, name).dump(), c.answer) << c.reply;
  }
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
}

TEST_F(ReceiptIntake, Base64WithLineBreaksDecodesAsWithoutAndEmptyDataSendsNoImage) {
  std::string wrapped = base64_encode(std::string(100, 'z'));
  wrapped.insert(76, "\r\n");
  // Whatever the form of the text, the model gets the standard encoding of its bytes.
  for (const auto& [text, bytes] :
       std::vector<std::pair<std::string, std::string>>{{wrapped, std::string(100, 'z')},
                                                        {"YR==", "a"},  // bits beyond the data
                                                        {"YQ==more", "a"},
                                                        {"YWJj", "abc"}}) {
    py_add_receipt_to_report(report_id_, text, "a.png");
    EXPECT_EQ(sent_body()["messages"][0]["content"][1]["image_url"]["url"],
              "data:image/png;base64," + base64_encode(bytes))
        << text;
    EXPECT_EQ(store::find_receipt_image(
                  RecordId(store::db_get_receipts(RecordId(report_id_)).back()["id"]))
                  ->bytes,
              bytes);
  }

  py_add_receipt_to_report(report_id_, "", "empty.png");
  EXPECT_TRUE(sent_body()["messages"][0]["content"].is_string());
  EXPECT_TRUE(uploads_empty());
}

TEST_F(ReceiptIntake, OutcomesWithoutAReceiptStoreNothingAndLeaveNoScratchFile) {
  std::string closed_port;
  {
    testing::LocalTestServer gone;
    closed_port = gone.url();
  }
  const struct {
    const char* what;
    int status;
    std::string reply;
    Json base64;
    Json expected;  // the whole result, or null when only `success` false is known
  } cases[] = {
      {"no JSON",
       200,
       completion("Это не чек"),
       base64_encode("x"),
       {{"success", true}, {"response", "Это не чек"}}},
      {"empty object",
       200,
       completion("```json\n{}\n```"),
       base64_encode("x"),
       {{"success", true}, {"response", "```json\n{}\n```"}}},
      {"service error",
       500,
       R"({"error": {"message": "overloaded"}})",
       base64_encode("x"),
       {{"success", false}, {"error", "HTTP 500: overloaded"}}},
      {"fenced list", 200, completion("```json\n[{\"total_amount\": 1}]\n```"), base64_encode("x"),
       nullptr},
      {"garbage", 200, "<html>", base64_encode("x"), nullptr},
      {"missing padding", 200, completion(kReceiptReply), "YQ", nullptr},
      {"beyond ASCII", 200, completion(kReceiptReply), "0JDQkQ==\u2014", nullptr},
      {"not text", 200, completion(kReceiptReply), 42, nullptr},
  };
  for (const auto& c : cases) {
    status_ = c.status;
    reply_ = c.reply;
    const Json result = py_add_receipt_to_report(report_id_, c.base64, "r.jpg");
    if (c.expected.is_null()) {
      EXPECT_EQ(result["success"], false) << c.what;
      EXPECT_FALSE(result["error"].get<std::string>().empty()) << c.what;
      EXPECT_EQ(result.size(), 2u) << result;
    } else {
      EXPECT_EQ(result, c.expected) << c.what;
    }
    EXPECT_TRUE(uploads_empty()) << c.what;
  }
  write_settings({{"ai_provider", "openai"}, {"ai_endpoint", closed_port + "/v1"}});
  EXPECT_EQ(py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg")["success"], false);
  EXPECT_TRUE(uploads_empty());

  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_count"], 0);
}

// An office document or a web page is refused by its bytes, whatever its name, before the
// model is asked; the message names the file. The same bytes' picture cousins still go.
TEST_F(ReceiptIntake, DocumentsThatAreNoPicturesAreRefusedBeforeAnythingIsSent) {
  const std::pair<std::string, std::string> documents[] = {
      {"акт сверки.docx", std::string("PK\x03\x04\x14\0\x06\0", 8) + "word/document.xml"},
      {"смета.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12)},
      {"письмо.rtf", "{\\rtf1\\ansi Счёт"},
      {"чек.html", "<!DOCTYPE html><html><body>Чек</body></html>"},
      {"выгрузка.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><Документ/>"},
      {"фото.jpg", std::string("PK\x03\x04") + " a zip named as a photo"},
  };
  for (const auto& [name, bytes] : documents) {
    const Json result = py_add_receipt_to_report(report_id_, base64_encode(bytes), name);
    EXPECT_EQ(result, (Json{{"success", false},
                            {"error", "Это не фото и не PDF: файл «" + name + "» не отправлен"}}))
        << name;
    EXPECT_TRUE(uploads_empty()) << name;
  }
  EXPECT_TRUE(model_.requests().empty());
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());

  // A picture named as a document is a picture; an empty file is the prompt alone.
  const std::string jpeg("\xff\xd8\xff\xe0 jpeg bytes", 15);
  EXPECT_EQ(py_add_receipt_to_report(report_id_, base64_encode(jpeg), "акт.docx")["success"], true);
  EXPECT_EQ(py_add_receipt_to_report(report_id_, "", "пусто.docx")["success"], true);
  EXPECT_EQ(model_.requests().size(), 2u);
}

// A landscape read by a model that fills the prompt's form with nothing is answered as a reply
// without a receipt: the page gets the reply, and the report no receipt of 0,00 ₽.
TEST_F(ReceiptIntake, AReplyThatTellsNothingOfAReceiptStoresNothing) {
  const std::string landscape =
      "```json\n{\"supplier_name\": \"\", \"inn\": \"\", \"receipt_number\": \"\", "
      "\"receipt_date\": \"\", \"total_amount\": 0, \"items\": [{\"name\": \"Товары/услуги\", "
      "\"quantity\": 1, \"unit\": \"шт\", \"price\": 0, \"amount\": 0}]}\n```";
  reply_ = completion(landscape);
  EXPECT_EQ(py_add_receipt_to_report(report_id_, base64_encode("x"), "пейзаж.jpg"),
            (Json{{"success", true}, {"response", landscape}}));
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_count"], 0);
  EXPECT_TRUE(uploads_empty());
  EXPECT_FALSE(std::filesystem::exists(platform::program_paths().image_dir) &&
               !std::filesystem::is_empty(platform::program_paths().image_dir));
}

TEST_F(ReceiptIntake, SettingsAreReadAfreshForEveryReceipt) {
  testing::LocalTestServer llama;
  llama.answer(200, completion("нет чека"));
  py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
  write_settings({{"ai_provider", "llama"}, {"ai_endpoint_llama", llama.url()}});
  py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
  EXPECT_EQ(model_.requests().size(), 1u);
  EXPECT_EQ(llama.requests().size(), 1u);
}

TEST_F(ReceiptIntake, AReportIdThatNamesNoReportStillGetsTheReceipt) {
  EXPECT_EQ(py_add_receipt_to_report("no-such-report", base64_encode("x"), "r.jpg")["success"],
            true);
  EXPECT_EQ(store::db_get_receipts(RecordId("no-such-report")).size(), 1u);
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_count"], 0);
}

TEST_F(ReceiptIntake, AMissingUploadsFolderIsAFailureWithItsReason) {
  std::filesystem::remove(uploads());
  const Json result = py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
  EXPECT_EQ(result["success"], false);
  EXPECT_NE(result["error"].get<std::string>().find("uploads"), std::string::npos) << result;
  // Text that does not decode is told as such, the folder notwithstanding.
  const Json unreadable = py_add_receipt_to_report(report_id_, "YWJjZ", "r.jpg");
  EXPECT_NE(unreadable["error"].get<std::string>().find("Base64"), std::string::npos) << unreadable;
  EXPECT_TRUE(model_.requests().empty());
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
}

// The photo is the receipt's evidence: a receipt whose photo cannot be saved is not stored, and
// the call says why. A reply without a receipt needs no photo and is answered as ever.
TEST_F(ReceiptIntake, AReceiptWhosePhotoCannotBeSavedIsNotStored) {
  std::ofstream(platform::program_paths().image_dir) << "a file in the folder's place";
  const Json failed = py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
  EXPECT_EQ(failed["success"], false);
  EXPECT_NE(failed["error"].get<std::string>().find("receipt_images"), std::string::npos) << failed;
  EXPECT_EQ(model_.requests().size(), 1u);
  reply_ = completion("Это не чек");
  EXPECT_EQ(py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg"),
            (Json{{"success", true}, {"response", "Это не чек"}}));
  EXPECT_TRUE(uploads_empty());
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_count"], 0);
}

// A reading beyond the limit of an amount is refused by the store: the model's answer is given
// as the failure, and neither the receipt nor its photo nor the upload stays.
TEST_F(ReceiptIntake, AReadingWithATotalBeyondATrillionIsAFailureThatStoresNothing) {
  for (const char* reading : {R"({"inn": "7707083893", "total_amount": 1.7e308})",
                              R"({"total_amount": 5, "items": [{"name": "x", "amount": 2e12}]})"}) {
    SCOPED_TRACE(reading);
    reply_ = completion(reading);
    const Json failed = py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
    EXPECT_EQ(failed.size(), 2u) << failed;
    EXPECT_EQ(failed["success"], false);
    EXPECT_NE(failed["error"].get<std::string>().find("слишком велика"), std::string::npos);
  }
  EXPECT_TRUE(uploads_empty());
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_count"], 0);
  const std::filesystem::path photos = platform::program_paths().image_dir;
  EXPECT_TRUE(!std::filesystem::exists(photos) || std::filesystem::is_empty(photos));
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The note that follows a reply cut to its first 64 KiB.
std::string cut_note(std::size_t total_kib) {
  return "\n… (ответ модели сокращён: показаны первые 64 КБ из " + std::to_string(total_kib) +
         " КБ)";
}

TEST_F(ReceiptIntake, AReplyWithoutAReceiptIsEchoedCutToItsFirst64KiB) {
  std::string cyrillic = "a";  // every 'ж' starts at an odd byte: byte 65536 is inside one
  for (int i = 0; i < 40000; ++i) cyrillic += "ж";
  std::string kept = "a";
  for (int i = 0; i < 32767; ++i) kept += "ж";
  const struct {
    std::string reply;
    std::string echoed;
  } cases[] = {
      {std::string(65536, 'x'), std::string(65536, 'x')},
      {std::string(65537, 'x'), std::string(65536, 'x') + cut_note(65)},
      {cyrillic, kept + cut_note(79)},  // 80,001 bytes
  };
  for (const auto& c : cases) {
    reply_ = completion(c.reply);
    const Json result = py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result["success"], true);
    EXPECT_TRUE(result["response"] == c.echoed) << c.reply.size();
  }
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
}

// Nesting that would overflow the stack where the value is copied, stored or written is refused
// where the text is read.
TEST_F(ReceiptIntake, DeeplyNestedRepliesFindNoReceiptOrFailWithoutCrashing) {
  // A model's reply nested 100,000 deep is a reply without usable JSON.
  const std::string deep_reply = "```json\n{\"items\": " + nested(100000) + "}\n```";
  reply_ = completion(deep_reply);
  Json result = py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
  EXPECT_EQ(result["success"], true);
  EXPECT_TRUE(result["response"] ==
              deep_reply.substr(0, 65536) + cut_note((deep_reply.size() + 1023) / 1024));

  // A service answer nested a million deep is not JSON.
  reply_ = R"({"choices": [{"message": {"content": )" + nested(1000000) + "}}]}";
  result = py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
  EXPECT_EQ(result["success"], false);
  EXPECT_EQ(result["error"],
            "Ответ сервера не является JSON: списки и объекты вложены глубже 256 уровней");
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());

  // Nesting within the bound is a receipt like any other, stored and read back whole.
  reply_ = completion("```json\n{\"total_amount\": 1, \"items\": " + nested(250) + "}\n```");
  result = py_add_receipt_to_report(report_id_, base64_encode("x"), "r.jpg");
  EXPECT_EQ(result["success"], true) << result["error"];
  const Json stored = store::db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(to_json_line(stored[0]["items"]), nested(250));
  EXPECT_TRUE(uploads_empty());
}

// The intake with the reading on this machine, from real photos of a printed receipt.

const char* const kUnreadable = "Файл не удалось открыть как изображение для распознавания текста";

// A program folder with the provider "offline" and nothing else in the settings: no key, no
// model, no address.
class OfflineIntake : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    std::filesystem::create_directories(program_folder() / "uploads");
    store::init_db();
    report_id_ = store::db_create_report("АО-1", "2024-03-05");
    std::ofstream(platform::program_paths().settings_path, std::ios::binary)
        << Json{{"ai_provider", "offline"}}.dump();
  }
  bool uploads_empty() const {
    return std::filesystem::is_empty(platform::program_paths().upload_dir);
  }

  std::string report_id_;
};

TEST_F(OfflineIntake, StoresTheReceiptReadFromAPhotoWithItsDateAndTotalFromTheText) {
  const Json result = py_add_receipt_to_report(
      report_id_, base64_encode(testing::small_receipt_photo()), "чек.jpg");
  ASSERT_EQ(result["success"], true) << result.dump();
  ASSERT_TRUE(result.contains("receipt")) << result.dump();
  const Json& receipt = result["receipt"];
  EXPECT_NE(receipt["supplier_name"].get<std::string>().find("Ромашка"), std::string::npos);
  EXPECT_EQ(receipt["inn"], "7707083893");
  EXPECT_EQ(receipt["receipt_date"], "05.03.2024");
  EXPECT_EQ(receipt["total_amount"], 179.9);
  EXPECT_FALSE(receipt["items"].empty());

  const Json stored = store::db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["inn"], "7707083893");
  EXPECT_EQ(stored[0]["receipt_date"], "05.03.2024");
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_amount"], 179.9);
  EXPECT_TRUE(uploads_empty());
}

// Through the whole intake: the photo made upright and small, its fiscal code read, the code's
// date, total and document number over the text's, the seller and ИНН from the text.
TEST_F(OfflineIntake, APhotoWithAFiscalCodeIsStoredWithTheCodesDateAndTotalAndTheTextsSeller) {
  const Json result = py_add_receipt_to_report(
      report_id_,
      base64_encode(testing::small_receipt_photo(
          "t=20240306T1430&s=180.00&fn=9960440300000000&i=54321&fp=1234567890&n=1")),
      "чек.jpg");
  ASSERT_TRUE(result.contains("receipt")) << result.dump();
  const Json stored = store::db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["receipt_date"], "06.03.2024");
  EXPECT_EQ(stored[0]["total_amount"], 180.0);
  EXPECT_EQ(stored[0]["receipt_number"], "54321");
  EXPECT_EQ(stored[0]["inn"], "7707083893");
  EXPECT_NE(stored[0]["supplier_name"].get<std::string>().find("Ромашка"), std::string::npos);
  EXPECT_EQ(store::db_get_report(RecordId(report_id_))["total_amount"], 180.0);
  EXPECT_TRUE(uploads_empty());
}

TEST_F(OfflineIntake, APhotoWithoutAReceiptGivesTheReplyWithoutAReceipt) {
  const Json result = py_add_receipt_to_report(
      report_id_, base64_encode(testing::make_picture_without_receipt()), "лето.jpg");
  EXPECT_EQ(result["success"], true) << result.dump();
  EXPECT_FALSE(result.contains("receipt")) << result.dump();
  ASSERT_TRUE(result["response"].is_string()) << result.dump();
  EXPECT_FALSE(result["response"].get<std::string>().empty());
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_TRUE(uploads_empty());
}

TEST_F(OfflineIntake, BytesThatAreNoPictureGiveAFailureAndStoreNothing) {
  const Json result =
      py_add_receipt_to_report(report_id_, base64_encode("%PDF-1.4 не картинка"), "скан.pdf");
  EXPECT_EQ(result["success"], false) << result.dump();
  EXPECT_NE(result["error"].get<std::string>().find("изображение"), std::string::npos);
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_TRUE(uploads_empty());
}

// Past the pixel limit the picture is refused as one that cannot be read, before any pixel is
// decoded and before any reading starts.
TEST_F(OfflineIntake, APictureBeyondTheSizeDecodedIsRefusedAndNothingIsStored) {
  ASSERT_LT(testing::picture_bomb().size(), 1u << 20);
  const Json result =
      py_add_receipt_to_report(report_id_, base64_encode(testing::picture_bomb()), "a.png");
  EXPECT_EQ(result, (Json{{"success", false}, {"error", kUnreadable}}));
  EXPECT_TRUE(store::db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_TRUE(uploads_empty());
}

}  // namespace
}  // namespace avans::shell
