#include "maint/engine/configuration.h"

#include "store/path_join.h"

namespace maint {

namespace {

std::string home_file(const store::SystemRecord& system, const char* name) {
  return store::path_join(system.home_directory().view(), name);
}

}  // namespace

bool load_configuration(MaintenanceRecords& records) {
  store::SystemRecord& system = records.system;
  if (system.load() != 0) return false;
  records.users.configure(home_file(system, "ID.DAT"), system.id_header.view(),
                          system.id_guest.view(), system.id_sysop.view());
  records.message_boards.set_file_names(home_file(system, "MBOARD.BIN"),
                                        home_file(system, "MCHAIN.BIN"), false);
  records.file_boards.set_file_names(home_file(system, "FBOARD.BIN"),
                                     home_file(system, "FCHAIN.BIN"), false);
  return true;
}

}  // namespace maint
