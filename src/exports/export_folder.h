// The export folder, where both exports save their workbooks: the user's download folder when
// there is one (see platform/environment.h for how it is found), otherwise the program folder.
// Read afresh on every call, so a folder created while the program runs is used by the next
// export.
#pragma once

#include <filesystem>

namespace avans::exports {

// The folder to save exports into; never empty. Falls back to the program folder.
std::filesystem::path export_folder();

}  // namespace avans::exports
