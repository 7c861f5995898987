// The copy of a receipt picture that OCR reads, apart from the copy sent to a model. Tesseract
// reads text best with characters some 20-30 pixels high on an even white page, while the
// model's copy is shrunk to a long side of 2048, where a long receipt in a 12-megapixel frame
// ends with text 10 pixels high. So the model's copy only plans the OCR copy: where the paper
// lies in the frame (a photo shows the table around it), whether the picture is light text on a
// dark ground (a phone's dark mode), and how high its characters are, which gives the scale the
// OCR copy is made at from the decoded upload. The copy is then evened out: its background
// (uneven light, creases, yellowed thermal paper) brought to white and its contrast stretched,
// so that faded print comes out black.
#pragma once

#include "images/grey_picture.h"

namespace avans::images {

struct OcrPlan {
  // The part of the planned-from picture that holds the paper (the whole of it when the paper
  // fills the frame or none is seen), in its pixels.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool dark = false;    // light text on a dark ground: the copy is inverted
  double scale = 1;     // the OCR copy's size over the planned-from picture's
  double glyph_px = 0;  // the characters' usual height seen in it; 0 when none was measured
};

// The characters' height OCR is given: lowercase letters and digits about this high.
constexpr double kOcrGlyphPixels = 22;
// The OCR copy is never larger than this, whatever the characters' height asks.
constexpr double kMaxOcrPixels = 12e6;

// The plan for a picture (upright, grey), from which the OCR copy is made at `scale` over it.
// `source_scale` is how much larger the decoded upload is than `picture`: without characters
// to measure, the copy is made at the upload's own size.
OcrPlan plan_ocr_copy(const GreyPicture& picture, double source_scale);

// The copy evened out: inverted when `dark`, its background divided out, its contrast
// stretched.
void even_out_for_ocr(GreyPicture& copy, bool dark);

}  // namespace avans::images
