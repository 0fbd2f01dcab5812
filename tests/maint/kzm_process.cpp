#include "maint/kzm_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_tree.h"

namespace testing_support {

namespace {

// A descriptor for the stream: the capture file, the write end of a pipe
// that nobody reads, or the full device.
int open_sink(Sink sink, const std::string& capture) {
  switch (sink) {
    case Sink::file:
      return open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    case Sink::closed_pipe: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) return -1;
      close(ends[0]);
      return ends[1];
    }
    case Sink::full_disk:
      return open("/dev/full", O_WRONLY | O_CLOEXEC);
  }
  return -1;
}

}  // namespace

KzmRun run_kzm(const std::string& arguments, const std::string& home, const std::string& drive_a,
               const std::string& work_directory, const KzmStreams& streams) {
  const std::string out = work_directory + "/stdout", err = work_directory + "/stderr";
  const std::string command =
      "cd '" + work_directory + "' && env -u TERM KZ_HOME='" + home + "' KZ_DRIVE_A='" + drive_a +
      "' LC_ALL=C.UTF-8 timeout 60 setsid -w '" KZM_PATH "' " + arguments + " <&-";
  unlink(out.c_str());
  unlink(err.c_str());
  const int out_fd = open_sink(streams.out, out), err_fd = open_sink(streams.err, err);
  KzmRun run;
  if (out_fd < 0 || err_fd < 0) {
    close(out_fd);
    close(err_fd);
    return run;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (streams.file_size_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(streams.file_size_limit),
                         static_cast<rlim_t>(streams.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_fd);
  close(err_fd);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_host_file(out);
  run.err = read_host_file(err);
  return run;
}

kzgen::HomeSummary small_home(const std::string& directory) {
  kzgen::Settings settings;
  settings.output_directory = directory;
  settings.messages = 40;
  settings.text_bytes = 40000;
  settings.users = 12;
  settings.files = 12;
  return kzgen::generate_home(settings);
}

std::map<std::string, std::string> drive_files(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), root).string();
    if (relative.starts_with("BBS/KZM.JNL") || relative.starts_with("BBS/KZMKEEP") ||
        (relative.starts_with("BBS/KZMH") && relative.ends_with(".JNL")))
      continue;
    files[relative] = read_host_file(entry.path().string());
  }
  return files;
}

}  // namespace testing_support
