// The text of a picture, read on this machine by Tesseract with its Russian and English data
// as Debian installs them (tesseract-ocr-rus, tesseract-ocr-eng). A receipt is one column of
// lines, so the page is read as one block: amounts printed at the right stay on their line. A
// grey page is turned upright first by Tesseract's orientation data (tesseract-ocr-osd; a page
// read with little confidence is read upside down as well and the surer reading kept) and
// straightened when its lines are tilted.
//
// Each call builds its own engine and keeps nothing, so calls from several threads at once are
// independent; each runs on the calling thread alone, with no helper threads of its own.
#pragma once

#include <string>

namespace avans::offline {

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
// user when the language data is missing or the engine fails. Only pixels decoded elsewhere
// are read: the engine's own image decoding, which knows no size limit, is never given a file.
std::string ocr_pixels_text(const OfflinePixels& image);

}  // namespace avans::offline
