/*
 * Checks both sniffers against tables of leading bytes, each row pairing an input with the format
 * expected. Beside plain signatures the tables hold near misses: inputs cut short, right letters
 * with a wrong header, and names that merely begin like a known tag. SVG, JPEG and PDF stand in
 * both tables, which pins down which sniffer claims them.
 */
#include "images/picture_format.h"

#include <gtest/gtest.h>

namespace avans::images {
namespace {

TEST(PictureFormatTest, TellsFormatsByTheirFirstBytes) {
  using std::string_view;
  using namespace std::literals;
  // Rows with zero bytes need the `sv` suffix or an explicit length, because a view made from a
  // plain literal ends at the first zero. The HEIF literals are split after \x18 since the "f" of
  // "ftyp" would otherwise be read as another hex digit. The BMW text is longer than 26 bytes, so
  // it is the header size that turns it down, not its length; the real BMP row is exactly 26 and
  // carries size 40 at offset 14.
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
      {string_view("PK\x07\x08"
                   "ftypmif1BP",
                   14),
       PictureFormat::unknown},  // a ZIP whose bytes 4 to 12 read as a HEIF header
      {"%PDF-1.7\n", PictureFormat::pdf},
      {string_view("BM\x36\0\x0C\0\0\0\0\0\x36\0\0\0\x28\0\0\0\0\0\0\0\0\0\0\0", 26),
       PictureFormat::bmp},
      {"BMW is a word, not a picture", PictureFormat::unknown},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", PictureFormat::unknown},
      {"", PictureFormat::unknown},
      {"\xFF\xD8", PictureFormat::unknown},
  };
  for (const auto& [bytes, format] : cases) {
    // Streams the input so that a failure shows which row broke; the loop goes on to the others.
    EXPECT_EQ(sniff_picture_format(bytes), format) << bytes;
  }
}

// The documents refused before anything is sent, and texts and pictures that only look like
// them at a glance.
TEST(PictureFormatTest, TellsDocumentsThatAreNoPictures) {
  using std::string_view;
  using namespace std::literals;
  // "<!DOCTYPE html>" must come out as html although the bare "<!doctype" means xml, so the order
  // of the sniffer's checks matters. "<htmlfoo>" and "<?xmlish" fail because a name has to end
  // after the match. The two UTF-16 rows cover both byte orders.
  const std::pair<string_view, DocumentFormat> cases[] = {
      {"PK\x03\x04\x14\0\x06\0"sv, DocumentFormat::zip},  // docx, xlsx, odt
      {"PK\x05\x06\0\0\0\0"sv, DocumentFormat::zip},      // an empty archive
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0"sv, DocumentFormat::ole2},
      {"{\\rtf1\\ansi\\deff0 {\\fonttbl}", DocumentFormat::rtf},
      {"<?xml version=\"1.0\"?><root/>", DocumentFormat::xml},
      {"\xEF\xBB\xBF\r\n  <?xml version=\"1.0\"?>", DocumentFormat::xml},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", DocumentFormat::xml},
      {"<!DOCTYPE html>\n<html lang=\"ru\">", DocumentFormat::html},
      {"<!-- saved page -->\n<HTML><BODY>", DocumentFormat::html},
      {"<body>only</body>", DocumentFormat::html},
      {"\xFF\xFE<\0?\0x\0m\0l\0 \0"sv, DocumentFormat::xml},  // UTF-16 as Word saves it
      {"\xFE\xFF\0<\0h\0t\0m\0l\0>"sv, DocumentFormat::html},
      {"<htmlfoo>", DocumentFormat::none},
      {"<?xmlish", DocumentFormat::none},
      {"<!-- a comment never closed", DocumentFormat::none},
      {"{\\rt", DocumentFormat::none},
      {"PK is two letters", DocumentFormat::none},
      {"Чек № 12 <b>", DocumentFormat::none},
      {"\xFF\xD8\xFF\xE0....JFIF", DocumentFormat::none},
      {"%PDF-1.7\n", DocumentFormat::none},
      {"", DocumentFormat::none},
  };
  for (const auto& [bytes, format] : cases) {
    EXPECT_EQ(sniff_document_format(bytes), format) << bytes;
  }
}

}  // namespace
}  // namespace avans::images
