// How deeply a JSON text nests its lists and maps, found without parsing it.
//
// The answer's readers (the parser's copies, comparisons and dumps, and the printer) follow
// each level with a call of their own, so an answer nested many thousands deep would
// exhaust the stack. This linear scan lets the probe refuse such a text before anything
// parses it.
#pragma once

#include <cstddef>
#include <string_view>

namespace avans::probe {

// True when `text` opens more than `limit` lists and maps inside one another. Brackets
// within strings do not count. The text need not be valid JSON; for one that is not, the
// answer says only how its brackets nest.
bool nests_deeper_than(std::string_view text, std::size_t limit);

}  // namespace avans::probe
