#include "offline/ocr_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "offline/receipt_text.h"
#include "testing/receipt_pictures.h"

namespace avans::offline {
namespace {

using testing::ReceiptPicture;

// The two items add up to the total, 90.00 + 89.90 = 179.90; otherwise the reader would replace
// them with one generic item and the strict check would fail.
const char* kReceiptLines =
    "ООО \"Ромашка\"\n"
    "ИНН 7707083893\n"
    "г. Москва, ул. Ленина, д. 1\n"
    "КАССОВЫЙ ЧЕК\n"
    "Приход\n"
    "Хлеб белый\n"
    "  2 x 45.00 = 90.00\n"
    "Молоко 3,2%\n"
    "  1 x 89.90 = 89.90\n"
    "ИТОГ =179.90\n"
    "НАЛИЧНЫМИ =179.90\n"
    "05.03.2024 14:30\n"
    "ФД: 12345";

ReceiptPicture printed(const char* lines) {
  ReceiptPicture picture;
  picture.text = lines;
  return picture;
}

// The text of a picture file, decoded to grey pixels as the picture step hands them over.
std::string ocr_of(const std::string& picture_bytes) {
  const testing::GreyPixels grey = testing::decode_to_grey(picture_bytes);
  OfflinePixels pixels;
  pixels.data = reinterpret_cast<const unsigned char*>(grey.bytes.data());
  pixels.width = grey.width;
  pixels.height = grey.height;
  pixels.bytes_per_pixel = 1;
  pixels.bytes_per_line = grey.width;
  return ocr_pixels_text(pixels);
}

bool has(const Json& receipt, const char* key, const char* part) {
  return receipt[key].get<std::string>().find(part) != std::string::npos;
}

// What the pictures below are read as. OCR of a clean print reads everything; a phone photo
// may lose an item line, and then the generic item carries the total, but the seller, ИНН,
// date and total must come through.
void expect_receipt_read(const std::string& text, bool clean) {
  const std::optional<Json> receipt = read_offline_receipt(text);
  // A failed ASSERT leaves only this helper, before the empty optional is dereferenced; the
  // calling test carries on.
  ASSERT_TRUE(receipt.has_value()) << text;
  EXPECT_TRUE(has(*receipt, "supplier_name", "Ромашка")) << text;
  EXPECT_TRUE(has(*receipt, "supplier_name", "ООО")) << text;
  EXPECT_EQ((*receipt)["inn"], "7707083893") << text;
  EXPECT_EQ((*receipt)["receipt_date"], "05.03.2024") << text;
  // Exact comparison works because the reader rounds to 17990 kopecks and divides by 100, which
  // gives the same double as the literal.
  EXPECT_EQ((*receipt)["total_amount"], 179.9) << text;
  EXPECT_EQ((*receipt)["receipt_number"], "12345") << text;
  const Json& items = (*receipt)["items"];
  if (clean) {
    // The generic item would make this 1, so a size of 2 also shows that the items matched the
    // total.
    ASSERT_EQ(items.size(), 2u) << text;
    EXPECT_EQ(items[0]["quantity"], 2.0);
    EXPECT_EQ(items[0]["price"], 45.0);
    EXPECT_EQ(items[1]["amount"], 89.9);
    EXPECT_TRUE(has(items[1], "name", "Молоко")) << text;
  } else {
    double sum = 0;
    for (const Json& item : items) sum += item["amount"].get<double>();
    // Holds for real items and for the generic one alike, since the reader keeps items only when
    // they are within 0.005 of the total.
    EXPECT_NEAR(sum, 179.9, 0.005) << text;
  }
}

TEST(OfflineOcr, ReadsAPrintedReceipt) {
  expect_receipt_read(ocr_of(testing::make_receipt_picture(printed(kReceiptLines))), true);
}

TEST(OfflineOcr, ReadsAPhoneCopyTurnedAndBlurred) {
  ReceiptPicture photo = printed(kReceiptLines);
  photo.photo = true;
  photo.long_side = 2048;
  expect_receipt_read(ocr_of(testing::make_receipt_picture(photo)), false);
}

TEST(OfflineOcr, AFiscalQrCodeBelowTheTextDoesNotDisturbIt) {
  ReceiptPicture with_qr = printed(kReceiptLines);
  with_qr.qr_text = "t=20240305T1430&s=179.90&fn=9960440300000000&i=12345&fp=1234567890&n=1";
  expect_receipt_read(ocr_of(testing::make_receipt_picture(with_qr)), true);
}

// A page stored on its side with no EXIF tag to say so, turned either way, or upside down: the
// orientation data turns it upright, and its answer is checked against the page read upside
// down (it once turned one of two sideways receipts the wrong way up).
TEST(OfflineOcr, ReadsAPageStoredSidewaysOrUpsideDownWithoutExif) {
  const testing::GreyPixels grey =
      testing::decode_to_grey(testing::make_receipt_picture(printed(kReceiptLines)));
  for (const int quarters : {1, 2, 3}) {
    const bool sideways = quarters != 2;
    const int w = sideways ? grey.height : grey.width, h = sideways ? grey.width : grey.height;
    std::string turned(grey.bytes.size(), '\0');
    for (int y = 0; y < grey.height; ++y) {
      for (int x = 0; x < grey.width; ++x) {
        const int gw = grey.width, gh = grey.height;
        int u = gw - 1 - x, v = gh - 1 - y;        // half a turn
        if (quarters == 1) u = gh - 1 - y, v = x;  // a quarter clockwise
        if (quarters == 3) u = y, v = gw - 1 - x;  // a quarter anticlockwise
        turned[static_cast<std::size_t>(v) * w + u] =
            grey.bytes[static_cast<std::size_t>(y) * grey.width + x];
      }
    }
    OfflinePixels pixels;
    pixels.data = reinterpret_cast<const unsigned char*>(turned.data());
    pixels.width = w;
    pixels.height = h;
    pixels.bytes_per_pixel = 1;
    pixels.bytes_per_line = w;
    SCOPED_TRACE(quarters);
    expect_receipt_read(ocr_pixels_text(pixels), true);
  }
}

// The intake reads receipts on the web server's worker threads, several at a time.
TEST(OfflineOcr, ReadsPicturesOnSeveralThreadsAtOnce) {
  const std::string receipt = testing::make_receipt_picture(printed(kReceiptLines));
  const std::string other = testing::make_receipt_picture(printed(
      "ИП Петров Пётр Петрович\nИНН 500102345600\nИТОГО 250.00\nНАЛИЧНЫМИ 250.00\n01.02.2024"));
  std::string texts[4];
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] { texts[i] = ocr_of(i % 2 == 0 ? receipt : other); });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; i += 2) expect_receipt_read(texts[i], true);
  for (int i = 1; i < 4; i += 2) {
    const std::optional<Json> read = read_offline_receipt(texts[i]);
    ASSERT_TRUE(read.has_value()) << texts[i];
    EXPECT_EQ((*read)["inn"], "500102345600") << texts[i];
    EXPECT_EQ((*read)["total_amount"], 250.0) << texts[i];
    EXPECT_EQ((*read)["receipt_date"], "01.02.2024") << texts[i];
  }
}

