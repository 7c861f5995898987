// The provider "offline": the receipt is read on this machine, with no model and no network.
// Tesseract reads the picture's text and the receipt is read from that text (offline/), then
// handed on as a model's reply would be, so the reading goes through the same search for JSON
// and the same normalisation as a model's answer:
//  - a receipt: the reading as JSON text;
//  - a picture without a total (no receipt, or too poor to read): the recognised text itself,
//    which the page shows as a reply without a receipt, so the user can enter it by hand;
//  - bytes that are no picture it can decode: a failed chat with the reason.
// The prompt is not used. What the receipt's fiscal QR code gives, when known, takes the place
// of the text's date, total and number.
#pragma once

#include <string>

#include "offline/fiscal_hint.h"
#include "recognition/chat_provider.h"

namespace avans {

// The chat result for a picture whose text OCR has read: the reading as JSON text, or the text
// itself when it gives no receipt. For a caller that reads the picture itself, from pixels
// already decoded and turned upright. Never throws.
Json offline_chat_result(const std::string& ocr_text, const OfflineFiscalHint& hint = {});

class OfflineProvider : public ChatProvider {
 public:
  explicit OfflineProvider(OfflineFiscalHint hint = {});

  // A chat result; never throws. The OCR runs on the calling thread.
  Json chat(const std::string& prompt, const Json& image_b64, const Json& mime_type) const override;

 private:
  OfflineFiscalHint hint_;
};

}  // namespace avans
