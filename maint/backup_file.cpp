#include "maint/backup_file.h"

#include "platform/file.h"

namespace maint {

bool move_to_backup(const std::string& path, const std::string& backup) {
  platform::remove_file(backup);  // a missing backup is no failure
  return platform::rename_file(path, backup);
}

}  // namespace maint
