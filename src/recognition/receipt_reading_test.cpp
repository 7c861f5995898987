/*
 * Runs receipt reading end to end through AIService, with real files in a scratch folder and a
 * client that sends nothing. A test queues the model's HTTP answer, has a picture read, then
 * checks the request recorded in http_.sent or the reading that came back. Replies pass through
 * the JSON search, the test for a map that tells nothing and the normalisation, so a case must get
 * past the earlier steps to reach the one it is about. The last test checks the prompt's text
 * alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/base64.h"
#include "common/utf8_path.h"
#include "recognition/ai_service.h"
#include "recognition/receipt_prompt.h"
#include "recognition/recording_http_client.h"
#include "testing/scratch_folder.h"

namespace avans::recognition {
namespace {

// The body of a chat completion with one choice. `content` is any JSON value, so a test can also
// answer with null or a list where text is expected.
std::string completion(const Json& content) {
  return Json{
      {"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}
      .dump();
}

class ReadingAReceipt : public ::testing::Test {
 protected:
  std::string image(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed out to be read.
    std::ofstream(path, std::ios::binary) << bytes;
    return path_to_utf8(path);
  }

  // extract_receipt on a small PNG with the model answering `content`.
  recognition::ReceiptReading extract(const Json& content) {
    // Queued before the call, since the client throws std::runtime_error when it has no answer,
    // the same type the failure tests expect.
    http_.queue(200, completion(content));
    return service().extract_receipt(image("r.png", "png-bytes"));
  }

  AIService service() {
    return AIService(Json{{"ai_provider", "openai"}, {"ai_endpoint", "http://model.test/v1"}},
                     http_);
  }

  RecordingHttpClient http_;
  testing::ScratchFolder dir_{"read"};
};

TEST_F(ReadingAReceipt, ProcessImageGivesBase64TypeAndName) {
  // The length is given because the bytes hold a zero, at which a string made from the pointer
  // alone would end.
  const std::string bytes("\x89PNG\0\xff", 6);
  const Json info = AIService::process_image(image("scan.tar.PNG", bytes));
  EXPECT_EQ(info, (Json{{"type", "image"},
                        {"data", base64_encode(bytes)},
                        {"mime_type", "image/png"},
                        {"file_name", "scan.tar.PNG"}}));
  EXPECT_THROW(AIService::process_image(path_to_utf8(dir_ / "missing.jpg")), std::runtime_error);
}

TEST_F(ReadingAReceipt, SendsThePromptWithTheImageAndReturnsTheReceipt) {
  http_.queue(200, completion("```json\n{\"supplier_name\": \"ООО Ромашка\", \"total_amount\": "
                              "10.5, \"items\": [{\"name\": \"Чай\"}]}\n```"));
  const recognition::ReceiptReading result =
      service().extract_receipt(image("чек.PNG", "png-bytes"));

  ASSERT_EQ(http_.sent.size(), 1u);
  const Json body = Json::parse(http_.sent[0].body);
  const Json& content = body["messages"][0]["content"];
  EXPECT_EQ(content[0]["text"], receipt_prompt());
  EXPECT_EQ(content[1]["image_url"]["url"], "data:image/png;base64," + base64_encode("png-bytes"));
  // The total is a number, the list has an item and there is no ИНН, so normalisation changes
  // nothing and adds no key.
  EXPECT_EQ(result.receipt, (Json{{"supplier_name", "ООО Ромашка"},
                                  {"total_amount", 10.5},
                                  {"items", Json::array({{{"name", "Чай"}}})}}));
  EXPECT_EQ(result.file_name, "чек.PNG");
}

// With no image data the message content is the prompt as plain text, not the list of a text part
// and an image part.
TEST_F(ReadingAReceipt, AnEmptyFileIsSentAsThePromptAlone) {
  http_.queue(200, completion("нет чека"));
  service().extract_receipt(image("empty.jpg", ""));
  EXPECT_EQ(Json::parse(http_.sent.at(0).body)["messages"][0]["content"], receipt_prompt());
}

TEST_F(ReadingAReceipt, InnIsReducedToDecimalDigits) {
  // A value that is not text is read through its JSON text: 1234567890.0 is written with ".0",
  // which adds an eleventh digit, while true and false have no digits.
  const struct {
    Json inn;
    const char* digits;
  } cases[] = {
      {"77 07-08 3893", "7707083893"},
      {"ИНН: 7707083893", "7707083893"},
      {"\u0667\u0667\u0660\u0667", "\u0667\u0667\u0660\u0667"},  // Arabic-Indic digits count
      {1234567890, "1234567890"},
      {1234567890.0, "12345678900"},
      {nullptr, ""},
      {true, ""},
      {false, ""},
  };
  for (const auto& c : cases) {
    // The named item keeps the map a receipt; without it the rows whose ИНН has no digits would
    // come back as replies without one.
    const Json reply = {{"inn", c.inn}, {"items", Json::array({{{"name", "x"}}})}};
    const recognition::ReceiptReading result = extract(reply.dump());
    ASSERT_TRUE(result.receipt) << c.inn.dump();
    EXPECT_EQ((*result.receipt)["inn"], c.digits) << c.inn.dump();
  }
  EXPECT_FALSE(extract(R"({"supplier_name": "ИП"})").receipt->contains("inn"));
}

TEST_F(ReadingAReceipt, EmptyItemsBecomeOneGenericItemAtTheTotal) {
  // The amount is passed as JSON because the total is copied as it stands: "150,50" stays text and
  // null stays null.
  auto generic = [](const Json& amount) {
    return Json::array({{{"name", "Товары/услуги"},
                         {"quantity", 1},
                         {"unit", "шт"},
                         {"price", amount},
                         {"amount", amount}}});
  };
  // Rows whose total is missing or null name a supplier, or they would tell nothing of a receipt.
  // The last two show that a non-empty `items` is left alone even when it is not a list.
  const struct {
    const char* reply;
    Json items;
  } cases[] = {
      {R"({"total_amount": 150.5})", generic(150.5)},
      {R"({"total_amount": 150.5, "items": null})", generic(150.5)},
      {R"({"total_amount": 150.5, "items": []})", generic(150.5)},
      {R"({"total_amount": "150,50", "items": {}})", generic("150,50")},
      {R"({"total_amount": 1, "items": ""})", generic(1)},
      {R"({"supplier_name": "ИП"})", generic(0)},
      {R"({"total_amount": null, "supplier_name": "ИП"})", generic(nullptr)},
      {R"({"items": "позиции"})", "позиции"},
      {R"({"items": {"a": 1}})", {{"a", 1}}},
  };
  for (const auto& c : cases) {
    const recognition::ReceiptReading result = extract(c.reply);
    ASSERT_TRUE(result.receipt) << c.reply;
    EXPECT_EQ((*result.receipt)["items"], c.items) << c.reply;
  }
}

TEST_F(ReadingAReceipt, RepliesWithoutAReceiptComeBackUnchanged) {
  for (const Json& reply : {Json("Не вижу чека"), Json("{}"), Json("```json\n[]\n```"), Json()}) {
    const recognition::ReceiptReading result = extract(reply);
    EXPECT_FALSE(result.receipt) << reply;
    EXPECT_EQ(result.chat, chat_success(reply));
  }

  // Queued by hand, as extract always answers 200. The message inside the error body becomes part
  // of the failure's text.
  http_.queue(500, R"({"error": {"message": "overloaded"}})");
  const recognition::ReceiptReading failed = service().extract_receipt(image("r.jpg", "x"));
  EXPECT_FALSE(failed.receipt);
  EXPECT_EQ(failed.chat, chat_failure("HTTP 500: overloaded"));
}

// A map that tells nothing of a receipt (a landscape read by a model that follows the prompt
// to the letter) is a reply without one; any one of total, date, ИНН, supplier or an item line
// of its own makes it a receipt.
TEST_F(ReadingAReceipt, AMapThatTellsNothingOfAReceiptIsAReplyWithoutOne) {
  // Near misses: "0,00" is read as an amount of zero, "нет" has no digits, a supplier of spaces
  // counts as blank, and a receipt number alone is not enough.
  const char* nothing[] = {
      R"({"supplier_name": "", "inn": "", "receipt_number": "", "receipt_date": "",
          "total_amount": 0, "items": [{"name": "Товары/услуги", "quantity": 1, "unit": "шт",
          "price": 0, "amount": 0}]})",
      R"({"total_amount": "0,00", "inn": "нет", "supplier_name": "  ", "items": []})",
      R"({"receipt_number": "12", "total_amount": null, "items": null})",
      R"({"items": [{"name": "", "amount": 0}, {}]})",
      R"({"comment": "на фото пейзаж"})",
  };
  for (const char* reply : nothing) {
    const recognition::ReceiptReading result = extract(reply);
    EXPECT_FALSE(result.receipt) << reply;
    EXPECT_EQ(result.chat, chat_success(reply));
  }
  // Each row has a single telling value. The generic name counts once its amount is 450, and so
  // does an `items` that is plain text.
  const char* something[] = {
      R"({"total_amount": 0.01})",
      R"({"total_amount": "1 140,00"})",
      R"({"receipt_date": "02.12.2026", "total_amount": 0})",
      R"({"inn": "ИНН 7707083893"})",
      R"({"supplier_name": "ООО Ромашка"})",
      R"({"items": [{"name": "Обед"}]})",
      R"({"items": [{"name": "Товары/услуги", "amount": 450}]})",
      R"({"items": "позиции"})",
  };
  for (const char* reply : something) EXPECT_TRUE(extract(reply).receipt) << reply;
}

TEST_F(ReadingAReceipt, RepliesThatAreNoReceiptObjectAreFailures) {
  // The first two hold JSON that is not an object; the third is a content that is not text,
  // refused before any search for JSON.
  for (const Json& content : {Json("```json\n[{\"total_amount\": 5}]\n```"),
                              Json("```json\n5\n```"), Json::array({"{\"a\": 1}"})}) {
    EXPECT_THROW(extract(content), std::runtime_error) << content.dump();
  }
}

TEST(ReceiptPrompt, HasItsNineteenLinesAndDashes) {
  const std::string& prompt = receipt_prompt();
  std::vector<std::string> lines;
  std::istringstream in(prompt);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 19u);
  // Checked on its own: getline gives no extra line for a final line feed, so the count would
  // still be 19.
  EXPECT_NE(prompt.back(), '\n');
  EXPECT_TRUE(lines[1].empty() && lines[12].empty());
  for (int i : {14, 15, 16}) EXPECT_NE(lines[i].find(" \u2014 "), std::string::npos) << i;
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
  }
  // rfind from position 0 can match only at the start, so this also fixes the four-space indent.
  EXPECT_EQ(lines[9].rfind("    {\"name\": ", 0), 0u);
  EXPECT_EQ(lines[18], "- Только JSON, без пояснений, без markdown");
}

}  // namespace
}  // namespace avans::recognition
