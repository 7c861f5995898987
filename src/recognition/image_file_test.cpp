/*
 * Checks the name rules against a table, then writes real files into a scratch folder and reads
 * them back whole and as Base64. The Base64 test takes the encoding of the whole content at once
 * as its yardstick for the version that works in pieces.
 */
#include "recognition/image_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "common/base64.h"
#include "testing/scratch_folder.h"

namespace avans::recognition {
namespace {

TEST(ImageFile, ExtensionAndMimeType) {
  const struct {
    const char* name;
    const char* extension;
    const char* mime;
  } cases[] = {
      {"receipt.jpg", ".jpg", "image/jpeg"},
      {"receipt.JPEG", ".JPEG", "image/jpeg"},
      {"scan.tar.JPG", ".JPG", "image/jpeg"},
      {"a.png", ".png", "image/png"},
      {"a.Gif", ".Gif", "image/gif"},
      {"a.bmp", ".bmp", "image/bmp"},
      {"a.webp", ".webp", "image/webp"},
      {"a.tiff", ".tiff", "image/tiff"},
      {"a.TIF", ".TIF", "image/tiff"},
      {"invoice.pdf", ".pdf", "image/jpeg"},
      {"photo.heic", ".heic", "image/jpeg"},
      {"noextension", "", "image/jpeg"},
      {".hidden", "", "image/jpeg"},
      {"name.", "", "image/jpeg"},
      {"..jpg", ".jpg", "image/jpeg"},
      {"dir.d/file", "", "image/jpeg"},  // a dot in a folder name is no extension
      {"/tmp/x/photo.PNG", ".PNG", "image/png"},
  };
  // The MIME type is looked up from the extension just computed, so a row covers both steps:
  // "name." gives an empty extension, which then falls back to "image/jpeg".
  for (const auto& c : cases) {
    EXPECT_EQ(file_extension(c.name), c.extension) << c.name;
    EXPECT_EQ(mime_type_for(file_extension(c.name)), c.mime) << c.name;
  }
}

TEST(ImageFile, WritesANewFileForItsOwnerAndReadsItBack) {
  const testing::ScratchFolder scratch("img");
  const std::filesystem::path& dir = scratch.path();
  // The length is given because the content holds a zero byte: built from the bare literal, the
  // string would stop after 8 of its 10 bytes.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
  write_new_file(dir / "a.png", bytes);
  EXPECT_EQ(read_whole_file(dir / "a.png"), bytes);
  EXPECT_EQ(std::filesystem::status(dir / "a.png").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_THROW(write_new_file(dir / "a.png", "other"), std::runtime_error);  // never replaced
  EXPECT_EQ(read_whole_file(dir / "a.png"), bytes);
  EXPECT_THROW(write_new_file(dir / "missing" / "b.png", bytes), std::runtime_error);
  EXPECT_THROW(read_whole_file(dir / "missing.png"), std::runtime_error);
}

// Read in pieces, the encoding is the whole file's, at every length around a piece's end.
TEST(ImageFile, ReadsAFileAsBase64InPieces) {
  const testing::ScratchFolder scratch("img");
  const std::filesystem::path file = scratch.path() / "a.jpg";
  // Must stay equal to the piece size in read_file_base64, or the lengths below no longer fall on
  // either side of a piece's end. At exactly kPiece the reader needs a second, empty read to learn
  // that the file has ended.
  constexpr std::size_t kPiece = 3 * (3 << 19);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4},
                           kPiece - 1, kPiece, kPiece + 1, 2 * kPiece + 2}) {
    std::string bytes(size, '\0');
    // Neighbouring bytes always differ (0, 221, 187 and so on), so a byte lost or doubled where
    // two pieces meet changes the text.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    // write_new_file refuses an existing file, so the previous round's file has to go first; on
    // the first round there is nothing to remove, which is no error.
    std::filesystem::remove(file);
    write_new_file(file, bytes);
    EXPECT_EQ(read_file_base64(file), base64_encode(bytes)) << size;
  }
  EXPECT_THROW(read_file_base64(scratch.path() / "missing.jpg"), std::runtime_error);
}

}  // namespace
}  // namespace avans::recognition
