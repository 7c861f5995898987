/*
 * Runs OfflineProvider over generated pictures and checks what comes back. Two tests call chat
 * directly with Base64 text and look at the raw reply or failure; the other goes through
 * read_receipt with a file in a scratch folder, so the reply must also become a receipt.
 */
#include "recognition/offline_provider.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/base64.h"
#include "common/utf8_path.h"
#include "recognition/receipt_reading.h"
#include "testing/picture_fixtures.h"
#include "testing/receipt_pictures.h"
#include "testing/scratch_folder.h"

namespace avans::recognition {
namespace {

const char* const kUnreadable = "Файл не удалось открыть как изображение для распознавания текста";

// Past the pixel limit the picture is refused as one that cannot be read, before any pixel is
// decoded.
TEST(OfflineProvider, APictureBeyondTheSizeDecodedIsRefused) {
  // The file is under 1 MiB, so its length in bytes cannot be what gets it refused.
  ASSERT_LT(testing::picture_bomb().size(), 1u << 20);
  const ChatResult chat =
      OfflineProvider().chat("", base64_encode(testing::picture_bomb()), "image/png");
  EXPECT_EQ(chat, chat_failure(kUnreadable));
}

TEST(OfflineProvider, TheFiscalCodesDateTotalAndNumberTakeThePlaceOfTheTexts) {
  offline::OfflineFiscalHint hint;
  hint.receipt_date = "06.03.2024";
  hint.total_amount = 180.0;
  hint.receipt_number = "54321";
  testing::ScratchFolder folder("offline");
  const auto path = folder.path() / path_from_utf8("чек.jpg");
  // The code agrees with the hint filled in above: t=20240306T1430 is 06.03.2024, s=180.00 is the
  // total and i=54321 the number.
  testing::write_file(
      path, testing::small_receipt_photo("t=20240306T1430&s=180.00&fn=9960440300000000&i=54321&"
                                         "fp=1234567890&n=1"));
  const ReceiptReading result = read_receipt(OfflineProvider(hint), path_to_utf8(path));
  // Stops here without a receipt, since the next line dereferences it.
  ASSERT_TRUE(result.receipt) << result.chat;
  const Json& receipt = *result.receipt;
  EXPECT_EQ(receipt["receipt_date"], "06.03.2024");
  EXPECT_EQ(receipt["total_amount"], 180.0);
  EXPECT_EQ(receipt["receipt_number"], "54321");
  // The hint sets neither the ИНН nor the supplier, so both have to come from the printed text. A
  // part of the name is enough, whatever is read around it.
  EXPECT_EQ(receipt["inn"], "7707083893");
  EXPECT_NE(receipt["supplier_name"].get<std::string>().find("Ромашка"), std::string::npos);
  // The printed items add up to 179.90, not to the code's total: one generic item carries it.
  EXPECT_EQ(receipt["items"], Json::parse(R"([{"name": "Товары/услуги", "quantity": 1,
      "unit": "шт", "price": 180.0, "amount": 180.0}])"));
}

TEST(OfflineProvider, TextThatLooksLikeJsonIsStillAReplyWithoutAReceipt) {
  testing::ReceiptPicture picture;
  picture.text = "{\"supplier_name\": \"Лето\"}";
  const ChatResult result = OfflineProvider().chat(
      "", base64_encode(testing::make_receipt_picture(picture)), "image/png");
  ASSERT_EQ(result.succeeded(), true) << result;
  const std::string reply = result.response.get<std::string>();
  EXPECT_NE(reply.find("Лето"), std::string::npos) << reply;
  // A JSON object cannot begin without a brace, so a reply without one cannot be taken for a
  // receipt.
  EXPECT_EQ(reply.find('{'), std::string::npos) << reply;
}

}  // namespace
}  // namespace avans::recognition
