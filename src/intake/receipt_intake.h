// The intake of one uploaded receipt image into a report: decoded into a scratch file in
// uploads, the picture made ready for the model (intake/receipt_upload.h), recognition with
// freshly loaded settings (the provider "offline" reads the pixels the picture step decoded,
// never the file), storing with the picture sent kept as the receipt's photo
// (store/receipt_images.h) and the fiscal data of its QR code (store/receipt_fiscal.h), scratch
// files removed on every path.
#pragma once

#include <string>

#include "common/json_text.h"
#include "common/record_id.h"
#include "recognition/chat_result.h"

namespace avans::intake {

// What became of one upload: either the receipt stored, or the reading that held none.
struct IntakeResult {
  // True when the reading held a receipt and it was stored under the report.
  bool stored = false;
  // Stored: the receipt as it was stored.
  Json receipt;
  // Not stored: the chat that held no receipt (a reply without one, or a failed call), its
  // reply cut short when it is long text.
  recognition::ChatResult reading;
  // A sentence for the page when a PDF had more pages than the one read; else empty.
  std::string note;
};

// A file name holding a NUL character can name no scratch file: refused with its message.
void check_file_name(const std::string& file_name);

// Takes the receipt's Base64 text over: it is what the model is sent when it is the standard
// encoding of the file and the file is sent unchanged, and otherwise let go once it is decoded,
// so that it is never held through the model call beside another form of the image. The report
// is looked up only for its lock (store/report_lock.h): a receipt for an approved or closed
// report is refused before anything is sent to the model. Throws std::runtime_error with the
// Russian message when the upload cannot be decoded, kept or stored.
IntakeResult add_receipt_to_report(const RecordId& report_id, std::string base64_text,
                                   const std::string& file_name);

}  // namespace avans::intake
