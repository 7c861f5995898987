#include "intake/receipt_upload.h"

#include <gtest/gtest.h>

#include <random>

#include "recognition/offline_provider.h"
#include "testing/picture_fixtures.h"
#include "testing/scratch_folder.h"

namespace avans::intake {
namespace {

using testing::paper;

// What a file becomes on its way to the model: the scratch file's extension picks the type the
// model is told, so it must name what is sent.
TEST(ReceiptUploadTest, TheExtensionNamesWhatIsSent) {
  testing::ScratchFolder folder("upload");
  const auto page = paper(300, 400);
  const std::string jpeg = testing::jpeg_bytes(page);
  const std::string png = testing::png_bytes(page);
  const std::string gif = testing::gif_bytes(page);
  std::string random(4000, '\0');
  std::mt19937 generator(3);
  for (char& c : random) c = static_cast<char>(generator());

  struct Case {
    const char* name;
    std::string upload;
    std::string extension;
    Json settings;
    std::string sent_extension;
    bool unchanged;
  };
  const Case cases[] = {
      {"jpeg", jpeg, ".JPG", Json::object(), ".JPG", true},
      {"png named as jpeg", png, ".jpg", Json::object(), ".png", true},
      {"heic", testing::heic_bytes(page, folder.path()), ".HEIC", Json::object(), ".jpg", false},
      {"heic named as jpeg", testing::heic_bytes(page, folder.path()), ".jpeg", Json::object(),
       ".jpeg", false},
      {"gif, OpenAI protocol", gif, ".gif", {{"ai_provider", "openai"}}, ".gif", true},
      {"gif, llama", gif, ".gif", {{"ai_provider", "llama"}}, ".jpg", false},
      {"not a picture", random, ".pdf", Json::object(), ".pdf", true},
      {"shrunk by the settings", jpeg, ".jpg", {{"image_max_side", 200}}, ".jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReceiptUpload prepared = prepare_receipt_upload(c.upload, c.extension, c.settings);
    EXPECT_EQ(prepared.extension, c.sent_extension);
    EXPECT_EQ(!prepared.reencoded, c.unchanged);
    EXPECT_EQ(prepared.bytes.empty(), !prepared.reencoded);
    EXPECT_FALSE(prepared.fiscal.has_value());
    EXPECT_TRUE(prepared.note.empty());
  }
}

TEST(ReceiptUploadTest, APdfOfSeveralPagesSaysSo) {
  const ReceiptUpload one = prepare_receipt_upload(testing::pdf_bytes(1), ".pdf", Json::object());
  EXPECT_EQ(one.extension, ".jpg");
  EXPECT_TRUE(one.note.empty());
  const ReceiptUpload three = prepare_receipt_upload(testing::pdf_bytes(3), ".pdf", Json::object());
  EXPECT_EQ(three.extension, ".jpg");
  EXPECT_EQ(three.note, "Файл PDF содержит несколько страниц (3): распознана только первая.");
}

TEST(ReceiptUploadTest, ReadsTheFiscalCode) {
  testing::ScratchFolder folder("upload");
  const auto photo = testing::receipt_with_qr(
      "t=20240305T1430&s=2000.00&fn=9960440300000000&i=12345&fp=1234567890&n=1", folder.path(),
      1500, 2000, 8);
  const ReceiptUpload prepared =
      prepare_receipt_upload(testing::jpeg_bytes(photo, 8), ".jpg", Json::object());
  ASSERT_TRUE(prepared.fiscal.has_value());
  EXPECT_EQ(prepared.fiscal->fn, "9960440300000000");
  EXPECT_EQ(prepared.fiscal->kopecks, 200000);
}

// The reading gets the pixels the picture step decoded, upright; a picture the step refused
// never reaches it.
TEST(OfflineProvider, ReadsOnlyThePixelsThePictureStepDecodedUpright) {
  const Json settings = {{"ai_provider", "offline"}};
  int readings = 0;
  int width = 0, height = 0;
  const recognition::OcrFunction counting = [&](const offline::OfflinePixels& pixels) {
    ++readings;
    width = pixels.width;
    height = pixels.height;
    return std::string("ничего");
  };

  const ReceiptUpload refused = prepare_receipt_upload(testing::picture_bomb(), ".png", settings);
  EXPECT_TRUE(refused.pixels.empty());
  EXPECT_EQ(recognition::offline_picture_reading(testing::picture_bomb().size(), refused.pixels, {},
                                                 counting),
            recognition::chat_failure(
                "Файл не удалось открыть как изображение для распознавания текста"));
  EXPECT_EQ(readings, 0);

  // Stored 400 x 200, its EXIF orientation turning it a quarter: 200 x 400 upright (a page that
  // fills the picture, so that the OCR copy keeps all of it).
  const std::string sideways = testing::jpeg_bytes(testing::paper(400, 200, 0.1), 6);
  const ReceiptUpload turned = prepare_receipt_upload(sideways, ".jpg", settings);
  EXPECT_EQ(recognition::offline_picture_reading(sideways.size(), turned.pixels, {}, counting)
                .succeeded(),
            true);
  EXPECT_EQ(readings, 1);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 400);

  // A model's upload keeps no pixels: they are of use to this reading alone.
  EXPECT_TRUE(prepare_receipt_upload(sideways, ".jpg", {{"ai_provider", "openai"}}).pixels.empty());
}

}  // namespace
}  // namespace avans::intake
