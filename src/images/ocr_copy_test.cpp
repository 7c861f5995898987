#include "images/ocr_copy.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace avans::images {
namespace {

GreyPicture filled(int width, int height, std::uint8_t shade) {
  return GreyPicture{width, height,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, shade)};
}

void fill(GreyPicture& picture, int left, int top, int width, int height, std::uint8_t shade) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      picture.data[static_cast<std::size_t>(y) * picture.width + x] = shade;
    }
  }
}

// Lines of character-like specks `glyph` pixels high in a box, in `ink` on what is there.
void print_lines(GreyPicture& picture, int left, int top, int width, int height, int glyph,
                 std::uint8_t ink) {
  for (int y = top; y + glyph <= top + height; y += glyph * 2) {
    for (int x = left; x + glyph <= left + width; x += glyph) {
      fill(picture, x, y, std::max(1, glyph * 2 / 3), glyph, ink);
    }
  }
}

TEST(OcrCopy, ThePlanCutsThePaperOutOfAPhotosFrame) {
  // A table (grey 70) with white paper from (300, 100) to (700, 1400) printed with text.
  GreyPicture photo = filled(1000, 1500, 70);
  fill(photo, 300, 100, 400, 1300, 240);
  print_lines(photo, 330, 140, 340, 1220, 10, 30);
  const OcrPlan plan = plan_ocr_copy(photo, 1);
  EXPECT_FALSE(plan.dark);
  // The paper with a small margin, and nothing of the table beyond it.
  EXPECT_LE(plan.left, 300);
  EXPECT_GE(plan.left, 250);
  EXPECT_LE(plan.top, 100);
  EXPECT_GE(plan.top, 30);
  EXPECT_GE(plan.left + plan.width, 700);
  EXPECT_LE(plan.left + plan.width, 750);
  EXPECT_GE(plan.top + plan.height, 1400);
  EXPECT_LE(plan.top + plan.height, 1480);
  // Characters 10 pixels high are brought to the height OCR reads best.
  EXPECT_EQ(plan.glyph_px, 10);
  EXPECT_NEAR(plan.scale, kOcrGlyphPixels / 10, 0.01);
}

TEST(OcrCopy, APageThatFillsThePictureIsKeptWholeAndDarkModeIsInverted) {
  GreyPicture scan = filled(800, 1000, 250);
  print_lines(scan, 40, 40, 720, 920, 22, 20);
  OcrPlan plan = plan_ocr_copy(scan, 1);
  EXPECT_EQ(plan.left, 0);
  EXPECT_EQ(plan.width, 800);
  EXPECT_EQ(plan.height, 1000);
  EXPECT_FALSE(plan.dark);
  EXPECT_EQ(plan.scale, 1);  // its characters are as high as OCR reads best already

  // Light text on a dark ground: a phone's dark mode.
  GreyPicture dark = filled(800, 1000, 30);
  print_lines(dark, 40, 40, 720, 920, 8, 230);
  plan = plan_ocr_copy(dark, 1);
  EXPECT_TRUE(plan.dark);
  EXPECT_EQ(plan.width, 800);
  EXPECT_EQ(plan.glyph_px, 8);
  even_out_for_ocr(dark, plan.dark);
  EXPECT_GT(dark.data[5], 240);             // the ground is white
  EXPECT_LT(dark.data[40 * 800 + 41], 40);  // the text black
}

TEST(OcrCopy, WithoutCharactersToMeasureTheCopyIsTheUploadsSizeWithinItsLimit) {
  const GreyPicture blank = filled(600, 800, 255);
  EXPECT_EQ(plan_ocr_copy(blank, 2.5).scale, 2.5);
  const OcrPlan huge = plan_ocr_copy(blank, 4);
  EXPECT_LE(huge.width * huge.scale * huge.height * huge.scale, kMaxOcrPixels * 1.001);
}

// Paper in the shadow of a lamp at one side, its print faded to a light grey: evened out, the
// paper is white all over and the print dark, both in the light and in the shadow.
TEST(OcrCopy, EvenedOutShadowedFadedPrintIsBlackOnWhite) {
  GreyPicture page = filled(1200, 900, 0);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      page.data[static_cast<std::size_t>(y) * page.width + x] =
          static_cast<std::uint8_t>(120 + x * 110 / page.width);  // 120 at the left, 230 right
    }
  }
  // Faded print reflects three quarters of the light that falls on it, wherever it lies.
  for (int y = 100; y < 800; y += 40) {
    for (int x = 50; x < 1150; x += 25) {
      for (int dy = 0; dy < 18; ++dy) {
        for (int dx = 0; dx < 12; ++dx) {
          std::uint8_t& v = page.data[static_cast<std::size_t>(y + dy) * page.width + x + dx];
          v = static_cast<std::uint8_t>(v * 3 / 4);
        }
      }
    }
  }
  even_out_for_ocr(page, false);
  auto at = [&](int x, int y) { return page.data[static_cast<std::size_t>(y) * page.width + x]; };
  EXPECT_GT(at(10, 30), 215);    // paper in the shadow
  EXPECT_GT(at(1190, 30), 215);  // paper in the light
  EXPECT_LT(at(55, 105), 60);    // print in the shadow
  EXPECT_LT(at(1130, 105), 60);  // print in the light
}

}  // namespace
}  // namespace avans::images
