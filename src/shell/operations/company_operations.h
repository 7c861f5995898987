// The page's operations on the company's details: the record, bare (null before the first
// save; a failure passes), and saving it, which answers a failure with {"success": false,
// "error": <message>}.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

Json py_get_company();
Json py_save_company(const Json& data);

}  // namespace avans::shell
