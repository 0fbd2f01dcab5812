// The real KZM run as a command-line process, as cron would run it: no
// terminal (TERM unset, standard input closed, a session of its own), a UTF-8
// locale and a time-out, so that a command that waited for a key would fail
// instead of hanging the test. SIGPIPE and SIGXFSZ have their default action
// when KZM starts, whatever the test program does with them.
#pragma once

#include <map>
#include <string>

#include "tools/kzgen/generator.h"

namespace testing_support {

struct KzmRun {
  int code = -1;         // the exit code; -1 when KZM did not exit by itself
  std::string out, err;  // standard output and standard error, UTF-8
};

// Where standard output or standard error goes.
enum class Sink {
  file,         // captured in the work directory
  closed_pipe,  // a pipe whose read end is closed before KZM starts (EPIPE)
  full_disk,    // /dev/full (ENOSPC)
};

struct KzmStreams {
  Sink out = Sink::file, err = Sink::file;
  long file_size_limit = 0;  // RLIMIT_FSIZE in bytes for KZM's every file; 0: none
};

// A small kzgen home in `directory`: 40 messages and 12 file entries on its
// largest boards, 12 users; quick to copy for each run of a table.
kzgen::HomeSummary small_home(const std::string& directory);

// Every file below a drive root, relative path -> bytes. The journals (the
// last run's and the undo history) and their kept copies carry the runs'
// start times, so they are left out.
std::map<std::string, std::string> drive_files(const std::string& root);

// Runs "KZM <arguments>" in `work_directory` (which also receives the captured
// output) on the home `home` with drive A at `drive_a`.
KzmRun run_kzm(const std::string& arguments, const std::string& home, const std::string& drive_a,
               const std::string& work_directory, const KzmStreams& streams = {});

}  // namespace testing_support
