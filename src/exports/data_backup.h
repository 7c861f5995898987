// The backup of the user's data and its restore. A backup is one zip file in the export folder
// holding "receipts.db", a consistent copy of the database made while the program runs
// (store/database_copy.h), and "receipt_images/<photo>", the receipts' photos as they are
// (stored, not deflated: they are compressed pictures already). A photo deleted while the
// copy is being zipped may be missing from it, which a receipt bears as it bears any missing
// photo; a photo of a receipt stored after the copy is an orphan the next start removes.
//
// A restore takes nothing from the zip that is not of that shape (so no entry name ever
// writes outside the folders named), unpacks it into a folder of its own beside the program
// ("restore-staging"), checks the database there, saves the data it is about to replace as a
// backup of its own, and only then marks the folder ready and moves the database and the
// photos into their places. A cut before the mark leaves the old data (the next start removes
// the folder); a cut after it is finished by the next start, so the data is the old or the
// new whole, never a mixture.
#pragma once

#include <filesystem>
#include <string>

namespace avans::exports {

// The file name the backup is given in the export folder, before ".zip".
inline constexpr const char* kBackupStem = "Резервная_копия";
// The file name of the copy of the data a restore replaces.
inline constexpr const char* kReplacedStem = "Резервная_копия_до_восстановления";

// Saves a backup into `folder` as <stem>_<YYYYMMDD_HHMMSS>.zip (a number added when that name
// is taken) and returns its path. Throws std::runtime_error in the user's words.
std::filesystem::path save_backup(const std::filesystem::path& folder,
                                  const std::string& stem = kBackupStem);

struct RestoreDone {
  std::filesystem::path replaced_copy;  // the backup of the data that was replaced
  int photos = 0;                       // how many photos the restored data has
};

// Restores the data from the backup `zip`, keeping what it replaces as a backup in `folder`.
// A file that is no backup of the program, or a damaged one, is refused with
// std::runtime_error in the user's words, and nothing is changed.
RestoreDone restore_backup(const std::filesystem::path& zip, const std::filesystem::path& folder);

// At start, before the database is opened: finishes a restore that was cut after its folder
// was marked ready, or removes the folder of one cut before. Throws std::runtime_error when
// a file cannot be moved.
void finish_interrupted_restore();

}  // namespace avans::exports
