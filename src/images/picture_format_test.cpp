#include "images/picture_format.h"

#include <gtest/gtest.h>

namespace avans::images {
namespace {

TEST(PictureFormatTest, TellsFormatsByTheirFirstBytes) {
  using std::string_view;
  using namespace std::literals;
  const std::pair<string_view, PictureFormat> cases[] = {
      {"\xFF\xD8\xFF\xE0....JFIF", PictureFormat::jpeg},
      {"\x89PNG\r\n\x1A\n....", PictureFormat::png},
      {"RIFF\x10\0\0\0WEBPVP8 "sv, PictureFormat::webp},
      {"RIFF\x10\0\0\0WAVEfmt "sv, PictureFormat::unknown},
      {"GIF89a....", PictureFormat::gif},
      {string_view("II*\0\x08\0\0\0", 8), PictureFormat::tiff},
      {string_view("MM\0*\0\0\0\x08", 8), PictureFormat::tiff},
      {string_view("\0\0\0\x18"
                   "ftypheic\0\0\0\0",
                   16),
       PictureFormat::heif},
      {string_view("\0\0\0\x18"
                   "ftypmif1\0\0\0\0",
                   16),
       PictureFormat::heif},
      {string_view("\0\0\0\x18"
                   "ftypisom\0\0\0\0",
                   16),
       PictureFormat::unknown},  // a video
      {"%PDF-1.7\n", PictureFormat::pdf},
      {string_view("BM\x36\0\x0C\0\0\0\0\0\x36\0\0\0\x28\0\0\0\0\0\0\0\0\0\0\0", 26),
       PictureFormat::bmp},
      {"BMW is a word, not a picture", PictureFormat::unknown},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", PictureFormat::unknown},
      {"", PictureFormat::unknown},
      {"\xFF\xD8", PictureFormat::unknown},
  };
  for (const auto& [bytes, format] : cases) {
    EXPECT_EQ(sniff_picture_format(bytes), format) << bytes;
  }
}

}  // namespace
}  // namespace avans::images
