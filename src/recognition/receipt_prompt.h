// The fixed Russian instruction sent with every receipt image: what to read from the receipt
// and the JSON form of the answer.
#pragma once

#include <string>

namespace avans::recognition {

// 19 lines joined by "\n", no line feed after the last one.
const std::string& receipt_prompt();

}  // namespace avans::recognition
