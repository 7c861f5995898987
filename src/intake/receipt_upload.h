// An uploaded receipt file made ready for the model by the picture rules of the settings
// (images/picture_rules.h): the bytes to send, which are also the receipt's kept photo, when
// they are not the upload itself; the extension its scratch file takes, so that the type told
// by the extension is the type of what is sent; the fiscal data of its QR code; and a note for
// the page when a PDF had more pages than the one read. The preparation, the QR search
// included, takes a slot of reading_slots(), so only so many run at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json_text.h"
#include "images/fiscal_qr.h"
#include "images/grey_picture.h"

namespace avans::intake {

struct ReceiptUpload {
  // True when the picture was re-encoded: `bytes` are sent in place of the upload. Otherwise the
  // upload itself is sent and `bytes` stay empty.
  bool reencoded = false;
  std::string bytes;
  // The user's own extension when it already names the type of what is sent, or when the file
  // did not decode as a picture (it is then sent as any file is); otherwise the type's own.
  std::string extension;
  std::optional<images::FiscalData> fiscal;
  std::string note;  // empty, or a sentence for the page
  // The OCR copy of the picture (images/ocr_copy.h) for the reading on this machine: made only
  // when the settings name the provider "offline" and the picture decoded, so that the reading
  // never decodes the upload again.
  images::GreyPicture pixels;
};

ReceiptUpload prepare_receipt_upload(std::string_view upload, const std::string& user_extension,
                                     const Json& settings);

}  // namespace avans::intake
