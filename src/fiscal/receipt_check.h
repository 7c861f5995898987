// A receipt checked against the tax service's fiscal data: the six fields of its fiscal QR code
// (t, s, fn, i, fp, n, nothing else of the code's text) go to the service the settings name, and
// its answer decides:
//  - "verified": the operator holds the document, and its fiscal drive, document and sign are the
//    QR code's. The receipt's seller, ИНН, date, total and items are then set from the operator's
//    data through editing::update_receipt, the path of a correction, which may refuse (a receipt
//    of a locked report): its refusal is the check's answer, and nothing is recorded. A return of
//    a sale (operationType 2) is no expense: it is recorded and flagged, its data left as it is.
//  - "not_found": the service knows no such receipt (code 0);
//  - "mismatch": it answered with another document; `differences` names the fields;
//  - failures, with a message in Russian: "try_later" (codes 2, 3, 4: data not yet received,
//    too many requests, wait; `reason` says which), "failed" (code 5, no answer, an answer not of
//    the protocol, a refused correction), "not_configured" (nothing is sent), "no_qr".
// The three definite answers are kept (store/fiscal_verification.h); a failure keeps what was.
#pragma once

#include <string>

#include "common/json_text.h"
#include "common/record_id.h"
#include "fiscal/check_service.h"

namespace avans::fiscal {

struct ReceiptCheck {
  std::string status;
  std::string error;                 // the failures' message
  std::string reason;                // try_later: "not_yet_received", "too_many_requests" or "wait"
  Json differences = Json::array();  // mismatch: {field, qr, service} for fn, fd and fp
  bool is_return = false;            // verified: a return of a sale
  Json receipt = nullptr;            // the receipt record as it stands after the check
  bool succeeded() const {
    return status == "verified" || status == "not_found" || status == "mismatch";
  }
};

// The check under `access` (not configured when its url or token is empty). Throws
// std::runtime_error "Чек не найден" for an identifier that names no receipt, and the store's
// failures.
ReceiptCheck check_receipt(const RecordId& receipt_id, const ServiceAccess& access,
                           recognition::HttpClient& http = recognition::curl_http_client(),
                           const ServiceLimits& limits = {});

// The six fields of a fiscal QR code's text in the order they stand, joined by "&"; the code's
// other keys, and blanks around it, left out.
std::string qr_fields(std::string_view qr_text);

}  // namespace avans::fiscal
