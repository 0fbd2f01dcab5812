// KZM's commands with standard output or standard error going nowhere: a pipe
// whose reader is gone (as under "| head -c0"), a full disk, a file-size limit.
// Each row runs twice on fresh copies of one kzgen home, once with its output
// captured and once with it lost, and the two runs must end alike: the same
// exit code, every file byte for byte the same, the journal finished as the
// captured run leaves it, and the same log line but for the words that say the
// report is incomplete.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <vector>

#include "maint/kzm_process.h"
#include "platform/encoding.h"
#include "store/maintenance_journal.h"
#include "support/temp_tree.h"
#include "tools/kzgen/generator.h"

namespace {

namespace fs = std::filesystem;
using testing_support::KzmRun;
using testing_support::KzmStreams;
using testing_support::read_host_file;
using testing_support::Sink;

constexpr const char* kOutput = "output";
constexpr const char* kBoth = "output,error";
constexpr long kCut = 256;  // bytes of the file-size limit

// What a run left: its exit code and output, the files, the journal and the
// log line without its times.
struct Outcome {
  KzmRun run;
  std::map<std::string, std::string> files;
  store::JournalRead journal_read = store::JournalRead::none;
  store::Journal journal;
  std::string log;
};

struct Row {
  const char* command;  // after KZM; --log is added
  const char* before;   // run first, captured and without a log; nullptr: none
  KzmStreams lost;      // where the second run's output goes
  const char* streams;  // the streams that the log line names
  int code;             // the exit code of both runs
};

class LostOutput : public ::testing::Test {
 protected:
  void SetUp() override { generated_ = testing_support::small_home(tree_.path("generated")); }

  // Runs the row on a fresh copy of drive A in `name`/A, `name` being the
  // work directory that holds the captured output and the log.
  Outcome run(const std::string& name, const Row& row, const KzmStreams& streams) const {
    const std::string work = tree_.path(name), root = work + "/A";
    fs::create_directories(work);
    fs::copy(generated_.drive_root, root, fs::copy_options::recursive);
    auto kzm = [&](const std::string& arguments, const KzmStreams& how) {
      return testing_support::run_kzm(arguments, root + "/BBS", root, work, how);
    };
    if (row.before) {
      EXPECT_EQ(kzm(row.before, {}).code, 0) << row.before;
    }
    Outcome outcome;
    outcome.run = kzm(std::string(row.command) + " --log kzm.log", streams);
    outcome.files = testing_support::drive_files(root);
    testing_support::ScopedDrives drives({{'A', root}});
    outcome.journal_read = store::read_journal("A:\\BBS", outcome.journal);
    // Without the time of the line ("time=... " first) and that of the first
    // command, which an undo names.
    const std::string log = read_host_file(work + "/kzm.log");
    outcome.log =
        std::regex_replace(std::regex_replace(log, std::regex("^time=[^ ]+ "), ""),
                           std::regex("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"), "TIME");
    return outcome;
  }

  testing_support::TempTree tree_;
  kzgen::HomeSummary generated_;
};

TEST_F(LostOutput, ARunEndsAsItWouldWithItsOutputCaptured) {
  const KzmStreams closed{Sink::closed_pipe, Sink::closed_pipe};
  const Row rows[] = {
      {"list", nullptr, closed, kOutput, 0},
      {"list --json", nullptr, {Sink::full_disk, Sink::file}, kOutput, 0},
      {"list", nullptr, {Sink::file, Sink::file, kCut}, kOutput, 0},
      {"check", nullptr, closed, kOutput, 0},
      {"prune MESS003 --remove 10 --dry-run", nullptr, closed, kOutput, 0},
      {"prune MESS003 --remove 10", nullptr, closed, kOutput, 0},
      {"prune mess006 --keep 5 --json", nullptr, {Sink::full_disk, Sink::file}, kOutput, 0},
      {"compact --all", nullptr, closed, kBoth, 0},
      {"compact FILE003 --json", nullptr, {Sink::closed_pipe, Sink::full_disk}, kBoth, 0},
      {"undo --dry-run", "prune MESS003 --remove 10", closed, kOutput, 0},
      {"undo", "prune MESS003 --remove 10", closed, kOutput, 0},
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::string what =
        std::string(row.command) + (row.lost.file_size_limit ? " (size limit)" : "");
    const Outcome captured = run(std::to_string(n) + "-captured", row, {});
    const Outcome lost = run(std::to_string(n) + "-lost", row, row.lost);
    ++n;
    ASSERT_EQ(captured.run.code, row.code) << what << ": " << captured.run.err;
    EXPECT_EQ(lost.run.code, captured.run.code) << what;
    for (const auto& [path, bytes] : captured.files) {
      const auto other = lost.files.find(path);
      EXPECT_TRUE(other != lost.files.end() && other->second == bytes) << what << ": " << path;
    }
    EXPECT_EQ(lost.files.size(), captured.files.size()) << what;
    // No run is left for a start or an undo to offer to put back.
    EXPECT_EQ(lost.journal_read, captured.journal_read) << what;
    if (lost.journal_read == store::JournalRead::ok) {
      EXPECT_TRUE(lost.journal.finished) << what;
      ASSERT_EQ(lost.journal.steps.size(), captured.journal.steps.size()) << what;
      for (std::size_t i = 0; i < lost.journal.steps.size(); ++i) {
        const store::JournalStep &a = lost.journal.steps[i], &b = captured.journal.steps[i];
        EXPECT_TRUE(a.action == b.action && a.path == b.path && a.other == b.other &&
                    a.end.size == b.end.size)
            << what << ": step " << i;
      }
    }
    ASSERT_TRUE(captured.log.ends_with("\n")) << what << ": " << captured.log;
    EXPECT_EQ(lost.log,
              captured.log.substr(0, captured.log.size() - 1) + " lost=" + row.streams + "\n")
        << what;
    // What did reach a file is what the captured run wrote there.
    if (row.lost.err == Sink::file) {
      EXPECT_EQ(lost.run.err, captured.run.err) << what;
    }
    if (row.lost.file_size_limit) {
      EXPECT_EQ(lost.run.out, captured.run.out.substr(0, kCut)) << what;
    }
  }
}

}  // namespace
