// The text files seam: how a text file that the user may open in the system's own editor ends
// its lines ("\n" on Linux, "\r\n" on Windows). Readers of the program's text files accept
// either on every platform, so a file carried from one system to the other still reads.
#pragma once

#include <string_view>

namespace avans::platform {

// The line end the program writes into such files.
std::string_view text_line_end();

}  // namespace avans::platform
