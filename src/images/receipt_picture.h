// A receipt upload made ready for the model: decoded from whatever format the user has, turned
// upright by its EXIF orientation, shrunk to a long side the model reads well, and re-encoded
// only when it has to be. Formats the model reads that need no change travel byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "images/grey_picture.h"

namespace avans::images {

struct PictureRules {
  int max_side = 2048;        // the longest side sent; 0 never shrinks
  bool gif_readable = false;  // the provider's protocol reads GIF (JPEG, PNG, WebP always)
  bool ocr_copy = false;      // the picture is read on this machine: make its OCR copy too
};

struct PreparedPicture {
  // False: the upload did not decode as a picture (or was beyond the size this program
  // decodes), and the caller sends it as it would send any file.
  bool decoded = false;
  // True: `bytes` replace the upload; false: the upload itself is sent.
  bool reencoded = false;
  std::string bytes;
  std::string mime_type;  // the type of what is sent, when decoded
  int pages = 1;          // a PDF's number of pages; its first is the one read
  // What is sent, in grey and upright: what the QR search and the reading on this machine
  // read, so that nothing decodes the upload a second time. Empty when not decoded; never
  // beyond the size this program decodes.
  GreyPicture grey;
  // With `ocr_copy`: what OCR reads, made from the decoded upload apart from `grey`
  // (images/ocr_copy.h): upright, cut to the paper, at the scale OCR reads best, evened out.
  GreyPicture ocr;
};

PreparedPicture prepare_receipt_picture(std::string_view upload, const PictureRules& rules);

}  // namespace avans::images
