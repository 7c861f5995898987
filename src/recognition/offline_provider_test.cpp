#include "recognition/offline_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/base64.h"
#include "common/program_paths.h"
#include "images/picture_fixtures.h"
#include "offline/test_pictures.h"
#include "recognition/receipt_intake.h"
#include "recognition/receipt_reading.h"
#include "recognition/receipt_upload.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_user.h"

namespace avans {
namespace {

const char* kReceiptLines =
    "ООО \"Ромашка\"\n"
    "ИНН 7707083893\n"
    "КАССОВЫЙ ЧЕК\n"
    "Хлеб белый\n"
    "  2 x 45.00 = 90.00\n"
    "Молоко\n"
    "  1 x 89.90 = 89.90\n"
    "ИТОГ =179.90\n"
    "05.03.2024 14:30\n"
    "ФД: 12345";

// The receipt as a phone photographs it: turned a little, blurred, 2048 pixels high.
std::string receipt_photo(const std::string& qr_text = "") {
  testing::ReceiptPicture picture;
  picture.text = kReceiptLines;
  picture.qr_text = qr_text;
  picture.photo = true;
  picture.long_side = 2048;
  return testing::make_receipt_picture(picture);
}

const char* const kUnreadable = "Файл не удалось открыть как изображение для распознавания текста";

// A 1-bit PNG of 50000 x 50000: some 300 KB that decode to gigabytes.
const std::string& picture_bomb() {
  static const std::string bytes = testing::bilevel_png_bytes(50000, 50000);
  return bytes;
}

// A program folder with the provider "offline" and nothing else in the settings: no key, no
// model, no address.
class OfflineIntake : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    std::filesystem::create_directories(program_folder() / "uploads");
    init_db();
    report_id_ = db_create_report("АО-1", "2024-03-05");
    std::ofstream(program_paths().settings_path, std::ios::binary)
        << Json{{"ai_provider", "offline"}}.dump();
  }
  bool uploads_empty() const { return std::filesystem::is_empty(program_paths().upload_dir); }

  std::string report_id_;
};

TEST_F(OfflineIntake, StoresTheReceiptReadFromAPhotoWithItsDateAndTotalFromTheText) {
  const Json result =
      py_add_receipt_to_report(report_id_, base64_encode(receipt_photo()), "чек.jpg");
  ASSERT_EQ(result["success"], true) << result.dump();
  ASSERT_TRUE(result.contains("receipt")) << result.dump();
  const Json& receipt = result["receipt"];
  EXPECT_NE(receipt["supplier_name"].get<std::string>().find("Ромашка"), std::string::npos);
  EXPECT_EQ(receipt["inn"], "7707083893");
  EXPECT_EQ(receipt["receipt_date"], "05.03.2024");
  EXPECT_EQ(receipt["total_amount"], 179.9);
  EXPECT_FALSE(receipt["items"].empty());

  const Json stored = db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["inn"], "7707083893");
  EXPECT_EQ(stored[0]["receipt_date"], "05.03.2024");
  EXPECT_EQ(db_get_report(RecordId(report_id_))["total_amount"], 179.9);
  EXPECT_TRUE(uploads_empty());
}

// Through the whole intake: the photo made upright and small, its fiscal code read, the code's
// date, total and document number over the text's, the seller and ИНН from the text.
TEST_F(OfflineIntake, APhotoWithAFiscalCodeIsStoredWithTheCodesDateAndTotalAndTheTextsSeller) {
  const Json result = py_add_receipt_to_report(
      report_id_,
      base64_encode(
          receipt_photo("t=20240306T1430&s=180.00&fn=9960440300000000&i=54321&fp=1234567890&n=1")),
      "чек.jpg");
  ASSERT_TRUE(result.contains("receipt")) << result.dump();
  const Json stored = db_get_receipts(RecordId(report_id_));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["receipt_date"], "06.03.2024");
  EXPECT_EQ(stored[0]["total_amount"], 180.0);
  EXPECT_EQ(stored[0]["receipt_number"], "54321");
  EXPECT_EQ(stored[0]["inn"], "7707083893");
  EXPECT_NE(stored[0]["supplier_name"].get<std::string>().find("Ромашка"), std::string::npos);
  EXPECT_EQ(db_get_report(RecordId(report_id_))["total_amount"], 180.0);
  EXPECT_TRUE(uploads_empty());
}

