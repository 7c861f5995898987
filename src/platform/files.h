// The files seam: the file-system calls whose meaning differs between platforms, so that the
// rest of the tree never spells them itself. Every rename, hard link and removal of a name in
// the program goes through here; so do private folders (only the user may list them), files
// created only when no file or link has the name yet, flushing to disk, what tells one file or
// one state of a file from another, and the advisory locks that mark a file as in use by a
// running program. A file held open over several steps is open_file.h's; one that lives in
// memory, memory_file.h's. Error numbers are errno numbers (on Windows the system's codes
// told as their errno match), for the callers to put in their own words.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace avans::platform {

// Gives the file `from` the name `to`, replacing what had it in one step. 0 or the error number.
int rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file `existing` the further name `link` only while no file has it. 0 or the error
// number (EEXIST when the name is taken).
int link_file(const std::filesystem::path& existing, const std::filesystem::path& link);

// Removes the name `path` of a file or link (never a folder). 0 or the error number.
int remove_file(const std::filesystem::path& path);

// Whether a removed file's name stays in its folder while some handle still has the file open
// (Windows: the name goes with the last handle; Linux: at once). Whoever promises a folder
// empty after a removal must then close, or wait for, every handle of the file first.
bool removed_names_wait_for_handles();

// Writes what the system holds of the file at `path` to the disk. 0 or the error number.
int flush_file_to_disk(const std::filesystem::path& path);

// Creates the one folder `dir` (its parent is there), the user's alone (0700). 0 when it was
// made or something has the name already, else the error number.
int create_private_folder(const std::filesystem::path& dir);

// Creates `dir` with its missing parents; the levels it creates are the user's alone (0700).
// An existing folder is left as it is. Throws std::runtime_error on failure.
void make_private_folder(const std::filesystem::path& dir);

// Takes away every right of other users (group and others) on the file or folder at `path`,
// for files that earlier versions made open to them: a regular file or a folder only (a link
// counts as what it names); what cannot be changed (another owner's) stays as it is.
void close_to_others(const std::filesystem::path& path);
// As close_to_others, for a regular file only.
void close_file_to_others(const std::filesystem::path& path);

enum class EntryKind { plain_file, folder };
// When the regular file or folder at `path` (as `kind` asks) was last written; nothing for a
// link, for the other kind or for no file.
std::optional<std::time_t> last_written(const std::filesystem::path& path, EntryKind kind);

// Creates a new folder, the user's alone (0700), in `parent` under a name that is `prefix` and
// six characters of the system's choosing, never one that exists. Its path, or empty with the
// error number in `error`.
std::filesystem::path create_fresh_folder(const std::filesystem::path& parent,
                                          const std::string& prefix, int& error);

// A file as the system knows it, whatever name it has now.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long file = 0;
  bool known = false;  // false when the path named nothing that could be looked at
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity file_identity(const std::filesystem::path& path);
// True when both are known and are one file.
bool same_file(const FileIdentity& a, const FileIdentity& b);

// One state of a regular file: which file it is, its size, and the times of its last write and
// of its last change of status (rights included), to the nanosecond the system keeps.
struct PlainFileVersion {
  FileIdentity identity;
  long long size = 0;
  long long written_s = 0, written_ns = 0;
  long long changed_s = 0, changed_ns = 0;
  bool operator==(const PlainFileVersion&) const = default;
};
// The state of the regular file `path` names (through links); nothing for anything else.
std::optional<PlainFileVersion> plain_file_version(const std::filesystem::path& path);

// `path` made absolute with every link resolved; empty when it names nothing.
std::string real_path(const std::string& path);

// Reads the whole regular file at `path` into `content`, never through a link in its last
// place and never waiting on a device or pipe; false when it is anything else or cannot be
// read whole.
bool read_plain_file(const std::string& path, std::string& content);

// Creates `path` with `bytes`, readable by the user alone, never through a file or link that is
// there already (it fails then). 0 or the error number; a short write removes the file.
int create_private_file(const std::filesystem::path& path, std::string_view bytes);

// A shared lock on a file or folder for as long as the object lives, which the system drops
// however the process ends. Holding it does nothing when the path cannot be opened or locked.
class InUseMark {
 public:
  explicit InUseMark(const std::filesystem::path& path);
  ~InUseMark();
  InUseMark(const InUseMark&) = delete;
  InUseMark& operator=(const InUseMark&) = delete;

 private:
  int fd_;
};

// True unless no running process holds an InUseMark on `path`: whatever keeps us from telling
// (a path that cannot be opened, a file system without such locks) counts as held.
bool marked_in_use(const std::filesystem::path& path);

}  // namespace avans::platform
