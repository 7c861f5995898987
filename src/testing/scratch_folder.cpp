/*
 * Makes a folder named with a new record id, hands out paths inside it, and on destruction gives
 * the owner's rights back and deletes the tree. The file helpers work in binary, so tests compare
 * exact bytes.
 */
#include "testing/scratch_folder.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/record_id.h"
#include "common/utf8_path.h"

namespace avans::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& label)
    : path_(fs::temp_directory_path() / path_from_utf8("avans-" + label + "-" + new_record_id())) {
  fs::create_directories(path_);
}

fs::path ScratchFolder::operator/(const std::string& name) const {
  return path_ / path_from_utf8(name);
}

ScratchFolder::~ScratchFolder() {
  // Tests make the folder read-only to see refusals; give it back before removing it.
  std::error_code ec;
  // The error_code overloads keep a failed cleanup from throwing out of the destructor, which
  // would end the whole test program.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

unsigned mode_of(const fs::path& path) {
  return static_cast<unsigned>(fs::status(path).permissions()) & 0777;
}

}  // namespace avans::testing
