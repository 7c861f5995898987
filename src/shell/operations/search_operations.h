// The page's search across every report's receipts (store/receipt_search.h):
// {success, receipts: [...], truncated}, or the failure envelope.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

// `query` is the typed text; a number is searched as the text it is written as.
Json py_search_receipts(const Json& query);

}  // namespace avans::shell
