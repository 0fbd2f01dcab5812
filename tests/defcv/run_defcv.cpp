#include "defcv/run_defcv.h"

#include <sys/wait.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>

#include "support/temp_tree.h"

namespace testing_support {

void DefcvInTempHome::set_mtime(const std::string& name, std::time_t when) {
  struct utimbuf times = {when, when};
  ASSERT_EQ(utime(tree.path(name).c_str(), &times), 0);
}

DefcvRun run_defcv(const std::string& arguments, const std::string& directory,
                   const std::string& home, const char* locale) {
  std::string output_file = directory + "/.stdout";
  std::string error_file = directory + "/.stderr";
  std::string command = "cd '" + directory + "' && env -u KZ_DRIVE_A KZ_HOME='" + home +
                        "' LC_ALL=" + locale + " '" KZDEFCV_PATH "' " + arguments + " > '" +
                        output_file + "' 2> '" + error_file + "'";
  int status = std::system(command.c_str());
  DefcvRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = read_host_file(output_file);
  run.errors = read_host_file(error_file);
  std::remove(output_file.c_str());
  std::remove(error_file.c_str());
  return run;
}

}  // namespace testing_support
