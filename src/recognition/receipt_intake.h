// The intake of one uploaded receipt image into a report: decode, scratch file in uploads,
// recognition with freshly loaded settings, storing with the image kept as the receipt's photo
// (store/receipt_images.h), scratch file removed on every path.
#pragma once

#include "common/json_text.h"

namespace avans {

Json py_add_receipt_to_report(const Json& report_id, const Json& base64_data,
                              const Json& file_name);

}  // namespace avans
