// Test support: receipt pictures made in the test with ImageMagick and qrencode, so no image
// is committed and each test shows the text its picture holds. Only tests and benchmarks link
// it.
#pragma once

#include <string>

namespace avans::testing {

struct ReceiptPicture {
  std::string text;     // the receipt's lines, printed black on white in DejaVu Sans Mono
  std::string qr_text;  // when not empty, a QR code of this text printed below the lines
  bool photo = false;   // as a phone takes it: turned a few degrees, blurred, noisy, JPEG
  int long_side = 0;    // when not 0, the picture scaled to this many pixels on its long side
};

// The picture's file bytes (PNG, or JPEG for a photo). Throws when a tool fails.
std::string make_receipt_picture(const ReceiptPicture& picture);

// A picture's pixels, one grey byte each, rows one after another.
struct GreyPixels {
  int width = 0;
  int height = 0;
  std::string bytes;
};
GreyPixels decode_to_grey(const std::string& picture_bytes);

// A photo of a landscape with no writing in it, as JPEG bytes.
std::string make_picture_without_receipt();

// The small receipt the intake's tests read back: ООО "Ромашка", ИНН 7707083893, bread and milk,
// ИТОГ =179.90, 05.03.2024 14:30, ФД 12345; as a phone photographs it (turned a little, blurred,
// 2048 pixels on its long side), with the fiscal QR code `qr_text` when that is not empty.
std::string small_receipt_photo(const std::string& qr_text = "");

}  // namespace avans::testing
