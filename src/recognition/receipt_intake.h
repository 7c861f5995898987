// The intake of one uploaded receipt image into a report: decoded into a scratch file in
// uploads, the picture made ready for the model (recognition/receipt_upload.h), recognition with
// freshly loaded settings (the provider "offline" reads the pixels the picture step decoded,
// never the file), storing with the picture sent kept as the receipt's photo
// (store/receipt_images.h) and the fiscal data of its QR code (store/receipt_fiscal.h), scratch
// files removed on every path.
#pragma once

#include "common/json_text.h"

namespace avans {

// Takes the receipt's Base64 text over: it is what the model is sent when it is the standard
// encoding of the file and the file is sent unchanged, and otherwise let go once it is decoded,
// so that it is never held through the model call beside another form of the image.
Json py_add_receipt_to_report(const Json& report_id, Json base64_data, const Json& file_name);

}  // namespace avans
