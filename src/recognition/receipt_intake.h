// The intake of one uploaded receipt image into a report: decode, the picture made ready for the
// model (recognition/receipt_upload.h), scratch file in uploads, recognition with freshly loaded
// settings, storing with the picture sent kept as the receipt's photo (store/receipt_images.h)
// and the fiscal data of its QR code (store/receipt_fiscal.h), scratch file removed on every
// path.
#pragma once

#include "common/json_text.h"

namespace avans {

// Takes the receipt's Base64 text over and lets it go once it is decoded, so that the text is
// not held through the model call beside the image's other forms.
Json py_add_receipt_to_report(const Json& report_id, Json base64_data, const Json& file_name);

}  // namespace avans
