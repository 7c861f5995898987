// The steps of start-up that are more than one call: making the scratch folder, and the
// console prompt after a failed window call.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace avans::shell {

// Creates the uploads folder of the program folder when it is missing: that one level only,
// mode 0700, an existing folder left alone with its contents but closed to other users.
// Throws std::runtime_error otherwise (a file of that name, a folder that cannot be written).
void create_upload_folder();

// Writes "Нажмите Enter для выхода..." with no line break and waits for a line or the end of
// the input.
void prompt_for_exit(std::istream& in, std::ostream& out);

}  // namespace avans::shell
