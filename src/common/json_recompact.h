// The compact answer text of a stored JSON text, written without building its value: receipt
// items are kept as one-line JSON and go to the page compact, and parsing them into values only
// to write them out again was most of the time of reading a report. The text written is byte
// for byte to_json_compact(Json::parse(text)). Only what is certain to come out the same is
// taken: text that is not JSON, an escape the compact writer would spell otherwise, a number
// out of range, a repeated key (the parse keeps the last value) or deep nesting make the
// function refuse, and the caller parses the text as before, with that path's own failures.
//
// A hand-written twin of to_json_compact(Json::parse(text)), itself nlohmann's compact dump:
// whatever it takes must come out byte for byte as that parse and dump would, and a text it
// refuses must leave `out` as it was. The fuzz target json_parse_fuzz holds it to nlohmann's
// parse and dump.
#pragma once

#include <string>
#include <string_view>

namespace avans {

// Appends the compact text of `json_text` to `out` and returns true, or leaves `out` as it was
// and returns false when the text is not one the function takes.
bool append_recompacted_json(std::string& out, std::string_view json_text);

}  // namespace avans
