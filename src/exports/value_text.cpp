/*
 * Picks the text form by the JSON type actually stored, so 5 gives "5" while 5000.0 keeps its
 * fraction as "5000.0".
 */
#include "exports/value_text.h"

namespace avans::exports {

std::string value_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "";
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return python_float_repr(value.get<double>());
    // Arrays and objects have no plain text form and go through to_json_line.
    default:
      return to_json_line(value);
  }
}

}  // namespace avans::exports
