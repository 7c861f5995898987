/*
 * Sorts JSON values by their stored type, so that callers can treat blank settings alike and turn
 * any value into text without checking its type first.
 */
#include "recognition/json_values.h"

namespace avans::recognition {

bool is_empty_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return true;
    case Json::value_t::boolean:
      return !value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>() == 0;
    // The JSON library keeps signed and unsigned integers as separate types, so zero has to be
    // tested in both.
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>() == 0;
    case Json::value_t::number_float:
      return value.get<double>() == 0.0;
    case Json::value_t::string:
      return value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return value.empty();
    default:
      return false;
  }
}

std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return to_json_line(value);
}

// A key that is present with a null value yields that null, not the fallback.
Json member_or(const Json& map, const char* key, const Json& fallback) {
  if (!map.is_object()) return fallback;
  auto it = map.find(key);
  return it == map.end() ? fallback : *it;
}

}  // namespace avans::recognition
