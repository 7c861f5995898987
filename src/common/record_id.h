// Record identifiers: the primary key of reports, receipts and employees and the name stem of
// scratch files. A random version-4 UUID written as 32 lower-case hex digits, no hyphens.
// Thread-safe: the random source is libsodium's, initialised once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json_text.h"

namespace avans {

std::string new_record_id();

// A fresh UUID in its usual hyphenated form (8-4-4-4-12), for protocols that ask for one.
std::string new_uuid_hyphenated();

// True for text of the record identifier's shape: exactly 32 lower-case hex digits. An
// identifier that arrives from the page is checked so before it names a file.
bool is_record_id(std::string_view text);

// The identifier of a record as a call names it. The page sends any JSON value; the id keeps
// it, and the store compares it with its keys as it compares any value it is given: text as
// text, a number as that number (the key column turns it into its digits), null matching
// nothing. A map or a list can name no record: `storable()` is false, and the store refuses
// such an id with the words it uses for any value it cannot keep.
class RecordId {
 public:
  explicit RecordId(Json value) : value_(std::move(value)) {}

  const Json& value() const { return value_; }
  bool storable() const { return !value_.is_structured() && !value_.is_binary(); }
  // The id's text when it has the record identifier's shape (what may name a file), else none.
  std::optional<std::string_view> file_stem() const;

 private:
  Json value_;
};

}  // namespace avans
