#include "platform/text_files.h"

namespace avans::platform {

// Notepad and the editors of Windows expect CR LF.
std::string_view text_line_end() { return "\r\n"; }

}  // namespace avans::platform
