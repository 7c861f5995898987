// The text of a picture, read on this machine by Tesseract with its Russian and English data
// as Debian installs them (tesseract-ocr-rus, tesseract-ocr-eng). A receipt is one column of
// lines, so the page is read as one block: amounts printed at the right stay on their line.
//
// Each call builds its own engine and keeps nothing, so calls from several threads at once are
// independent; each runs on the calling thread alone.
#pragma once

#include <string>
#include <string_view>

namespace avans {

// A decoded picture in memory: `height` rows of `width` pixels, 1 (grey), 3 (RGB) or 4 (RGBA)
// bytes each, rows `bytes_per_line` apart.
struct OfflinePixels {
  const unsigned char* data = nullptr;
  int width = 0;
  int height = 0;
  int bytes_per_pixel = 1;
  int bytes_per_line = 0;
};

// The recognised text, lines ending in "\n". Throws std::runtime_error with a message for the
// user when the language data is missing or the engine fails.
std::string ocr_pixels_text(const OfflinePixels& image);

// The same for an image file's bytes (JPEG, PNG, TIFF, BMP, GIF, WebP). Throws
// std::runtime_error with a message for the user when the bytes are no image it can decode.
std::string ocr_image_text(std::string_view encoded_image);

}  // namespace avans