TEST_F(OfflineIntake, APhotoWithoutAReceiptGivesTheReplyWithoutAReceipt) {
  const Json result = py_add_receipt_to_report(
      report_id_, base64_encode(testing::make_picture_without_receipt()), "лето.jpg");
  EXPECT_EQ(result["success"], true) << result.dump();
  EXPECT_FALSE(result.contains("receipt")) << result.dump();
  ASSERT_TRUE(result["response"].is_string()) << result.dump();
  EXPECT_FALSE(result["response"].get<std::string>().empty());
  EXPECT_TRUE(db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_TRUE(uploads_empty());
}

TEST_F(OfflineIntake, BytesThatAreNoPictureGiveAFailureAndStoreNothing) {
  const Json result =
      py_add_receipt_to_report(report_id_, base64_encode("%PDF-1.4 не картинка"), "скан.pdf");
  EXPECT_EQ(result["success"], false) << result.dump();
  EXPECT_NE(result["error"].get<std::string>().find("изображение"), std::string::npos);
  EXPECT_TRUE(db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_TRUE(uploads_empty());
}

// Past the pixel limit the picture is refused as one that cannot be read, before any pixel is
// decoded and before any reading starts.
TEST_F(OfflineIntake, APictureBeyondTheSizeDecodedIsRefusedAndNothingIsStored) {
  ASSERT_LT(picture_bomb().size(), 1u << 20);
  const Json result = py_add_receipt_to_report(report_id_, base64_encode(picture_bomb()), "a.png");
  EXPECT_EQ(result, (Json{{"success", false}, {"error", kUnreadable}}));
  EXPECT_TRUE(db_get_receipts(RecordId(report_id_)).empty());
  EXPECT_TRUE(uploads_empty());

  const Json chat = OfflineProvider().chat("", base64_encode(picture_bomb()), "image/png");
  EXPECT_EQ(chat, (Json{{"success", false}, {"error", kUnreadable}}));
}

// The reading gets the pixels the picture step decoded, upright; a picture the step refused
// never reaches it.
TEST(OfflineProvider, ReadsOnlyThePixelsThePictureStepDecodedUpright) {
  const Json settings = {{"ai_provider", "offline"}};
  int readings = 0;
  int width = 0, height = 0;
  const OcrFunction counting = [&](const OfflinePixels& pixels) {
    ++readings;
    width = pixels.width;
    height = pixels.height;
    return std::string("ничего");
  };

  const ReceiptUpload refused = prepare_receipt_upload(picture_bomb(), ".png", settings);
  EXPECT_TRUE(refused.pixels.empty());
  EXPECT_EQ(offline_picture_reading(picture_bomb().size(), refused.pixels, {}, counting),
            (Json{{"success", false}, {"error", kUnreadable}}));
  EXPECT_EQ(readings, 0);

  // Stored 400 x 200, its EXIF orientation turning it a quarter: 200 x 400 upright.
  const std::string sideways = testing::jpeg_bytes(testing::paper(400, 200), 6);
  const ReceiptUpload turned = prepare_receipt_upload(sideways, ".jpg", settings);
  EXPECT_EQ(offline_picture_reading(sideways.size(), turned.pixels, {}, counting)["success"], true);
  EXPECT_EQ(readings, 1);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 400);

  // A model's upload keeps no pixels: they are of use to this reading alone.
  EXPECT_TRUE(prepare_receipt_upload(sideways, ".jpg", {{"ai_provider", "openai"}}).pixels.empty());
}

TEST(OfflineProvider, TheFiscalCodesDateTotalAndNumberTakeThePlaceOfTheTexts) {
  OfflineFiscalHint hint;
  hint.receipt_date = "06.03.2024";
  hint.total_amount = 180.0;
  hint.receipt_number = "54321";
  testing::ScratchFolder folder("offline");
  const auto path = folder / "чек.jpg";
  testing::write_file(path, receipt_photo("t=20240306T1430&s=180.00&fn=9960440300000000&i=54321&"
                                          "fp=1234567890&n=1"));
  const Json result = read_receipt(OfflineProvider(hint), path.string());
  ASSERT_EQ(result["success"], true) << result.dump();
  const Json& receipt = result["data"];
  EXPECT_EQ(receipt["receipt_date"], "06.03.2024");
  EXPECT_EQ(receipt["total_amount"], 180.0);
  EXPECT_EQ(receipt["receipt_number"], "54321");
  EXPECT_EQ(receipt["inn"], "7707083893");
  EXPECT_NE(receipt["supplier_name"].get<std::string>().find("Ромашка"), std::string::npos);
  // The printed items add up to 179.90, not to the code's total: one generic item carries it.
  EXPECT_EQ(receipt["items"], Json::parse(R"([{"name": "Товары/услуги", "quantity": 1,
      "unit": "шт", "price": 180.0, "amount": 180.0}])"));
}

TEST(OfflineProvider, TextThatLooksLikeJsonIsStillAReplyWithoutAReceipt) {
  testing::ReceiptPicture picture;
  picture.text = "{\"supplier_name\": \"Лето\"}";
  const Json result = OfflineProvider().chat(
      "", base64_encode(testing::make_receipt_picture(picture)), "image/png");
  ASSERT_EQ(result["success"], true) << result.dump();
  const std::string reply = result["response"].get<std::string>();
  EXPECT_NE(reply.find("Лето"), std::string::npos) << reply;
  EXPECT_EQ(reply.find('{'), std::string::npos) << reply;
}

}  // namespace
}  // namespace avans
