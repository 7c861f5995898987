// The provider "offline": the receipt is read on this machine, with no model and no network.
// Tesseract reads the text of the OCR copy the picture step made of the upload (upright, cut
// to the paper, at the scale OCR reads best, evened out; within the size this program
// decodes), and the receipt is read from that text
// (offline/), then handed on as a model's reply would be, so the reading goes through the same
// search for JSON and the same normalisation as a model's answer:
//  - a receipt: the reading as JSON text;
//  - a picture without a total (no receipt, or too poor to read): the recognised text itself,
//    which the page shows as a reply without a receipt, so the user can enter it by hand;
//  - bytes that are no picture it can decode, or a picture beyond that size: a failed chat
//    with the reason. Nothing else ever decodes the upload.
// The prompt is not used. What the receipt's fiscal QR code gives, when known, takes the place
// of the text's date, total and number. Readings take a slot of reading_slots() while the text
// is read, so only so many run at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "images/grey_picture.h"
#include "offline/fiscal_hint.h"
#include "offline/ocr_text.h"
#include "recognition/chat_provider.h"

namespace avans::recognition {

// True when the settings name the provider "offline".
bool reads_offline(const Json& settings);

// The chat result for a picture whose text OCR has read: the reading as JSON text, or the text
// itself when it gives no receipt. Never throws.
ChatResult offline_chat_result(const std::string& ocr_text,
                               const offline::OfflineFiscalHint& hint = {});

using OcrFunction = std::function<std::string(const offline::OfflinePixels&)>;

// The chat result for an upload of `file_size` bytes whose picture step gave the OCR copy
// `upright` (empty
// when it did not decode, or was beyond the size decoded: then refused without reading). `ocr`
// reads the text; tests hand in their own. Never throws.
ChatResult offline_picture_reading(std::size_t file_size, const images::GreyPicture& upright,
                                   const offline::OfflineFiscalHint& hint = {},
                                   const OcrFunction& ocr = offline::ocr_pixels_text);

class OfflineProvider : public ChatProvider {
 public:
  explicit OfflineProvider(offline::OfflineFiscalHint hint = {});

  // A chat result; never throws. The picture is prepared and read on the calling thread.
  ChatResult chat(const std::string& prompt, const Json& image_b64,
                  const Json& mime_type) const override;

 private:
  offline::OfflineFiscalHint hint_;
};

}  // namespace avans::recognition
