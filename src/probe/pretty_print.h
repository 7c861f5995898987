// Readable rendering of a JSON answer, laid out the way Python's pprint lays out the same
// value after json.loads: maps as {'key': value} with their keys sorted, lists as [...],
// strings quoted as Python writes them, true/false/null as True/False/None, and every
// container or string that does not fit in the line width broken over indented lines
// (one item per line, long strings split at word ends into adjacent quoted pieces).
//
// Widths count Unicode code points, not bytes, so Cyrillic text breaks where Python breaks
// it. Characters that Python would escape in a string are escaped likewise, except that
// code points unassigned in Unicode are written as themselves.
//
// Only kPrintDepth levels are written out: a list or map that holds anything below them is
// written as [...] or {...}, as pprint(depth=kPrintDepth) writes it, and never broken over
// lines. So the printer's calls go no deeper than that, whatever value it is given, and its
// memory stays in proportion to the value's size.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace avans::probe {

inline constexpr int kPrintDepth = 256;

// Renders `value` as UTF-8 text without a trailing line break.
std::string pretty_print(const nlohmann::json& value, int width = 80);

}  // namespace avans::probe
