// Saving a file whole or not at all. The bytes go to a temporary file beside the target, are
// flushed to disk (unless the caller leaves that to the system, see AtomicFlush) and only then
// take the target's name by a rename, so the target never names a half-written file; any failure,
// or an object dropped before commit(), removes the temporary and leaves the old target as it was.
//
// Every temporary has one name shape, ".avans-<16 lowercase hex>.tmp": short, so any target
// name its folder can hold can be saved, and recognisable, so start-up can remove the
// temporaries of a run that was killed mid-save (see is_atomic_temporary_name).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace avans::platform {

// Permission bits as chmod takes them (0600), before the umask. Windows keeps no such bits: there
// a file has the rights of its folder, and the program's folders are the user's alone.
using FileMode = unsigned;

// How a save failed, for the caller to put in its own words.
enum class AtomicSaveFailure {
  kRefused,      // EACCES, EPERM, EROFS, or a target that exists and may not be written
  kNameTooLong,  // ENAMETOOLONG
  kOther,
};

// Where a save failed. kCheck is the refusal of an existing target that this process may not
// write, made before anything is written: a rename needs only the folder's permission, so it
// would quietly replace a file the user made read-only, where an ordinary save is refused.
enum class AtomicSaveStep {
  kCheck,   // the target exists and may not be written
  kCreate,  // the temporary file could not be made
  kWrite,   // writing, flushing or closing the temporary failed
  kCommit,  // the temporary could not take the target's name
};

// Whether commit() waits for the bytes to reach the disk. kToDisk for what exists nowhere else
// (settings, keys, receipt photos). kBySystem for files the program can make again from its
// store at any moment (the exports): the rename still makes them appear whole to every reader,
// the system writes them out within seconds, and only a power cut in those seconds can leave
// one short; waiting would cost the user a journal commit (a millisecond or more) per export.
enum class AtomicFlush { kToDisk, kBySystem };

class AtomicSaveError : public std::runtime_error {
 public:
  AtomicSaveError(AtomicSaveStep step, int error_number, const std::filesystem::path& target);

  AtomicSaveFailure failure() const { return failure_; }
  AtomicSaveStep step() const { return step_; }
  int error_number() const { return error_number_; }

 private:
  AtomicSaveStep step_;
  int error_number_;
  AtomicSaveFailure failure_;
};

class AtomicFile {
 public:
  // Refuses an existing target that may not be written, then creates the temporary (O_EXCL,
  // `mode` before the umask). Throws AtomicSaveError.
  AtomicFile(std::filesystem::path target, FileMode mode, AtomicFlush flush = AtomicFlush::kToDisk);
  // Removes the temporary unless it was committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // For writers that open the file by its name themselves (libxlsxwriter, libzip): they may
  // rewrite or even replace the file at this path before commit().
  const std::filesystem::path& temporary_path() const { return temporary_; }

  // Appends `bytes` to the temporary. Throws AtomicSaveError (kWrite).
  void write(std::string_view bytes);

  // Flushes the file now at temporary_path() to disk (by its path, so a file a writer put
  // there in place of ours is flushed too) and renames it over the target.
  // Throws AtomicSaveError (kWrite, kCommit); the temporary is gone either way.
  void commit();

  // As commit(), but gives the file the target's name only while no file has it (link, not
  // rename), so of two writers at the same moment exactly one wins. Returns false, removing
  // the temporary, when the target exists.
  bool commit_if_absent();

 private:
  // Flushes and closes; the temporary stays for the caller to move or remove.
  void flush();
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  AtomicFlush flush_;
};

// A fresh temporary's name beside `target`, for a file that the caller puts there itself (a hard
// link to a file it already wrote) and renames over the target once the file is flushed: so
// start-up removes it too when a run is cut short. Throws AtomicSaveError (kCreate) when no
// random name can be drawn.
std::filesystem::path atomic_temporary_beside(const std::filesystem::path& target);

// True for a name of the temporaries' shape.
bool is_atomic_temporary_name(std::string_view file_name);

}  // namespace avans::platform
