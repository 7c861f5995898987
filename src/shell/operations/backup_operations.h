// The page's backup and restore of the user's data (exports/data_backup.h), in the export
// folder: py_backup saves a backup there, py_list_backups lists the backups found there for
// the page to offer, py_restore restores from one. Each answers the failure envelope with the
// failure's own message.
#pragma once

#include "common/json_text.h"

namespace avans::shell {

// {success, path, file_name}
Json py_backup();
// {success, backups: [{path, file_name, size, modified}]}, the newest first.
Json py_list_backups();
// {success, replaced_copy: the backup of the data replaced, photos}
Json py_restore(const Json& path);

}  // namespace avans::shell