std::size_t threads_of_this_process() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Every worker thread that reads a receipt reads it alone: the engine's helper teams would
// otherwise stay beside each worker that ever read one, and several readings would crowd the
// cores with them.
TEST(OfflineOcr, AReadingStartsNoThreadsOfItsOwnOnAnyThread) {
  const std::string picture = testing::make_receipt_picture(printed(kReceiptLines));
  ocr_of(picture);  // the engine's one-time set-up done on this thread
  const std::size_t before = threads_of_this_process();
  for (int i = 0; i < 2; ++i) {
    std::size_t during = 0;
    std::thread reader([&] {
      ocr_of(picture);
      during = threads_of_this_process();
    });
    reader.join();
    EXPECT_EQ(during, before + 1);
  }
}

TEST(OfflineOcr, APictureWithoutAReceiptGivesNoReceipt) {
  const std::string text = ocr_of(testing::make_picture_without_receipt());
  EXPECT_FALSE(read_offline_receipt(text).has_value()) << text;
}

TEST(OfflineOcr, PixelsThatAreNoPictureAreRefused) {
  const unsigned char byte = 255;
  const OfflinePixels cases[] = {
      {nullptr, 10, 10, 1, 10}, {&byte, 0, 1, 1, 1}, {&byte, 1, 1, 2, 2}, {&byte, 4, 1, 1, 3}};
  for (const OfflinePixels& pixels : cases) {
    EXPECT_THROW(ocr_pixels_text(pixels), std::invalid_argument);
  }
}

}  // namespace
}  // namespace avans::offline
