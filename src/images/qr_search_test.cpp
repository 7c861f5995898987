#include "images/qr_search.h"

#include <gtest/gtest.h>

#include "images/fiscal_qr.h"
#include "images/receipt_picture.h"
#include "testing/picture_fixtures.h"
#include "testing/scratch_folder.h"

namespace avans::images {
namespace {

constexpr const char* kFiscal =
    "t=20240305T1430&s=2000.00&fn=9960440300000000&i=12345&fp=1234567890&n=1";

// The QR search reads what the picture step made of the upload, as the intake does.
std::vector<std::string> texts_in(const std::string& upload) {
  const PreparedPicture picture = prepare_receipt_picture(upload, {});
  if (!picture.decoded) return {};
  return find_qr_texts(picture.grey);
}

TEST(QrSearchTest, FindsTheFiscalCodeOnAReceiptPhoto) {
  testing::ScratchFolder folder("qr");
  // A photo shrunk on its way to the model: the code is found in what is sent.
  const auto photo = testing::receipt_with_qr(kFiscal, folder.path(), 3000, 4000, 10);
  const auto texts = texts_in(testing::jpeg_bytes(photo, 6));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], kFiscal);
  const auto data = first_fiscal_qr(texts);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->fd, "12345");
}

// Here a PNG with an alpha band, whose grey copy libvips makes rather than the quick path.
TEST(QrSearchTest, OtherCodesAreReadButAreNoFiscalData) {
  testing::ScratchFolder folder("qr");
  const auto photo = testing::receipt_with_qr("https://example.ru/promo", folder.path(), 800, 1000);
  const auto texts = texts_in(testing::png_bytes(testing::with_alpha(photo)));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "https://example.ru/promo");
  EXPECT_FALSE(first_fiscal_qr(texts).has_value());
}

TEST(QrSearchTest, APictureWithoutCodeGivesNothing) {
  EXPECT_TRUE(texts_in(testing::jpeg_bytes(testing::paper(800, 600))).empty());
  EXPECT_TRUE(find_qr_texts(GreyPicture{}).empty());
  EXPECT_TRUE(find_qr_texts(GreyPicture{10, 10, std::vector<std::uint8_t>(5)}).empty());
}

// A faded print: dark and light differ by less than the detector takes for an edge, and only
// the stretched copy shows the code.
TEST(QrSearchTest, AFadedCodeIsFoundInTheStretchedCopy) {
  testing::ScratchFolder folder("qr");
  const auto faded =
      testing::faded(testing::receipt_with_qr(kFiscal, folder.path(), 600, 800, 5), 140, 156);
  const PreparedPicture picture = prepare_receipt_picture(testing::png_bytes(faded), {});
  ASSERT_TRUE(picture.decoded);
  const auto texts = find_qr_texts(picture.grey);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], kFiscal);
}

// Faded, blurred and grainy: the stretched copy's local threshold breaks the modules apart, and
// only one threshold for the whole picture reads the code.
TEST(QrSearchTest, AFadedBlurredCodeIsReadWithOneThresholdForThePicture) {
  testing::ScratchFolder folder("qr");
  const PreparedPicture sharp = prepare_receipt_picture(
      testing::png_bytes(testing::receipt_with_qr(kFiscal, folder.path(), 700, 900, 8)), {});
  ASSERT_TRUE(sharp.decoded);
  GreyPicture picture = sharp.grey;
  // A blur of about three pixels (three box passes each way), then shades 160..200 and a
  // grain of two shades either way.
  for (const int r : {3, 3, 2}) {
    for (const bool rows : {true, false}) {
      const GreyPicture before = picture;
      const int w = picture.width, h = picture.height;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int sum = 0, count = 0;
          for (int d = -r; d <= r; ++d) {
            const int px = rows ? x + d : x, py = rows ? y : y + d;
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            sum += before.data[static_cast<std::size_t>(py) * w + px];
            ++count;
          }
          picture.data[static_cast<std::size_t>(y) * w + x] =
              static_cast<std::uint8_t>(sum / count);
        }
      }
    }
  }
  std::uint32_t seed = 1;
  for (std::uint8_t& v : picture.data) {
    seed = seed * 1103515245 + 12345;
    v = static_cast<std::uint8_t>(160 + v * 40 / 255 + static_cast<int>((seed >> 16) % 5) - 2);
  }
  const auto texts = find_qr_texts(picture);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], kFiscal);
}

TEST(QrSearchTest, StretchingSpreadsTheShadesOverTheWholeRange) {
  GreyPicture picture{100, 1, {}};
  for (int i = 0; i < 100; ++i) picture.data.push_back(static_cast<std::uint8_t>(100 + i % 50));
  const GreyPicture stretched = contrast_stretched(picture);
  EXPECT_EQ(stretched.data[0], 0);
  EXPECT_EQ(stretched.data[49], 255);
  EXPECT_EQ(stretched.data[25], 130);  // 125 of 100..149, proportionally
  const GreyPicture flat{2, 2, {7, 7, 7, 7}};
  EXPECT_EQ(contrast_stretched(flat).data, flat.data);
}

}  // namespace
}  // namespace avans::images
