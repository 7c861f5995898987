// Copies of the whole database for the backup and its restore: a consistent copy of
// receipts.db made while the program runs (SQLite's online backup API), the check that a copy
// brought back is a sound database of the program, and the step that puts a checked copy in
// receipts.db's place while the program holds connections to it (see FileReplacement in
// store/connection.h).
#pragma once

#include <filesystem>

namespace avans::store {

// Copies the program's database into the new file `target` as one state of it: a write that
// commits during the copy is in it wholly or not at all. The copy stands alone (no log beside
// it) and is the user's alone, as receipts.db is. Throws StoreError on the engine's failure.
void copy_database(const std::filesystem::path& target);

// Throws std::runtime_error, in the user's words, unless `file` is a database whose integrity
// check passes and that holds the program's four tables with their key columns.
void check_database_copy(const std::filesystem::path& file);

// Gives the checked copy `copy` the name receipts.db, in place of the file that had it, and
// brings its schema up to date (init_db). The caller holds a FileReplacement, so no connection
// has the old file open (its own kept ones are closed here); the old file's log, if one is
// left, is removed first, as it belongs to the file that goes. Throws std::runtime_error when
// the file cannot be renamed.
void put_database_in_place(const std::filesystem::path& copy);

}  // namespace avans::store
