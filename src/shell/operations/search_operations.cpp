/*
 * Converts whatever the page sent into query text, runs the store's search and repacks its result
 * behind a success flag. A value of an unsuitable kind is thrown inside the wrapper and so becomes
 * a failure answer.
 */
#include "shell/operations/search_operations.h"

#include <stdexcept>
#include <string>

#include "shell/operations/envelope.h"
#include "store/receipt_search.h"

namespace avans::shell {

Json py_search_receipts(const Json& query) {
  return enveloped([&] {
    std::string text;
    if (query.is_string()) {
      text = query.get<std::string>();
    } else if (query.is_number()) {
      // The number's JSON form is the query: 640 becomes "640".
      text = query.dump();
    } else if (!query.is_null()) {
      throw std::runtime_error("Строка поиска должна быть текстом");
    }
    Json found = store::search_receipts(text);
    Json result = Json::object();
    result["success"] = true;
    result["receipts"] = std::move(found["receipts"]);
    result["truncated"] = found["truncated"];
    return result;
  });
}

}  // namespace avans::shell
