// The page's operation that reads an uploaded receipt and stores it under a report
// (intake/receipt_intake.h): it checks the arguments the page sent and turns the intake's
// outcome or its error into the page's answer.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

// Takes the receipt's Base64 text over, so that the intake can let it go once it is decoded.
//
// {success: true, receipt: the stored receipt[, message: the note on the pages read]}; the
// reading itself when it held no receipt ({success: true, response[, message]} or
// {success: false, error}); or the failure envelope with the message of what went wrong.
Json py_add_receipt_to_report(const Json& report_id, Json base64_data, const Json& file_name);

}  // namespace avans::shell
