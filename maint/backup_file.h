// The maintenance program rewrites a data file by moving it aside as its .BAK
// and building the new file from the backup: the old backup is removed, the
// file renamed. The backup stays afterwards.
#pragma once

#include <string>

namespace maint {

// Removes the old backup (when there is one) and renames the file to it. False
// when the rename failed: the backup then does not hold the file's contents
// (it is an old backup that could not be removed, or there is none) and must
// not be copied back over the file.
bool move_to_backup(const std::string& path, const std::string& backup);

}  // namespace maint
