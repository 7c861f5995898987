// JSON text in the exact byte forms the program's files need. nlohmann's own dump differs from
// them in separators and number forms, so the stored forms are written here:
//  - one-line form (receipt items in the database): ", " between elements, ": " after keys;
//  - indented form (the settings file): one member per line, "," at line ends, ": " after keys.
// Both write keys in map order, non-ASCII as itself, whole numbers as integers and doubles in
// their shortest round-trip form with Python's layout (1.0, 0.1, 1e+16, 1e-05). Neither
// recurses, so a value of any depth is written.
//
// to_json_compact is a hand-written twin of nlohmann's dump(-1, ' ', false,
// error_handler_t::replace) and must equal it byte for byte on every value, broken UTF-8 and
// non-finite numbers included; the fuzz target json_compact_fuzz holds it to that dump.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace avans {

using Json = nlohmann::ordered_json;

// Shortest text that reads back as the same double, laid out as Python's repr(): fixed notation
// with at least one fractional digit while the decimal exponent is in [-4, 16), scientific with
// a signed two-digit-minimum exponent outside it; "inf", "-inf", "nan" for the non-finite.
std::string python_float_repr(double value);

// One-line JSON: [1, 2], {"a": "б"}.
std::string to_json_line(const Json& value);

// Indented JSON, `indent` spaces per level, no final line break.
std::string to_json_indented(const Json& value, int indent = 2);

// The compact form of the program's answers, byte for byte what nlohmann's
// dump(-1, ' ', false, error_handler_t::replace) writes ({"a":[1,2.5,"б"]}, invalid UTF-8 as
// U+FFFD, NaN and infinities as null), without the per-character output calls that make up most
// of the dump's time. Recurses once per level, as the dump does.
std::string to_json_compact(const Json& value);
// The same text appended to `out`; for answers written piece by piece.
void append_json_compact(std::string& out, const Json& value);
// The compact text of a string value holding `text`.
void append_json_compact_string(std::string& out, std::string_view text);

}  // namespace avans
