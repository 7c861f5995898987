/*
 * Answers with a lone LF, viewed in a literal that never expires.
 */
#include "platform/text_files.h"

namespace avans::platform {

std::string_view text_line_end() { return "\n"; }

}  // namespace avans::platform
