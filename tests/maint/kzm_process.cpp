/*
 * Builds one shell line that runs the program with its output sent to two files, then reads the
 * exit status and both files back into a KzmRun.
 */
#include "maint/kzm_process.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/temp_tree.h"

namespace testing_support {

KzmRun run_kzm(const std::string& arguments, const std::string& home, const std::string& drive_a,
               const std::string& work_directory) {
  const std::string out = work_directory + "/stdout", err = work_directory + "/stderr";
  // Single quotes hold each path together, while `arguments` stays bare so that the shell splits
  // it into words.
  const std::string command = "cd '" + work_directory + "' && env -u TERM KZ_HOME='" + home +
                              "' KZ_DRIVE_A='" + drive_a +
                              "' LC_ALL=C.UTF-8 timeout 60 setsid -w '" KZM_PATH "' " + arguments +
                              " <&- >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  KzmRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_host_file(out);
  run.err = read_host_file(err);
  return run;
}

}  // namespace testing_support
