// What a run leaves behind when it ends without cleaning up (killed with SIGKILL, power lost):
// the window's start file and browser profile in the user's cache folder, the temporaries
// that whole-file saves put beside their targets, a receipt image of an intake cut short in
// uploads, a workbook half saved in the export folder. Start-up removes them.
//
// Only names of our own exact shapes are touched, and only plain files and folders (never a
// link): anything else in these folders belongs to the user and stays.
//
// A copy of the program that is running at the same moment must keep its files. Start-up
// therefore cleans only once it holds the port (a second copy cannot get it, so none of ours
// is writing here), and on top of that never removes:
// - a start file or profile whose running program still holds it: the window call keeps a
//   lock (platform::InUseMark) on each for as long as it lives, which the kernel drops however the
//   program ends, so a pid in the name and its reuse never come into it;
// - a profile whose browser still runs (Chrome's SingletonLock names its host and pid): a
//   window that outlived its killed program;
// - anything changed in the last minute, which covers a copy that has just made a file and
//   not yet locked it, and copies in another network namespace that share the folders.
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace avans::shell {

struct LeftoverPlaces {
  // start-<16 hex>.html files and profile-XXXXXX folders of the window call.
  std::filesystem::path cache_folder;
  // Files whose earlier versions saved them through scratch files .<name>.<16 hex>.tmp beside
  // them: the settings file, the key file.
  std::vector<std::filesystem::path> replaced_files;
  // Receipt images of the intake: <32 hex> and an optional extension.
  std::filesystem::path upload_folder;
  // Workbooks that earlier versions were saving: .<32 hex>.xlsx.tmp.
  std::vector<std::filesystem::path> export_folders;
  // Folders that files are saved into whole (see platform/atomic_file.h), whose temporaries are
  // .avans-<16 hex>.tmp: the program folder, the receipt photos' folder, the key's folder, the
  // export folders.
  std::vector<std::filesystem::path> atomic_save_folders;
};

// The places of this program: its fixed paths, the user's cache folder and key file, and
// `export_folders` (the export folder now, and the program folder that it falls back to).
// A place that cannot be determined (no home folder) is left out.
LeftoverPlaces program_leftover_places(std::vector<std::filesystem::path> export_folders);

// Removes the leftovers in `places` that are older than `min_age` and held by no running
// program. Never throws: what cannot be removed stays for a later start.
void remove_leftovers(const LeftoverPlaces& places,
                      std::chrono::seconds min_age = std::chrono::minutes(1));

}  // namespace avans::shell
