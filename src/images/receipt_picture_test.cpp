#include "images/receipt_picture.h"

#include <gtest/gtest.h>

#include <random>

#include "images/vips_runtime.h"
#include "testing/picture_fixtures.h"
#include "testing/scratch_folder.h"

namespace avans::images {
namespace {

using testing::decode;
using testing::paper;

// The picture as sent: the upload itself, or what replaced it.
std::string sent(const PreparedPicture& picture, const std::string& upload) {
  return picture.reencoded ? picture.bytes : upload;
}

TEST(ReceiptPictureTest, TurnsAnExifOrientedPhotoUpright) {
  // Stored 400 wide and 200 high with its left half dark; orientation 6 says the camera was
  // turned a quarter clockwise, so upright it stands 200 wide and 400 high, dark at the top.
  const std::string upload = testing::jpeg_bytes(paper(400, 200), 6);
  const PreparedPicture picture = prepare_receipt_picture(upload, {});
  ASSERT_TRUE(picture.decoded);
  EXPECT_TRUE(picture.reencoded);
  EXPECT_EQ(picture.mime_type, "image/jpeg");
  const auto upright = decode(picture.bytes);
  ASSERT_EQ(upright.width(), 200);
  ASSERT_EQ(upright.height(), 400);
  EXPECT_LT(upright.mean(20, 20, 160, 160), 60);
  EXPECT_GT(upright.mean(20, 220, 160, 160), 200);
  EXPECT_EQ(vips_image_get_orientation(upright.get()), 1);
  // The grey copy the QR search and the reading on this machine read is upright too.
  ASSERT_EQ(picture.grey.width, 200);
  ASSERT_EQ(picture.grey.height, 400);
  EXPECT_LT(picture.grey.data[20 * 200 + 20], 60);
  EXPECT_GT(picture.grey.data[380 * 200 + 180], 200);
}

TEST(ReceiptPictureTest, ShrinksALargePhotoToTheLongestSide) {
  const std::string upload = testing::jpeg_bytes(paper(6000, 4000));
  const PreparedPicture picture = prepare_receipt_picture(upload, {});
  ASSERT_TRUE(picture.reencoded);
  EXPECT_EQ(picture.mime_type, "image/jpeg");
  const auto small = decode(picture.bytes);
  EXPECT_EQ(small.width(), 2048);
  EXPECT_EQ(small.height(), 1365);
  EXPECT_LT(small.mean(0, 0, 100, 100), 60);  // still the same picture: its dark edge is left
  EXPECT_GT(small.mean(1800, 0, 200, 200), 200);
  EXPECT_LT(picture.bytes.size(), upload.size() / 3);
}

TEST(ReceiptPictureTest, TheLongestSideComesFromTheRules) {
  const std::string upload = testing::jpeg_bytes(paper(1200, 3000));
  const PreparedPicture shrunk = prepare_receipt_picture(upload, {.max_side = 1000});
  const auto small = decode(shrunk.bytes);
  EXPECT_EQ(small.width(), 400);
  EXPECT_EQ(small.height(), 1000);

  // A JPEG decodes at half its size for a fraction of the work; a result just under the
  // longest side is sent as it comes out.
  const auto halved =
      decode(prepare_receipt_picture(testing::jpeg_bytes(paper(4000, 3000)), {}).bytes);
  EXPECT_EQ(halved.width(), 2000);
  EXPECT_EQ(halved.height(), 1500);

  const PreparedPicture whole = prepare_receipt_picture(upload, {.max_side = 0});
  EXPECT_TRUE(whole.decoded);
  EXPECT_FALSE(whole.reencoded);
  EXPECT_EQ(whole.grey.height, 3000);
}

struct AsIsCase {
  const char* name;
  std::string (*encode)(const testing::TestPicture&);
  bool gif_readable;
  bool travels;
  const char* mime_type;
};

// Formats the providers read, upright and small enough, travel byte for byte under the type of
// what they are; the rest are sent as JPEG.
TEST(ReceiptPictureTest, SendsReadableFormatsAsTheyAreAndTheRestAsJpeg) {
  testing::ScratchFolder folder("pictures");
  const auto page = paper(300, 400);
  const AsIsCase cases[] = {
      {"jpeg", [](const testing::TestPicture& p) { return testing::jpeg_bytes(p); }, false, true,
       "image/jpeg"},
      {"png", testing::png_bytes, false, true, "image/png"},
      {"webp", testing::webp_bytes, false, true, "image/webp"},
      {"gif, OpenAI protocol", testing::gif_bytes, true, true, "image/gif"},
      {"gif, other protocols", testing::gif_bytes, false, false, "image/jpeg"},
      {"tiff", testing::tiff_bytes, true, false, "image/jpeg"},
  };
  for (const AsIsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string upload = c.encode(page);
    const PreparedPicture picture =
        prepare_receipt_picture(upload, {.max_side = 2048, .gif_readable = c.gif_readable});
    ASSERT_TRUE(picture.decoded);
    EXPECT_EQ(picture.reencoded, !c.travels);
    EXPECT_EQ(picture.mime_type, c.mime_type);
    const auto arrived = decode(sent(picture, upload));
    EXPECT_EQ(arrived.width(), 300);
    EXPECT_EQ(arrived.height(), 400);
    EXPECT_LT(arrived.mean(10, 10, 100, 100), 60);
    EXPECT_EQ(picture.grey.width, 300);
  }
}

TEST(ReceiptPictureTest, HeicBecomesJpeg) {
  testing::ScratchFolder folder("pictures");
  const std::string upload = testing::heic_bytes(paper(640, 480), folder.path());
  const PreparedPicture picture = prepare_receipt_picture(upload, {});
  ASSERT_TRUE(picture.decoded);
  EXPECT_EQ(picture.mime_type, "image/jpeg");
  const auto arrived = decode(picture.bytes);
  EXPECT_EQ(arrived.width(), 640);
  EXPECT_EQ(arrived.height(), 480);
  EXPECT_LT(arrived.mean(20, 20, 200, 400), 60);
  EXPECT_GT(arrived.mean(420, 20, 200, 400), 200);
}

TEST(ReceiptPictureTest, ShrunkPngStaysPng) {
  const std::string upload = testing::png_bytes(paper(3000, 1000));
  const PreparedPicture picture = prepare_receipt_picture(upload, {});
  ASSERT_TRUE(picture.reencoded);
  EXPECT_EQ(picture.mime_type, "image/png");
  ASSERT_EQ(picture.bytes.substr(0, 4), "\x89PNG");
  const auto arrived = decode(picture.bytes);
  EXPECT_EQ(arrived.width(), 2048);
  EXPECT_EQ(arrived.height(), 683);
}

// A transparent WebP that has to be shrunk is sent as JPEG, which has no transparency: what
// was clear must arrive white, as paper, not black.
TEST(ReceiptPictureTest, TransparencyBecomesWhitePaper) {
  VipsImage* clear = nullptr;
  ASSERT_EQ(vips_black(&clear, 3000, 100, "bands", 4, nullptr), 0);
  testing::TestPicture transparent(clear);
  const PreparedPicture picture = prepare_receipt_picture(testing::webp_bytes(transparent), {});
  ASSERT_TRUE(picture.reencoded);
  EXPECT_EQ(picture.mime_type, "image/jpeg");
  const auto arrived = decode(picture.bytes);
  EXPECT_EQ(arrived.bands(), 3);
  EXPECT_GT(arrived.mean(0, 0, 2048, 68), 250);
}

TEST(ReceiptPictureTest, RendersThePdfsFirstPageAndCountsItsPages) {
  for (int pages : {1, 2}) {
    SCOPED_TRACE(pages);
    const std::string upload = testing::pdf_bytes(pages);
    const PreparedPicture picture = prepare_receipt_picture(upload, {.max_side = 0});
    ASSERT_TRUE(picture.decoded);
    EXPECT_EQ(picture.pages, pages);
    EXPECT_EQ(picture.mime_type, "image/jpeg");
    const auto page = decode(picture.bytes);
    // An A4 page of 595 x 842 points at 200 dpi.
    EXPECT_NEAR(page.width(), 1653, 1);
    EXPECT_NEAR(page.height(), 2339, 1);
    EXPECT_LT(page.mean(50, 50, 700, 2000), 30);
    EXPECT_GT(page.mean(900, 50, 700, 2000), 225);
  }
  const PreparedPicture shrunk = prepare_receipt_picture(testing::pdf_bytes(1), {});
  EXPECT_EQ(decode(shrunk.bytes).height(), 2048);
}

TEST(ReceiptPictureTest, WhatDoesNotDecodeIsLeftToTheCaller) {
  std::string random(50000, '\0');
  std::mt19937 generator(7);
  for (char& c : random) c = static_cast<char>(generator());
  const std::string jpeg = testing::jpeg_bytes(paper(800, 600));
  const std::string cases[] = {
      random,
      "",
      jpeg.substr(0, jpeg.size() / 2),  // looks like a JPEG, ends halfway
      "\x89PNG\r\n\x1A\n" + random,
      "%PDF-1.4\n" + random,
      testing::bilevel_png_bytes(50000, 50000),  // 300 KB claiming 2.5 gigapixels
  };
  for (const std::string& upload : cases) {
    const PreparedPicture picture = prepare_receipt_picture(upload, {});
    EXPECT_FALSE(picture.decoded);
    EXPECT_FALSE(picture.reencoded);
    EXPECT_TRUE(picture.mime_type.empty());
    EXPECT_TRUE(picture.grey.empty());
  }
}

// Formats this program does not ask for stay closed even to libvips' own format detection.
TEST(ReceiptPictureTest, OtherLoadersAreBlocked) {
  ensure_vips_started();
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" )"
      R"(height="10"/></svg>)";
  VipsImage* image = vips_image_new_from_buffer(svg.data(), svg.size(), "", nullptr);
  EXPECT_EQ(image, nullptr);
  if (image != nullptr) g_object_unref(image);
  vips_error_clear();
}

}  // namespace
}  // namespace avans::images
